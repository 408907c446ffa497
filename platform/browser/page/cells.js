// SPDX-License-Identifier: GPL-2.0-or-later
"use strict";
// The cells the canvas shows, read as the tests read them: `shown` holds the
// character and attribute byte of every cell of the 80 x 25 screen, row by
// row; positions are (column, row) from 1. Pure: no page.
var quox2page = quox2page || {};

quox2page.COLS = 80;
quox2page.ROWS = 25;

// `cp437`: the Unicode character of each code page 437 byte.
quox2page.cellReader = function (shown, cp437) {
  const COLS = quox2page.COLS, ROWS = quox2page.ROWS;
  const charOf = (byte) => String.fromCodePoint(cp437[byte]);
  return {
    // The 25 rows as shown, code page 437 as Unicode.
    rows() {
      const rows = [];
      for (let r = 0; r < ROWS; r++) {
        let text = "";
        for (let c = 0; c < COLS; c++) text += charOf(shown[2 * (r * COLS + c)]);
        rows.push(text);
      }
      return rows;
    },
    // One cell: its character and its PC colours.
    cell(col, row) {
      const i = (row - 1) * COLS + col - 1;
      const attr = shown[2 * i + 1];
      return { ch: charOf(shown[2 * i]), fg: attr & 15, bg: (attr >> 4) & 7 };
    },
    // Every cell as [byte, attribute] pairs, row by row.
    bytes: () => Array.from(shown),
  };
};
