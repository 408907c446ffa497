// SPDX-License-Identifier: GPL-2.0-or-later
// The cell reader the tests' hook (window.quox2) reads the screen with.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { loadScripts, pageData } = require("./load.js");

const quox2page = loadScripts("cells.js");
const { cp437 } = pageData();

function screen(cells) {
  const shown = new Uint8Array(80 * 25 * 2).fill(0x20);
  for (let i = 1; i < shown.length; i += 2) shown[i] = 0x07;
  for (const [col, row, ch, attr] of cells) {
    shown[2 * ((row - 1) * 80 + col - 1)] = ch;
    shown[2 * ((row - 1) * 80 + col - 1) + 1] = attr;
  }
  return shown;
}

test("rows are the characters as code page 437 shows them", () => {
  const reader = quox2page.cellReader(screen([[1, 1, 0x41, 0x1f], [80, 25, 0xb3, 0x07], [2, 1, 0x00, 0x07],
    [3, 1, 0x01, 0x07], [40, 12, 0xdb, 0x4e]]), cp437);
  const rows = reader.rows();
  assert.equal(rows.length, 25);
  for (const row of rows) assert.equal([...row].length, 80);
  assert.equal(rows[0].slice(0, 4), "A \u263a ");  // byte 0 is a blank
  assert.equal(rows[24].slice(-1), "\u2502");
  assert.equal(rows[11][39], "\u2588");
});

test("a cell is its character and its PC colours, from 1", () => {
  const reader = quox2page.cellReader(screen([[1, 1, 0x41, 0x1f], [80, 25, 0xb3, 0x8c], [79, 24, 0x2a, 0x70]]), cp437);
  assert.deepEqual(reader.cell(1, 1), { ch: "A", fg: 15, bg: 1 });
  assert.deepEqual(reader.cell(80, 25), { ch: "\u2502", fg: 12, bg: 0 });  // the blink bit is no colour
  assert.deepEqual(reader.cell(79, 24), { ch: "*", fg: 0, bg: 7 });
  assert.deepEqual(reader.cell(2, 1), { ch: " ", fg: 7, bg: 0 });
});

test("bytes are a copy of every cell, row by row", () => {
  const shown = screen([[2, 1, 0x42, 0x0f]]);
  const reader = quox2page.cellReader(shown, cp437);
  const bytes = reader.bytes();
  assert.equal(bytes.length, 4000);
  assert.deepEqual(bytes.slice(0, 4), [0x20, 0x07, 0x42, 0x0f]);
  bytes[0] = 0x41;
  assert.equal(shown[0], 0x20);
  shown[2] = 0x43;
  assert.equal(reader.rows()[0][1], "C");  // the reader reads the screen as it is now
});
