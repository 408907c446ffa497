// SPDX-License-Identifier: GPL-2.0-or-later
// The screen fills the window: the largest screen of whole device pixels,
// 8:5 as its 80 x 25 cells of 8 x 16, that fits beside the page's controls,
// drawn at the device's pixels exactly, on phones, a laptop and a laptop zoomed; the full-screen button;
// the keys behind their toggle where the pointer is fine.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const s = require("./support.js");

let browser;
test.before(async () => { browser = await s.launch(); });
test.after(() => browser && browser.close());

// Browser zoom is a smaller window in CSS pixels at more device pixels each.
const WINDOWS = [
  ["a turned phone", { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true }],
  ["an upright phone", { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true }],
  ["a laptop", { width: 1280, height: 800, deviceScaleFactor: 1 }],
  ["a laptop at 150 %", { width: 853, height: 533, deviceScaleFactor: 1.5 }],
  ["a laptop at 200 %", { width: 640, height: 400, deviceScaleFactor: 2 }],
  // Here the help line's lines come to a height more than half a pixel
  // above a whole one, in DejaVu Sans as in other fonts.
  ["a laptop at 300 %", { width: 427, height: 267, deviceScaleFactor: 3 }],
];

// Firefox under WebDriver BiDi has no touch or mobile viewport: its phones
// are windows of their size with a fine pointer.
async function openAt(viewport) {
  const page = await browser.newPage();
  const { isMobile, hasTouch, ...plain } = viewport;
  await page.setViewport(s.FIREFOX ? plain : viewport);
  await page.goto(s.pageUrl());
  await s.waitMenu(page);
  return page;
}

function geometry(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById("screen");
    const box = (el) => {
      const r = el.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
    };
    return { ratio: devicePixelRatio, width: document.documentElement.clientWidth,
      height: document.documentElement.clientHeight, screen: box(canvas), panel: box(document.getElementById("panel")),
      store: [canvas.width, canvas.height], side: document.body.classList.contains("side"),
      turn: document.getElementById("turn").hidden ? "" : document.getElementById("turn").textContent };
  });
}

// Every pixel of the canvas against the cells, the font and the VGA colours:
// column c from floor(c W / 80), row r from floor(r H / 25), each font pixel
// spread over the device pixels nearest to it.
function wrongPixels(page) {
  return page.evaluate(() => {
    const VGA = [0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
      0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff];
    const font = Uint8Array.from(atob(QUOX2_FONT), (c) => c.charCodeAt(0));
    const canvas = document.getElementById("screen");
    const W = canvas.width, H = canvas.height, cells = window.quox2.bytes();
    const colX = (c) => Math.floor((c * W) / 80), rowY = (r) => Math.floor((r * H) / 25);
    const data = canvas.getContext("2d").getImageData(0, 0, W, H).data;
    let wrong = 0;
    for (let y = 0, row = 0; y < H; y++) {
      if (y >= rowY(row + 1)) row++;
      for (let x = 0, col = 0; x < W; x++) {
        if (x >= colX(col + 1)) col++;
        const cell = row * 80 + col;
        const ch = cells[2 * cell], attr = cells[2 * cell + 1];
        const w = colX(col + 1) - colX(col), h = rowY(row + 1) - rowY(row);
        const bits = font[ch * 16 + Math.floor(((y - rowY(row)) * 16) / h)];
        const on = bits & (0x80 >> Math.floor(((x - colX(col)) * 8) / w));
        const want = VGA[on ? attr & 15 : (attr >> 4) & 7];
        const at = 4 * (y * canvas.width + x);
        if (((data[at] << 16) | (data[at + 1] << 8) | data[at + 2]) !== want) wrong++;
      }
    }
    return wrong;
  });
}

for (const [name, viewport] of WINDOWS) {
  test(`on ${name} the screen is as large as fits, at the device's pixels`, async () => {
    const page = await openAt(viewport);
    const g = await geometry(page);
    const [W, H] = g.store;
    assert.equal(H, Math.floor((W * 5) / 8), `a screen of ${g.store} device pixels`);
    // Drawn at the device's pixels: the store is the size shown, on whole pixels.
    // (Within the 1/64 CSS px that layouts round to.)
    const whole = (css) => Math.abs(css * g.ratio - Math.round(css * g.ratio)) < 0.1;
    assert.ok(Math.abs(g.screen.width * g.ratio - g.store[0]) < 0.1, "the canvas is scaled by the browser");
    assert.ok(Math.abs(g.screen.height * g.ratio - g.store[1]) < 0.1, "the canvas is scaled by the browser");
    assert.ok(whole(g.screen.left) && whole(g.screen.top), "not on a device pixel");
    // All of it in the window, none of it under the controls.
    assert.ok(g.screen.left >= -0.01 && g.screen.top >= -0.01 && g.screen.right <= g.width + 0.01 &&
      g.screen.bottom <= g.height + 0.01, "the screen leaves the window");
    const overlap = g.screen.left < g.panel.right - 0.05 && g.screen.right > g.panel.left + 0.05 &&
      g.screen.top < g.panel.bottom - 0.05 && g.screen.bottom > g.panel.top + 0.05;
    assert.equal(overlap, false, "the controls over the screen");
    // One device pixel wider would not fit beside the controls.
    const room = g.side ? [g.width - 200, g.height] : [g.width, g.height - g.panel.height];
    assert.ok(W + 1 > room[0] * g.ratio + 1e-6 || ((W + 1) * 5) / 8 > room[1] * g.ratio + 1e-6,
      `${W} device pixels wide could be wider`);
    if (name === "a turned phone") {
      assert.ok(g.screen.width / 80 >= 7.4, `${g.screen.width / 80} CSS px a cell`);
      assert.equal(g.side, true);
    }
    if (name === "an upright phone") {
      assert.equal(W, Math.floor(g.width * g.ratio + 1e-6), "the width not filled");
      // The screen at the top, the controls (the keys first) right under it.
      assert.ok(g.screen.top < 1, `${g.screen.top} CSS px above the screen`);
      assert.ok(g.panel.top >= g.screen.bottom - 0.5 && g.panel.top - g.screen.bottom < 1,
        `the controls ${g.panel.top - g.screen.bottom} CSS px under the screen`);
      if (!s.FIREFOX) assert.match(g.turn, /turn/i);  // a phone's, by its coarse pointer
    } else {
      assert.equal(g.turn, "");
    }
    assert.equal(await wrongPixels(page), 0);
    await page.close();
  });
}

test("resizing the window, as zoom does, draws the screen again at its new size", async () => {
  const page = await openAt({ width: 1280, height: 800, deviceScaleFactor: 1 });
  await s.key(page, "Enter");
  const before = (await geometry(page)).store;
  await page.setViewport({ width: 640, height: 400, deviceScaleFactor: 2 });
  await page.waitForFunction((w) => document.getElementById("screen").width !== w, { polling: 20 }, before[0]);
  assert.equal(await wrongPixels(page), 0);
  await page.close();
});

test("the full-screen button fills the display with the page", async () => {
  const page = await s.openPage(browser);
  const full = await page.$("#full");
  assert.ok(await full.evaluate((b) => !b.hidden && b.textContent === "full screen"));
  await full.click();
  await page.waitForFunction(() => document.fullscreenElement === document.documentElement &&
    document.getElementById("full").getAttribute("aria-pressed") === "true", { polling: 20, timeout: 5000 });
  await full.click();
  await page.waitForFunction(() => !document.fullscreenElement, { polling: 20, timeout: 5000 });
  await page.close();
});

test("where the pointer is fine the keys wait behind their toggle, and never cover the screen", async () => {
  const page = await s.openPage(browser);
  assert.equal(await page.evaluate(() => document.getElementById("keys").hidden), true);
  await page.click("#keys-toggle");
  await page.waitForFunction(() => !document.getElementById("keys").hidden, { polling: 20 });
  await new Promise((r) => setTimeout(r, 100));  // the layout, on the next frame
  const g = await geometry(page);
  const keys = await page.evaluate(() => document.getElementById("keys").getBoundingClientRect().top);
  assert.ok(keys >= g.screen.bottom - 0.5, "a key over the screen");
  assert.equal(await page.evaluate(() => document.getElementById("keys-toggle").getAttribute("aria-pressed")), "true");
  await page.close();
});

test("the help speaks of the pointer the reader has: touch on a phone, the mouse and keys on a desk", async () => {
  const DESK = [/hold the mouse on an arrow/, /double click/, /F6/, /Shift and drag/, /Ctrl-O/];
  const TOUCH = [/swipe up or down/, /a tap on the highlighted entry: read/, /a finger held on an arrow/,
    /Page Up Page Down page/];
  // Firefox has no coarse pointer to give: its phone is a desk's window.
  for (const [viewport, coarse] of [[WINDOWS[1][1], !s.FIREFOX], [WINDOWS[2][1], false]]) {
    const page = await openAt(viewport);
    const help = await page.evaluate(() => document.getElementById("help").innerText.replace(/\s+/g, " "));
    for (const words of DESK) assert.equal(words.test(help), !coarse, `${words} in ${help}`);
    for (const words of TOUCH) assert.equal(words.test(help), coarse, `${words} in ${help}`);
    // Either way, the way to another issue.
    assert.match(help, /another issue: .*choose an issue/);
    await page.close();
  }
});
