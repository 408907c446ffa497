// SPDX-License-Identifier: GPL-2.0-or-later
// The screen's text as text: the rows in the accessibility tree, the live
// region's words, the browser's find, a Shift-drag selection, and the
// page's names, landmarks and heading.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const s = require("./support.js");

let browser;
test.before(async () => { browser = await s.launch(); });
test.after(() => browser && browser.close());

// The live region's text once the screen has settled.
async function said(page) {
  await new Promise((r) => setTimeout(r, 400));
  return page.evaluate(() => document.querySelector("[aria-live=polite]").textContent);
}

// Every text of the accessibility tree, in order.
function treeTexts(node, out = []) {
  if (node.name) out.push(node.name);
  (node.children || []).forEach((child) => treeTexts(child, out));
  return out;
}

test("the accessibility tree holds the menu and the article's text", {
  skip: s.FIREFOX && "puppeteer's accessibility snapshot needs CDP, which Firefox under WebDriver BiDi lacks",
}, async () => {
  const page = await s.openPage(browser);
  let texts = treeTexts(await page.accessibility.snapshot());
  assert.ok(texts.some((t) => t.includes("word from the editor") && t.includes("n0mad")), "no menu entry");
  await s.key(page, "ArrowDown");
  await s.key(page, "Enter");
  texts = treeTexts(await page.accessibility.snapshot());
  assert.ok(texts.some((t) => t.includes("bonjour, hello, and welcome to the issue #2")), "no article text");
  await page.close();
});

test("the rows are a list of 25 items, each one row of the screen as it shows", async () => {
  const page = await s.openPage(browser);
  await s.key(page, "ArrowDown");
  await s.key(page, "Enter");
  await s.key(page, "PageDown");
  const got = await page.evaluate(() => {
    const list = document.querySelector("[role=list]");
    const items = [...list.querySelectorAll("[role=listitem]")];
    const style = getComputedStyle(list);
    return { items: items.map((i) => i.textContent), sets: items.map((i) => i.getAttribute("aria-setsize") + "/" + i.getAttribute("aria-posinset")),
      hidden: list.closest("[aria-hidden=true]") !== null || style.display === "none" || style.visibility === "hidden",
      colour: style.color, name: list.getAttribute("aria-label") };
  });
  assert.deepEqual(got.items, (await s.rows(page)).map((r) => r.trimEnd()));
  assert.deepEqual(got.sets, Array.from({ length: 25 }, (_, i) => `25/${i + 1}`));
  assert.equal(got.hidden, false);
  assert.match(got.colour, /rgba\(0, 0, 0, 0\)|transparent/);
  assert.ok(got.name);
  await page.close();
});

test("the live region says the entry, the article, the line, the page, the question and the end", async () => {
  const page = await s.openPage(browser);
  await s.key(page, "ArrowDown");
  assert.equal(await said(page), "editorial: word from the editor, by n0mad");
  await s.key(page, "Enter");
  assert.equal(await said(page), "word from the editor, by n0mad, 74 lines");
  await s.key(page, "ArrowDown");
  assert.equal(await said(page), "by Vortex in c++ during all the summer: a real full-screen menu, the");
  await s.key(page, "ArrowUp");
  assert.equal(await said(page), "blank line");  // the article's first line, back at the top
  await s.key(page, "PageDown");
  const top = (await s.rows(page))[8].slice(0, 76).trim();  // the text window's first row
  assert.match((await s.rows(page))[24], /page\s+2 of\s+5/);
  assert.equal(await said(page), `${top}. page 2 of 5`);
  // A line step by the mouse, after the page key: the new line, no page.
  const arrow = await s.cellPoint(page, 79, 23);
  await page.mouse.click(arrow.x, arrow.y);
  await s.waitIdle(page);
  assert.equal(await said(page), (await s.rows(page))[22].slice(0, 76).trim());
  await s.key(page, "Escape");
  assert.equal(await said(page), "editorial: word from the editor, by n0mad");
  await s.key(page, "Escape");
  assert.equal(await said(page), "exit quoxmerindal magazine [Y/n]");
  await s.key(page, "y");
  await page.waitForFunction(() => window.quox2.finished(), { polling: 5 });
  assert.equal(await said(page), "continuing the fine tradition.");
  await page.close();
});

test("in a burst of moves only the latest is said", async () => {
  const page = await s.openPage(browser);
  await said(page);
  await page.evaluate(() => {
    window.changes = [];
    const live = document.querySelector("[aria-live=polite]");
    new MutationObserver(() => window.changes.push(live.textContent))
      .observe(live, { childList: true, characterData: true, subtree: true });
  });
  for (let i = 0; i < 4; i++) await page.keyboard.press("ArrowDown");
  await s.waitIdle(page);
  await said(page);
  assert.deepEqual(await page.evaluate(() => window.changes), ["hacking: unix for dummie, by Kestrel"]);
  // A move and the opening in one burst: the article opened is named.
  await page.keyboard.press("ArrowUp");
  await page.keyboard.press("Enter");
  await s.waitIdle(page);
  assert.match(await said(page), /^simple hack, by Kestrel, \d+ lines$/);
  await page.close();
});

// A key as the browser would have it on the screen: [taken by the page, queued].
const keyOnScreen = (page, init) => page.evaluate((init) => {
  const before = window.quox2.stats().events;
  const e = new KeyboardEvent("keydown", { ...init, bubbles: true, cancelable: true });
  document.getElementById("screen").dispatchEvent(e);
  return [e.defaultPrevented, window.quox2.stats().events !== before];
}, init);

test("the browser's find finds words on the screen, and Ctrl-F is left to it", async () => {
  const page = await s.openPage(browser);
  assert.equal(await page.evaluate(() => window.find("exposition reviews")), true);
  assert.equal(await page.evaluate(() => window.find("not on the screen at all")), false);
  assert.deepEqual(await keyOnScreen(page, { key: "f", code: "KeyF", ctrlKey: true }), [false, false]);
  await page.close();
});

test("Shift and drag select the screen's text as lines; a plain drag stays the program's", async () => {
  const page = await s.openPage(browser);
  const from = await s.cellPoint(page, 18, 18), to = await s.cellPoint(page, 25, 20);
  await page.keyboard.down("Shift");
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps: 5 });
  await page.mouse.up();
  await page.keyboard.up("Shift");
  await s.waitIdle(page);
  const rows = await s.rows(page);
  const want = [rows[17].slice(17).trimEnd(), rows[18].trimEnd(), rows[19].slice(0, 25)].join("\n");
  assert.equal(await page.evaluate(() => String(window.getSelection())), want);
  assert.equal(await page.evaluate(() => window.quox2.cell(2, 17).fg), 15, "the program took the press");
  // Ctrl-C copies it: the browser's while there is a selection, the program's otherwise.
  assert.deepEqual(await keyOnScreen(page, { key: "c", code: "KeyC", ctrlKey: true }), [false, false]);
  // Without Shift: the program's click, no selection.
  await page.evaluate(() => window.getSelection().removeAllRanges());
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps: 5 });
  await page.mouse.up();
  await s.waitIdle(page);
  assert.equal(await page.evaluate(() => String(window.getSelection())), "");
  assert.equal(await page.evaluate(() => window.quox2.cell(2, 18).fg), 15);
  assert.deepEqual(await keyOnScreen(page, { key: "c", code: "KeyC", ctrlKey: true }), [true, true]);
  await page.close();
});

// WCAG 2.1's contrast ratio of two CSS colours.
function contrast(a, b) {
  const luminance = (css) => {
    const [r, g, bl] = css.match(/\d+(\.\d+)?/g).slice(0, 3).map((v) => {
      const c = Number(v) / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

test("the page's own text and controls have AA contrast and a visible focus", async () => {
  const page = await s.openPage(browser);
  await page.click("#keys-toggle");
  const styles = await page.evaluate(() => {
    const page = getComputedStyle(document.body).backgroundColor;
    const out = [];
    for (const el of document.querySelectorAll("#panel button:not([hidden]), #help, #help kbd, #note")) {
      const st = getComputedStyle(el);
      const bg = st.backgroundColor === "rgba(0, 0, 0, 0)" ? page : st.backgroundColor;
      out.push({ what: el.id || el.textContent.trim(), fg: st.color, bg });
    }
    return out;
  });
  for (const { what, fg, bg } of styles) assert.ok(contrast(fg, bg) >= 4.5, `${what}: ${fg} on ${bg}`);
  // A control reached by the keyboard shows it.
  await page.focus("#choose");
  await page.keyboard.press("Tab");
  const ring = await page.evaluate(() => {
    const el = document.activeElement, st = getComputedStyle(el);
    return el.id === "keys-toggle" && el.matches(":focus-visible") ? st.outlineStyle + " " + st.outlineWidth : "no ring";
  });
  assert.match(ring, /^solid [1-9]/);
  await page.close();
});

test("the page names the magazine, its screen, its landmarks and its heading", async () => {
  const page = await s.openPage(browser);
  const got = await page.evaluate(() => ({
    title: document.title,
    screen: document.getElementById("screen").getAttribute("aria-label"),
    main: !!document.querySelector("main #screen"),
    aside: document.querySelector("aside") && document.querySelector("aside").getAttribute("aria-label"),
    heading: document.querySelector("h1") && document.querySelector("h1").textContent,
    live: document.querySelector("[aria-live]").getAttribute("aria-live"),
  }));
  assert.match(got.title, /quoxmerindal magazine/);
  assert.match(got.screen, /quoxmerindal magazine/);
  assert.equal(got.main, true);
  assert.ok(got.aside);
  assert.match(got.heading, /quoxmerindal magazine/);
  assert.equal(got.live, "polite");
  await page.close();
});
