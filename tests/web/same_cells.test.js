// SPDX-License-Identifier: GPL-2.0-or-later
// One sequence of keys in the page and on the scripted device: the same
// 80 x 25 cells, characters and colours, after every step.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const s = require("./support.js");

// Page key names and the PC key codes the scripted device is given.
const KEYS = [["ArrowDown", 0x5000], ["ArrowDown", 0x5000], ["Enter", 0x1c0d], ["PageDown", 0x5100],
  ["PageDown", 0x5100], ["ArrowDown", 0x5000], ["PageUp", 0x4900], ["ArrowUp", 0x4800],
  ["Escape", 0x011b], ["ArrowUp", 0x4800], ["ArrowUp", 0x4800], ["Tab", 0x0f09],
  ["ArrowDown", 0x5000], ["Enter", 0x1c0d], ["PageDown", 0x5100], ["Enter", 0x1c0d],
  ["Tab", 0x0f09], ["Escape", 0x011b], ["KeyN", 0x316e], ["x", 0x2d78], ["Escape", 0x011b],
  ["KeyY", 0x1579]];

for (const option of ["-", "/ansi"]) {
  test(`the page and the scripted device agree after every key (${option})`, async () => {
    const want = s.reference(["steps", option, ...KEYS.map(([, code]) => code.toString(16))]);
    assert.equal(want.length, KEYS.length + 1);
    const browser = await s.launch();
    try {
      const page = await s.openPage(browser, option === "-" ? "" : "?" + option);
      assert.deepEqual(s.differences(await s.bytes(page), want[0]), [], "the first menu");
      for (let i = 0; i < KEYS.length; i++) {
        await s.key(page, KEYS[i][0]);
        assert.deepEqual(s.differences(await s.bytes(page), want[i + 1]), [],
          `after key ${i + 1} (${KEYS[i][0]})`);
      }
      assert.ok(await page.evaluate(() => window.quox2.finished()));
      assert.deepEqual(page.errors, []);
    } finally {
      await browser.close();
    }
  });
}
