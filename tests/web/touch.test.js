// SPDX-License-Identifier: GPL-2.0-or-later
// Touch alone: phones upright and turned, the on-screen keys and their
// repeat, a finger held on an arrow, swipes, a tap on the highlighted entry,
// an article read and the program left with nothing but fingers.
//
// In Chromium the phone is emulated (hasTouch, isMobile) and the finger is
// CDP's Input.dispatchTouchEvent. Firefox ESR under puppeteer (WebDriver
// BiDi) has no touch viewport, so its pointer stays fine and the keys come
// from their toggle; its finger is BiDi's touch pointer (page.touchscreen).
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const s = require("./support.js");

const KEY_NAMES = ["Up", "Down", "Page Up", "Page Down", "Enter", "Tab", "Esc", "y", "n", "Alt-X"];
const TURNED = { width: 844, height: 390 }, UPRIGHT = { width: 390, height: 844 };

let browser;
test.before(async () => { browser = await s.launch(); });
test.after(() => browser && browser.close());

async function phone(size) {
  const page = await browser.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  page.errors = errors;
  await page.setViewport({ ...size, deviceScaleFactor: 3, ...(s.FIREFOX ? {} : { isMobile: true, hasTouch: true }) });
  await page.goto(s.pageUrl());
  await s.waitMenu(page);
  if (s.FIREFOX) {
    await page.click("#keys-toggle");
    await page.waitForFunction(() => !document.getElementById("keys").hidden, { polling: 20 });
    await new Promise((r) => setTimeout(r, 100));  // the layout, on the next frame
  } else {
    page.touch = await page.createCDPSession();
  }
  return page;
}

// One finger: CDP's touch events in Chromium, BiDi's touch pointer in Firefox.
function touchAt(page, type, point) {
  if (s.FIREFOX) {
    if (type === "touchStart") return page.touchscreen.touchStart(point.x, point.y);
    if (type === "touchMove") return page.touchscreen.touchMove(point.x, point.y);
    return page.touchscreen.touchEnd();
  }
  return page.touch.send("Input.dispatchTouchEvent", { type, touchPoints: point ? [{ x: point.x, y: point.y }] : [] });
}
async function tapAt(page, point, holdMs = 30) {
  await touchAt(page, "touchStart", point);
  await new Promise((r) => setTimeout(r, holdMs));
  await touchAt(page, "touchEnd");
  await s.waitIdle(page);
}
async function swipe(page, col, fromRow, toRow) {
  const from = await s.cellPoint(page, col, fromRow), to = await s.cellPoint(page, col, toRow);
  await touchAt(page, "touchStart", from);
  for (let i = 1; i <= 8; i++)
    await touchAt(page, "touchMove", { x: from.x, y: from.y + ((to.y - from.y) * i) / 8 });
  await touchAt(page, "touchEnd");
  await s.waitIdle(page);
}
async function keyPoint(page, name) {
  return page.evaluate((name) => {
    const b = [...document.querySelectorAll("#keys button")].find((b) => b.textContent === name);
    const r = b.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  }, name);
}
const tapKey = async (page, name, holdMs) => tapAt(page, await keyPoint(page, name), holdMs);
const highlightRow = (page) => page.evaluate(() =>
  [17, 18, 19, 20, 21, 22, 23].find((r) => window.quox2.cell(2, r).fg === 15));
const statusLine = async (page) => (await s.rows(page))[24];
const lineOf = (status) => Number(/line\s+(\d+)/.exec(status)[1]);
const pageOf = (status) => Number(/page\s+(\d+)/.exec(status)[1]);
const keysQueued = (page) => page.evaluate(() => window.quox2.stats().events);

for (const [name, size] of [["turned", TURNED], ["upright", UPRIGHT]]) {
  test(`the ${name} phone reads an article and leaves by touch alone`, async () => {
    const page = await phone(size);
    // The keys: buttons named as the keys they send, never over the screen.
    const layout = await page.evaluate(() => {
      const screen = document.getElementById("screen").getBoundingClientRect();
      return [...document.querySelectorAll("#keys button")].map((b) => {
        const r = b.getBoundingClientRect();
        const over = r.left < screen.right && r.right > screen.left && r.top < screen.bottom && r.bottom > screen.top;
        return { beside: r.left >= screen.right - 0.5, below: r.top >= screen.bottom - 0.5, over };
      });
    });
    assert.equal(layout.length, KEY_NAMES.length);
    assert.ok(layout.every((k) => !k.over), "a key over the screen");
    assert.ok(layout.every((k) => (size === TURNED ? k.beside : k.below)), `keys not ${size === TURNED ? "beside" : "below"}`);
    // The names as the accessibility tree has them; in Firefox, whose tree
    // puppeteer reads only through CDP, as the buttons' own text.
    const buttons = [];
    if (s.FIREFOX) {
      buttons.push(...await page.evaluate(() => [...document.querySelectorAll("#keys button")]
        .filter((b) => !b.hasAttribute("aria-label")).map((b) => b.textContent)));
    } else {
      (function walk(node) {
        if (node.role === "button") buttons.push(node.name);
        (node.children || []).forEach(walk);
      })(await page.accessibility.snapshot());
    }
    for (const key of KEY_NAMES) assert.ok(buttons.includes(key), `no button named "${key}"`);

    await tapKey(page, "Down");
    await tapKey(page, "Down");
    assert.equal(await highlightRow(page), 19);
    await tapKey(page, "Enter");
    assert.equal(await page.evaluate(() => window.quox2.reading()), 3);
    const opened = lineOf(await statusLine(page));
    await tapKey(page, "Down");
    assert.equal(lineOf(await statusLine(page)), opened + 1);
    const page1 = pageOf(await statusLine(page));
    await tapKey(page, "Page Down");
    assert.equal(pageOf(await statusLine(page)), page1 + 1);
    await tapKey(page, "Esc");
    assert.equal(await page.evaluate(() => window.quox2.reading()), 0);
    await tapKey(page, "Esc");
    assert.ok((await s.rows(page)).some((r) => r.includes("[Y/n]")), "the exit box");
    await tapKey(page, "y");
    await page.waitForFunction(() => window.quox2.finished(), { polling: 5 });
    assert.equal((await s.rows(page))[1].trimEnd(), "continuing the fine tradition.");
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}

test("a key held repeats after about half a second, as a PC key does", async () => {
  const page = await phone(TURNED);
  const point = await keyPoint(page, "Down");
  // Held for less than the repeat's delay: one key.
  let before = await keysQueued(page);
  await tapAt(page, point, 300);
  assert.equal(await keysQueued(page) - before, 1, "a repeat before 500 ms");
  // Held well beyond it: repeats, and none once the finger is up.
  before = await keysQueued(page);
  await tapAt(page, point, 1500);
  const held = await keysQueued(page) - before;
  assert.ok(held >= 3, `${held} keys for a hold of 1.5 s`);
  await new Promise((r) => setTimeout(r, 400));
  assert.equal(await keysQueued(page) - before, held, "a key after the finger lifted");
  await page.close();
});

test("a finger held on the list's arrow scrolls as the held mouse does", async () => {
  const page = await phone(TURNED);
  const arrow = await s.cellPoint(page, 79, 23);
  await tapAt(page, arrow, 900);
  // A press at the touch, not at the lift: the list scrolled on and on.
  const entry = await page.evaluate(() => {
    const rows = window.quox2.rows();
    const row = [17, 18, 19, 20, 21, 22, 23].find((r) => window.quox2.cell(2, r).fg === 15);
    return rows[row - 1].slice(17, 57).trim();
  });
  assert.notEqual(entry, "disclamer");
  assert.notEqual(entry, "word from the editor", "one step only: the press came at the lift");
  await page.close();
});

test("a swipe moves a line or an entry for each row, and clicks nothing", async () => {
  const page = await phone(TURNED);
  // Up three rows from the last row of the list: forward three entries;
  // the row it started on is not chosen.
  await swipe(page, 30, 23, 19.6);
  assert.equal(await highlightRow(page), 20);
  await swipe(page, 30, 18, 19.4);
  assert.equal(await highlightRow(page), 19);
  await s.key(page, "Enter");
  const opened = lineOf(await statusLine(page));
  await swipe(page, 30, 20, 15.5);
  assert.equal(lineOf(await statusLine(page)), opened + 4);
  await swipe(page, 30, 12, 14.4);
  assert.equal(lineOf(await statusLine(page)), opened + 2);
  assert.equal(await page.evaluate(() => window.quox2.reading()), 3);
  await page.close();
});

test("a tap on the highlighted entry opens it; a tap elsewhere only moves the highlight", async () => {
  const page = await phone(UPRIGHT);
  await tapAt(page, await s.cellPoint(page, 30, 20));
  assert.equal(await highlightRow(page), 20);
  assert.equal(await page.evaluate(() => window.quox2.reading()), 0);
  // Well apart, as people tap: not the program's double click.
  await new Promise((r) => setTimeout(r, 400));
  await tapAt(page, await s.cellPoint(page, 30, 20));
  assert.equal(await page.evaluate(() => window.quox2.reading()), 4);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("the mouse keeps the program's double click: a single click on the highlight opens nothing", async () => {
  const page = await s.openPage(browser);
  const point = await s.cellPoint(page, 30, 17);
  await page.mouse.click(point.x, point.y);
  await s.waitIdle(page);
  await new Promise((r) => setTimeout(r, 400));
  await page.mouse.click(point.x, point.y);
  await s.waitIdle(page);
  assert.equal(await page.evaluate(() => window.quox2.reading()), 0);
  await page.close();
});

test("two fingers are the browser's: a pinch on the list presses nothing", {
  skip: s.FIREFOX && "puppeteer's BiDi touchscreen drives one finger at a time",
}, async () => {
  const page = await phone(TURNED);
  const a = await s.cellPoint(page, 20, 20), b = await s.cellPoint(page, 40, 21);
  const before = await page.evaluate(() => window.quox2.stats().events);
  const fingers = (type, spread) => page.touch.send("Input.dispatchTouchEvent", { type,
    touchPoints: type === "touchEnd" ? [] : [{ x: a.x - spread, y: a.y, id: 1 }, { x: b.x + spread, y: b.y, id: 2 }] });
  await fingers("touchStart", 0);
  for (let i = 1; i <= 5; i++) await fingers("touchMove", 8 * i);
  await fingers("touchEnd", 0);
  await new Promise((r) => setTimeout(r, 300));
  await s.waitIdle(page);
  assert.equal(await page.evaluate(() => window.quox2.stats().events), before, "the program was given input");
  assert.equal(await highlightRow(page), 17);
  await page.close();
});
