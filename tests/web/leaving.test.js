// SPDX-License-Identifier: GPL-2.0-or-later
// Keyboard users leave the screen and come back: Ctrl-O opens the file
// chooser, the page's controls are buttons in the tab order after the
// screen, a click outside leaves it, and the help line says so.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const s = require("./support.js");

let browser;
test.before(async () => { browser = await s.launch(); });
test.after(() => browser && browser.close());

const focused = (page) => page.evaluate(() => {
  const el = document.activeElement;
  if (!el || el === document.body) return "";
  return el.id === "screen" ? "screen" : el.textContent.trim();
});
const queued = (page) => page.evaluate(() => window.quox2.stats().events);

test("Ctrl-O opens the file chooser, from the screen or from a control", {
  skip: s.FIREFOX && "puppeteer's file chooser interception needs CDP, which Firefox under WebDriver BiDi lacks",
}, async () => {
  const page = await s.openPage(browser);
  for (const where of ["#screen", "#choose"]) {
    await page.focus(where);
    const before = await queued(page);
    const [chooser] = await Promise.all([page.waitForFileChooser({ timeout: 5000 }), (async () => {
      await page.keyboard.down("Control");
      await page.keyboard.press("o");
      await page.keyboard.up("Control");
    })()]);
    assert.equal(chooser.isMultiple(), false);
    await chooser.cancel();
    assert.equal(await queued(page), before, "Ctrl-O reached the program");
  }
  await page.close();
});

test("the controls are buttons in the tab order after the screen", async () => {
  const page = await s.openPage(browser);
  // Before the first control, the screen; after it, the others in turn.
  const tab = async (shift) => {
    if (shift) await page.keyboard.down("Shift");
    await page.keyboard.press("Tab");
    if (shift) await page.keyboard.up("Shift");
    return focused(page);
  };
  await page.focus("#choose");
  assert.equal(await tab(true), "screen");
  await page.focus("#choose");
  const order = [await tab(), await tab()];
  const full = await page.evaluate(() => !document.getElementById("full").hidden);
  assert.deepEqual(order.slice(0, full ? 2 : 1), ["keys", "full screen"].slice(0, full ? 2 : 1));
  const tags = await page.evaluate(() => ["choose", "keys-toggle", "full", "bundled"].map((id) =>
    document.getElementById(id).tagName));
  assert.deepEqual(tags, ["BUTTON", "BUTTON", "BUTTON", "BUTTON"]);
  // On the screen, Tab is the program's: the focus stays.
  await page.focus("#screen");
  await s.key(page, "Tab");
  assert.equal(await focused(page), "screen");
  await page.close();
});

test("keys typed on a control or after a click outside are not the program's; a click on the screen comes back", async () => {
  const page = await s.openPage(browser);
  await page.focus("#choose");
  let before = await queued(page);
  await page.keyboard.press("ArrowDown");
  assert.equal(await queued(page), before, "a key on a control reached the program");
  // A click outside the screen and the controls: the window's bottom left
  // corner, under the screen at the top.
  const corner = await page.evaluate(() => {
    const at = [3, document.documentElement.clientHeight - 3];
    const hit = document.elementFromPoint(...at);
    return hit && !hit.closest("#screen, button") ? at : null;
  });
  assert.ok(corner, "no point outside the screen and the controls");
  await page.mouse.click(...corner);
  assert.equal(await focused(page), "");
  before = await queued(page);
  await page.keyboard.press("ArrowDown");
  assert.equal(await queued(page), before, "a key after a click outside reached the program");
  const point = await s.cellPoint(page, 40, 5);
  await page.mouse.click(point.x, point.y);
  await s.waitIdle(page);
  assert.equal(await focused(page), "screen");
  await s.key(page, "ArrowDown");
  assert.equal(await page.evaluate(() => window.quox2.cell(2, 18).fg), 15);
  await page.close();
});

test("the help line says how to leave the screen", async () => {
  const page = await s.openPage(browser);
  const help = await page.evaluate(() => document.getElementById("help").textContent.replace(/\s+/g, " "));
  assert.match(help, /F6 or a click outside leaves the screen/);
  assert.match(help, /Ctrl-O/);
  await page.close();
});
