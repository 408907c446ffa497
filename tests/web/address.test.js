// SPDX-License-Identifier: GPL-2.0-or-later
// The address: its query as the command line, its fragment as the article
// open, history entries for Back and Forward, a reload back at the article.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const s = require("./support.js");

let browser, pictures;
test.before(async () => {
  browser = await s.launch();
  pictures = s.reference(["pictures"]);
});
test.after(() => browser && browser.close());

const MENU_PICTURE_ROW = 6;  // a row of the logo, where the two menu pictures differ
const pictureRow = (picture, row) => picture.slice(160 * (row - 1), 160 * row);

for (const [query, expect] of [["?/ansi%20/?", "QUOX2ANS"], ["?/ANSI%20x", "QUOX2ANS"],
  ["?%20%20/ansi", "QUOX2ANS"], ["?%", "QUOX2ASC"], ["?%E0%A4%A", "QUOX2ASC"], ["?%zz/ansi", "QUOX2ASC"],
  ["?/?%20/ansi", "help"]]) {
  test(`the query "${query}" is a command line: its first word counts`, async () => {
    const page = await s.openPage(browser, query, { menu: false });
    await page.waitForFunction(() => window.quox2.finished() || (window.quox2.fullScreen() && window.quox2.idle()),
      { polling: 5, timeout: 20000 });
    const rows = await s.rows(page);
    if (expect === "help") {
      assert.equal(rows[4].trimEnd(), "Usage: QUOX2 [{/?}, {-?}] [{/ascii}, {/ansi}]");
    } else {
      const got = (await s.bytes(page)).slice(160 * (MENU_PICTURE_ROW - 1), 160 * MENU_PICTURE_ROW);
      assert.deepEqual(got, pictureRow(pictures[expect], MENU_PICTURE_ROW), `not the ${expect} menu`);
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}

const reading = (page) => page.evaluate(() => window.quox2.reading());
const hash = (page) => page.evaluate(() => location.hash);
// The list row in white.
const highlightRow = (page) => page.evaluate(() =>
  [17, 18, 19, 20, 21, 22, 23].find((row) => window.quox2.cell(2, row).fg === 15));
// The article's text as the viewer shows it.
const bannerOf = async (page) => (await s.rows(page)).slice(8, 23).join("\n");

test("#N opens article N after the banner, the highlight on its entry", async () => {
  const page = await s.openPage(browser, "#12", { menu: false });
  await page.waitForFunction(() => window.quox2.reading() === 12 && window.quox2.idle(), { polling: 5 });
  assert.match(await bannerOf(page), /blueboxing/);
  assert.equal(await hash(page), "#12");
  await s.key(page, "Escape");
  // Entry 12 is the list's last row once it scrolled down to it.
  assert.equal(await highlightRow(page), 23);
  assert.match((await s.rows(page))[22], /way of blueboxing in france/);
  assert.equal(await hash(page), "", "the menu has no fragment");
  assert.deepEqual(page.errors, []);
  await page.close();
});

for (const fragment of ["#0", "#22", "#x", "#05", "#1x"]) {
  test(`the fragment "${fragment}" is ignored`, async () => {
    const page = await s.openPage(browser, fragment);
    assert.equal(await reading(page), 0);
    assert.equal(await highlightRow(page), 17);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}

test("opening an article adds #N; Back closes it as Esc does, Forward opens it again", async () => {
  const page = await s.openPage(browser);
  const length = await page.evaluate(() => history.length);
  await s.key(page, "ArrowDown");
  await s.key(page, "ArrowDown");
  const menu = await s.bytes(page);
  await s.key(page, "Enter");
  assert.equal(await reading(page), 3);
  assert.equal(await hash(page), "#3");
  assert.equal(await page.evaluate(() => history.length), length + 1);
  const article = await s.bytes(page);
  await page.evaluate(() => history.back());
  await page.waitForFunction(() => window.quox2.reading() === 0 && window.quox2.idle(), { polling: 5 });
  assert.deepEqual(await s.bytes(page), menu);
  assert.equal(await hash(page), "");
  await page.evaluate(() => history.forward());
  await page.waitForFunction(() => window.quox2.reading() === 3 && window.quox2.idle(), { polling: 5 });
  assert.deepEqual(await s.bytes(page), article);
  // Esc leaves the article's entry as Back would: the menu has no fragment.
  await s.key(page, "Escape");
  await page.waitForFunction(() => location.hash === "", { polling: 5 });
  assert.equal(await page.evaluate(() => history.length), length + 1);
  // A double click opens an entry and adds its entry too.
  const p = await s.cellPoint(page, 10, 21);
  await page.mouse.click(p.x, p.y);
  await s.waitIdle(page);
  await page.mouse.click(p.x, p.y, { count: 2 });
  await page.waitForFunction(() => window.quox2.reading() === 5 && window.quox2.idle(), { polling: 5 });
  assert.equal(await hash(page), "#5");
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("a reload comes back to the open article", async () => {
  const page = await s.openPage(browser);
  for (let i = 0; i < 8; i++) await s.key(page, "ArrowDown");
  await s.key(page, "Enter");
  assert.equal(await reading(page), 9);
  const article = await s.bytes(page);
  await page.reload();
  await page.waitForFunction(() => window.quox2 && window.quox2.reading() === 9 && window.quox2.idle(),
    { polling: 5 });
  assert.deepEqual(await s.bytes(page), article);
  assert.equal(await hash(page), "#9");
  assert.deepEqual(page.errors, []);
  await page.close();
});
