// SPDX-License-Identifier: GPL-2.0-or-later
// Keys as the program has them: the PC key code of every key and
// combination, which keys the page keeps from the browser and which it
// leaves, keys typed during the banner, and the key that ends the run.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const s = require("./support.js");

let browser;
test.before(async () => { browser = await s.launch(); });
test.after(() => browser && browser.close());

// A key pressed with its modifiers held, through the browser's own input.
async function chord(page, keys) {
  const modifiers = keys.slice(0, -1);
  for (const m of modifiers) await page.keyboard.down(m);
  await page.keyboard.press(keys[keys.length - 1]);
  for (const m of modifiers.reverse()) await page.keyboard.up(m);
  await s.waitIdle(page);
}

// The codes the keyboard BIOS gives, none of them a menu command.
const CODES = [
  [["F1"], 0x3b00], [["F10"], 0x4400], [["Shift", "F1"], 0x5400], [["Control", "F2"], 0x5f00],
  [["Alt", "F3"], 0x6a00], [["Control", "KeyA"], 0x1e01], [["Control", "KeyZ"], 0x2c1a],
  [["Alt", "KeyA"], 0x1e00], [["Shift", "KeyQ"], 0x1051], [["Shift", "Digit1"], 0x0221],
  [["Alt", "Digit1"], 0x7800], [["Control", "Digit6"], 0x071e], [["Control", "Enter"], 0x1c0a],
  [["Alt", "ArrowLeft"], 0x9b00], [["Control", "ArrowUp"], 0x8d00], [["Alt", "PageDown"], 0xa100],
  [["Shift", "Tab"], 0x0f00], [["Backspace"], 0x0e08], [["Control", "Backspace"], 0x0e7f],
  [["Home"], 0x4700], [["Delete"], 0x5300], [[" "], 0x3920],
  [["Alt", "Backquote"], 0x2900],
];

test("every key reaches the program as its PC key code", async () => {
  const page = await s.openPage(browser);
  const got = [];
  for (const [keys] of CODES) {
    await chord(page, keys);
    got.push((await page.evaluate(() => window.quox2.keys())).pop());
  }
  const hex = (n) => n === undefined ? "none" : "0x" + n.toString(16).padStart(4, "0");
  assert.deepEqual(got.map(hex), CODES.map(([, code]) => hex(code)));
  assert.deepEqual(page.errors, []);
  await page.close();
});

// Events as other layouts and the keypad give them: the character of the
// layout on the key's scan code.
test("the layout's characters keep the key's scan code", async () => {
  const page = await s.openPage(browser);
  const cases = [[{ key: "é", code: "Digit2" }, 0x0382], [{ key: "7", code: "Numpad7" }, 0x4737],
    [{ key: "Home", code: "Numpad7" }, 0x4700], [{ key: "a", code: "KeyQ" }, 0x1061],
    [{ key: "@", code: "Digit0", ctrlKey: true, altKey: true, modifierAltGraph: true }, 0x0b40],
    [{ key: "x", code: "" }, 0x2d78], [{ key: "€", code: "KeyE" }, undefined]];
  const got = await page.evaluate((cases) => cases.map(([init]) => {
    const before = window.quox2.keys().join();
    document.getElementById("screen").dispatchEvent(new KeyboardEvent("keydown", { ...init, bubbles: true, cancelable: true }));
    return window.quox2.keys().join() === before ? null : window.quox2.keys().pop();
  }), cases);
  assert.deepEqual(got, cases.map(([, code]) => code === undefined ? null : code));
  await page.close();
});

test("Esc, then a function key or a Ctrl or Alt combination, declines as any other key", async () => {
  const page = await s.openPage(browser);
  const menu = await s.bytes(page);
  for (const keys of [["F1"], ["Control", "KeyB"], ["Alt", "F4"], ["Shift", "F10"]]) {
    await s.key(page, "Escape");
    assert.notDeepEqual(await s.bytes(page), menu, "the exit box");
    await chord(page, keys);
    assert.deepEqual(await s.bytes(page), menu, `${keys.join("-")} left the box up`);
  }
  assert.equal(await page.evaluate(() => window.quox2.finished()), false);
  await page.close();
});

test("the page keeps what would take the reader away and leaves the browser its shortcuts", async () => {
  const page = await s.openPage(browser);
  const kept = [["Backspace", { key: "Backspace", code: "Backspace" }], ["Tab", { key: "Tab", code: "Tab" }],
    ["Shift-Tab", { key: "Tab", code: "Tab", shiftKey: true }],
    ["Alt-Left", { key: "ArrowLeft", code: "ArrowLeft", altKey: true }],
    ["Alt-Right", { key: "ArrowRight", code: "ArrowRight", altKey: true }],
    ["F1", { key: "F1", code: "F1" }], ["Ctrl-A", { key: "a", code: "KeyA", ctrlKey: true }],
    ["Space", { key: " ", code: "Space" }]];
  const left = [["F5", { key: "F5", code: "F5" }], ["F6", { key: "F6", code: "F6" }],
    ["F11", { key: "F11", code: "F11" }], ["F12", { key: "F12", code: "F12" }],
    ["Ctrl-R", { key: "r", code: "KeyR", ctrlKey: true }], ["Ctrl-W", { key: "w", code: "KeyW", ctrlKey: true }],
    ["Ctrl-T", { key: "t", code: "KeyT", ctrlKey: true }], ["Ctrl-N", { key: "n", code: "KeyN", ctrlKey: true }],
    ["Ctrl-L", { key: "l", code: "KeyL", ctrlKey: true }], ["Ctrl-Tab", { key: "Tab", code: "Tab", ctrlKey: true }],
    ["Ctrl-Shift-T", { key: "T", code: "KeyT", ctrlKey: true, shiftKey: true }],
    ["Ctrl-Plus", { key: "+", code: "Equal", ctrlKey: true }], ["Ctrl-Minus", { key: "-", code: "Minus", ctrlKey: true }]];
  const outcome = await page.evaluate((cases) => cases.map(([name, init]) => {
    const before = window.quox2.keys().length + ":" + window.quox2.keys().join();
    const e = new KeyboardEvent("keydown", { ...init, bubbles: true, cancelable: true });
    document.getElementById("screen").dispatchEvent(e);
    const queued = window.quox2.keys().length + ":" + window.quox2.keys().join() !== before;
    return [name, e.defaultPrevented, queued];
  }), [...kept, ...left]);
  assert.deepEqual(outcome, [...kept.map(([n]) => [n, true, true]), ...left.map(([n]) => [n, false, false])]);
  await page.close();
});

test("keys typed during the banner are read once the menu is up", async () => {
  const page = await s.openPage(browser, "", { menu: false });
  // Both keys go in within one task of the page, while the banner stands.
  const typed = await page.waitForFunction(() => {
    const q = window.quox2;
    if (!q || !q.rows()[4].startsWith("microsoft")) return false;
    if (q.fullScreen()) return "missed";
    for (const key of ["ArrowDown", "ArrowDown"])
      document.getElementById("screen").dispatchEvent(new KeyboardEvent("keydown",
        { key, code: key, bubbles: true, cancelable: true }));
    return "typed";
  }, { polling: 5 });
  assert.equal(await typed.jsonValue(), "typed", "the banner was over before the page could be read");
  await s.waitMenu(page);
  const white = await page.evaluate(() => [17, 18, 19, 20].filter((r) => window.quox2.cell(2, r).fg === 15));
  assert.deepEqual(white, [19], "the highlight on the third entry");
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("the key that ends the run does not start it again; a new Enter does", async () => {
  const page = await s.openPage(browser);
  await s.key(page, "Escape");
  await s.key(page, "Enter");  // confirms, as y does
  await page.waitForFunction(() => window.quox2.finished(), { polling: 5 });
  assert.equal((await s.rows(page))[1].trimEnd(), "continuing the fine tradition.");
  assert.equal((await page.evaluate(() => window.quox2.stats())).runs, 1);
  // A key that is not Enter leaves the closing screen as it is.
  await s.key(page, "ArrowDown");
  assert.equal((await page.evaluate(() => window.quox2.stats())).runs, 1);
  await page.keyboard.press("Enter");
  await s.waitMenu(page);
  assert.equal((await page.evaluate(() => window.quox2.stats())).runs, 2);
  assert.match((await s.rows(page))[16], /disclamer/);
  assert.deepEqual(page.errors, []);
  await page.close();
});
