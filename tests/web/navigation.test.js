// SPDX-License-Identifier: GPL-2.0-or-later
// The menu and the viewer through real key and mouse events on the page.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const s = require("./support.js");

let browser;
test.before(async () => { browser = await s.launch(); });
test.after(() => browser && browser.close());

// The highlighted entry: the one list row in white.
async function highlighted(page) {
  return page.evaluate(() => {
    for (let row = 17; row <= 23; row++)
      if (window.quox2.cell(2, row).fg === 15) return { row, text: window.quox2.rows()[row - 1].slice(1, 78).trimEnd() };
    return null;
  });
}
const status = async (page) => (await s.rows(page))[24];
const lineOf = (row) => Number(row.slice(27, 30));
const pageOf = (row) => Number(row.slice(70, 73));

test("browsing with the keys, the list scrolling past its last row", async () => {
  const page = await s.openPage(browser);
  assert.equal((await highlighted(page)).row, 17);
  await s.key(page, "ArrowDown");
  await s.key(page, "ArrowDown");
  assert.equal((await highlighted(page)).row, 19);
  for (let i = 0; i < 6; i++) await s.key(page, "ArrowDown");
  const h = await highlighted(page);
  assert.equal(h.row, 23);
  assert.match(h.text, /^hacking\s+polymorphism II|^\S+/);
  const rows = await s.rows(page);
  assert.doesNotMatch(rows[16], /disclamer/);  // the list moved up one
  await s.key(page, "ArrowUp");
  assert.equal((await highlighted(page)).row, 22);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("Enter opens the article, paging and lines move, Esc comes back to the same menu", async () => {
  const page = await s.openPage(browser);
  await s.key(page, "ArrowDown");
  const menu = await s.bytes(page);
  await s.key(page, "Enter");
  let st = await status(page);
  assert.equal(lineOf(st), 15);
  assert.equal(pageOf(st), 1);
  assert.match((await s.rows(page))[10], /word from the editor/);
  // A page step brings the next page's first line to the bottom row.
  await s.key(page, "PageDown");
  st = await status(page);
  assert.deepEqual([lineOf(st), pageOf(st)], [16, 2]);
  await s.key(page, "PageDown");
  st = await status(page);
  assert.deepEqual([lineOf(st), pageOf(st)], [31, 3]);
  await s.key(page, "ArrowDown");
  assert.equal(lineOf(await status(page)), 32);
  await s.key(page, "PageUp");
  const up = lineOf(await status(page));
  assert.ok(up < 32 && up >= 15, `after PgUp: line ${up}`);
  await s.key(page, "ArrowUp");
  assert.equal(lineOf(await status(page)), up - 1);
  await s.key(page, "Escape");
  assert.deepEqual(await s.bytes(page), menu);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("a click selects a row, a double click opens it", async () => {
  const page = await s.openPage(browser);
  const p = await s.cellPoint(page, 10, 20);
  await page.mouse.click(p.x, p.y);
  await s.waitIdle(page);
  assert.equal((await highlighted(page)).row, 20);
  assert.match((await s.rows(page))[0], /quoxmerindal/);
  // Two presses well within 4 ticks of the 18.2 Hz clock.
  await page.mouse.click(p.x, p.y, { count: 2 });
  await s.waitIdle(page);
  const st = await status(page);
  assert.match(st, /line\s+\d+ of/);
  // Entry 3 (the fourth) is open: its banner names it.
  assert.match((await s.rows(page))[10], /s i m p l e   h a c k/);
  await s.key(page, "Escape");
  assert.equal((await highlighted(page)).row, 20);
  await page.close();
});

test("holding the left button on an arrow scrolls until it is let go", async () => {
  const page = await s.openPage(browser);
  const down = await s.cellPoint(page, 79, 23);
  await page.mouse.move(down.x, down.y);
  await page.mouse.down();
  // The highlight runs down to the last row, then the list moves.
  await page.waitForFunction(() => !window.quox2.rows()[16].includes("disclamer") &&
    !window.quox2.rows()[16].includes("word from"), { timeout: 15000, polling: 10 });
  await page.mouse.up();
  await s.waitIdle(page);
  const after = await s.bytes(page);
  await new Promise((r) => setTimeout(r, 300));
  assert.deepEqual(await s.bytes(page), after, "scrolling went on after the release");
  // And in the viewer, the down arrow at (79,23).
  await s.key(page, "Enter");
  await page.mouse.down();
  await page.waitForFunction(() => Number(window.quox2.rows()[24].slice(27, 30)) >= 18,
    { timeout: 15000, polling: 10 });
  await page.mouse.up();
  await s.waitIdle(page);
  const line = lineOf(await status(page));
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(lineOf(await status(page)), line);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("the wheel: one entry a notch in the menu, three lines in the viewer", async () => {
  const page = await s.openPage(browser);
  const p = await s.cellPoint(page, 40, 20);
  await page.mouse.move(p.x, p.y);
  await page.mouse.wheel({ deltaY: 100 });
  await s.waitIdle(page);
  assert.equal((await highlighted(page)).row, 18);
  await s.key(page, "Enter");
  await page.mouse.wheel({ deltaY: 100 });
  await s.waitIdle(page);
  assert.equal(lineOf(await status(page)), 18);
  await page.close();
});

test("Tab reveals the other pictures and back; Esc then n stays, Esc then y leaves", async () => {
  const page = await s.openPage(browser);
  const ascii = await s.bytes(page);
  await s.key(page, "Tab");
  const ansi = await s.bytes(page);
  assert.notDeepEqual(ansi, ascii);
  await s.key(page, "Tab");
  // Back to the ascii pictures; the mouse line says the reset found it.
  assert.deepEqual(s.differences(await s.bytes(page), ascii, (c, r) => r === 25), []);
  const before = await s.bytes(page);
  await s.key(page, "Escape");
  assert.notDeepEqual(await s.bytes(page), before);  // the exit box
  await s.key(page, "n");
  assert.deepEqual(await s.bytes(page), before);
  await s.key(page, "Escape");
  await s.key(page, "y");
  await page.waitForFunction(() => window.quox2.finished());
  const rows = (await s.rows(page)).map((r) => r.trimEnd());
  assert.match(rows[0], /^quoxmerindal magazine/);
  assert.equal(rows[1], "continuing the fine tradition.");
  assert.ok(rows.slice(2).every((r) => r === ""));
  assert.deepEqual(await page.evaluate(() => window.quox2.cursor()), { col: 31, row: 2, visible: true });
  assert.deepEqual(await page.evaluate(() => window.quox2.cell(1, 1)), { ch: "q", fg: 7, bg: 0 });
  // A visible way to start again.
  assert.notEqual(await page.evaluate(() => getComputedStyle(document.getElementById("again")).display), "none");
  await page.click("#again");
  await s.waitMenu(page);
  assert.match((await s.rows(page))[16], /disclamer/);
  await page.close();
});

test("Alt-X leaves at once; the browser keeps its own shortcuts", async () => {
  const page = await s.openPage(browser);
  // Keys the page takes do not reach the browser; Ctrl and F keys do.
  const taken = await page.evaluate(() => {
    const out = {};
    for (const [name, init] of [["Tab", { key: "Tab", code: "Tab" }], ["Down", { key: "ArrowDown", code: "ArrowDown" }],
      ["CtrlW", { key: "w", code: "KeyW", ctrlKey: true }], ["F5", { key: "F5", code: "F5" }],
      ["CtrlPlus", { key: "+", code: "Equal", ctrlKey: true }], ["AltLeft", { key: "ArrowLeft", code: "ArrowLeft", altKey: true }]]) {
      const e = new KeyboardEvent("keydown", { ...init, bubbles: true, cancelable: true });
      document.getElementById("screen").dispatchEvent(e);
      out[name] = e.defaultPrevented;
    }
    return out;
  });
  assert.deepEqual(taken, { Tab: true, Down: true, CtrlW: false, F5: false, CtrlPlus: false, AltLeft: true });
  await s.waitIdle(page);
  await s.key(page, "KeyX", "Alt");
  await page.waitForFunction(() => window.quox2.finished());
  assert.equal((await s.rows(page))[1].trimEnd(), "continuing the fine tradition.");
  assert.deepEqual(page.errors, []);
  await page.close();
});

// Wheel events as a wheel, a trackpad or a line-scrolling mouse send them,
// and the entries the highlight moves in the menu.
for (const [name, events, moved] of [
  ["ten trackpad steps of 10 px make one notch", Array(10).fill([10, 0]), 1],
  ["three steps of a line make one notch", [[1, 1], [1, 1], [1, 1]], 1],
  ["250 px make two notches", [[250, 0]], 2],
  ["60 px, then 60 px, make one", [[60, 0], [60, 0]], 1],
  ["a turn back starts afresh", [[60, 0], [-10, 0], [60, 0]], 0],
  ["two half pages make three", [[0.5, 2], [0.5, 2]], 3]]) {
  test(`the wheel by distance: ${name}`, async () => {
    const page = await s.openPage(browser);
    await page.evaluate((events) => {
      const screen = document.getElementById("screen");
      const r = screen.getBoundingClientRect();
      for (const [deltaY, deltaMode] of events)
        screen.dispatchEvent(new WheelEvent("wheel", { deltaY, deltaMode, bubbles: true, cancelable: true,
          clientX: r.left + r.width / 2, clientY: r.top + (r.height * 19.5) / 25 }));
    }, events);
    await s.waitIdle(page);
    assert.equal((await highlighted(page)).row, 17 + moved);
    await page.close();
  });
}

// A button held on the list's down arrow, then let go by the window: the
// list stops at once, with no mouse move to tell it.
for (const [name, loseIt, then] of [
  ["the window loses the focus", () => window.dispatchEvent(new Event("blur"))],
  // A capture is taken and lost at the next pointer event: a move within
  // the cell, the button still down.
  ["the pointer capture is lost", () => document.getElementById("screen").releasePointerCapture(window.pointer),
    (page, at) => page.mouse.move(at.x + 2, at.y)]]) {
  test(`a held button is let go when ${name}`, async () => {
    const page = await s.openPage(browser);
    const down = await s.cellPoint(page, 79, 23);
    await page.evaluate(() => document.getElementById("screen").addEventListener("pointerdown",
      (e) => { window.pointer = e.pointerId; }));
    await page.mouse.move(down.x, down.y);
    await page.mouse.down();
    await page.waitForFunction(() => !window.quox2.rows()[16].includes("disclamer"), { timeout: 15000, polling: 10 });
    await page.mouse.move(down.x + 1, down.y);
    const captured = await page.evaluate(() => document.getElementById("screen").hasPointerCapture(window.pointer));
    assert.ok(captured, "the page holds the pointer while the button is down");
    await page.evaluate(loseIt);
    if (then) await then(page, down);
    await s.waitIdle(page);
    const after = await s.bytes(page);
    await new Promise((r) => setTimeout(r, 300));
    assert.deepEqual(await s.bytes(page), after, "scrolling went on after the button was let go");
    await page.mouse.up();
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}
