// SPDX-License-Identifier: GPL-2.0-or-later
// The issue as the page's text: without script every article is there to
// read, under a table of contents of #N links; with script the program
// reads the data file's very bytes from that text, and the text is out of
// view and of the accessibility tree. The text layer's rows are legible
// text to an audit while they still lie on the cells.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const s = require("./support.js");

const ISSUE = process.env.QUOX2_ISSUE || path.join(s.ROOT, "issue");
const ARTICLES = fs.readdirSync(path.join(ISSUE, "articles")).filter((f) => /^\d\d-.*\.txt$/.test(f)).sort();

let browser, scriptless;
test.before(async () => {
  browser = await s.launch();
  // Firefox under BiDi cannot turn a page's script off: a browser without it.
  scriptless = s.FIREFOX ? await s.launch({ prefs: { "javascript.enabled": false } }) : browser;
});
test.after(async () => {
  if (scriptless && scriptless !== browser) await scriptless.close();
  if (browser) await browser.close();
});

// The page as a browser without script has it.
async function openWithoutScript() {
  const page = await scriptless.newPage();
  if (!s.FIREFOX) await page.setJavaScriptEnabled(false);
  await page.goto(s.pageUrl());
  return page;
}

test("the page stays under 600 KiB", () => {
  assert.ok(fs.statSync(s.PAGE).size < 600 * 1024, `${fs.statSync(s.PAGE).size} bytes`);
});

test("without script, every article's text is on the page, in view, under its heading", async () => {
  const page = await openWithoutScript();
  const shown = await page.evaluate(() => ({
    ran: typeof window.quox2 !== "undefined",
    visible: document.body.innerText,
    stage: getComputedStyle(document.getElementById("stage")).display,
    articles: [...document.querySelectorAll("#articles article")].map((a) => ({
      id: a.id, heading: a.querySelector("h2").textContent, text: a.querySelector("pre").textContent,
      fontSize: parseFloat(getComputedStyle(a.querySelector("pre")).fontSize),
    })),
  }));
  assert.equal(shown.ran, false, "the page's script ran");
  assert.equal(shown.stage, "none", "the empty screen is shown");
  assert.equal(shown.articles.length, ARTICLES.length);
  ARTICLES.forEach((file, i) => {
    const article = shown.articles[i];
    const source = fs.readFileSync(path.join(ISSUE, "articles", file), "utf8").replace(/\r\n/g, "\n");
    assert.equal(article.id, String(i + 1));
    const [separator, ...lines] = article.text.split("\n");
    assert.match(separator, new RegExp(`^\u03c6 article ${String(i + 1).padStart(2, "0")} `), file);
    assert.equal(lines.join("\n"), source.endsWith("\n") ? source : source + "\n", file);
    // innerText is what is rendered: the lines are in view, not only in the DOM.
    for (const line of source.split("\n").filter((l) => l.trim()).slice(0, 5))
      assert.ok(shown.visible.includes(line.trim()), `${file}: "${line}" is not in view`);
    assert.ok(article.fontSize >= 12, `${file} in ${article.fontSize} px text`);
  });
  await page.close();
});

test("without script, the table of contents links each entry to its article's address", async () => {
  const page = await openWithoutScript();
  const links = await page.evaluate(() => [...document.querySelectorAll("#articles nav a")].map((a) => ({
    href: a.getAttribute("href"), text: a.textContent,
    target: document.getElementById(a.getAttribute("href").slice(1))?.querySelector("h2")?.textContent,
  })));
  assert.equal(links.length, ARTICLES.length);
  links.forEach((link, i) => {
    assert.equal(link.href, `#${i + 1}`);
    assert.equal(link.target, link.text, `${link.href} leads to another article`);
  });
  assert.ok(links.some((l) => l.text === "word from the editor"));
  // Following a link scrolls to its article.
  const at = await page.evaluate(() => {
    const r = document.querySelector('#articles nav a[href="#12"]').getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  });
  await page.mouse.click(at.x, at.y);
  // Polled from here: a page without script runs no waiting function.
  let top;
  for (let tries = 0; tries < 100; tries++) {
    top = await page.evaluate(() => location.hash === "#12" && document.getElementById("12").getBoundingClientRect().top);
    if (top !== false && Math.abs(top) < 2) break;
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.ok(Math.abs(top) < 2, `article 12 at ${top} px`);
  await page.close();
});

test("with script, the program reads the data file's bytes from the page's text", async () => {
  const page = await s.openPage(browser);
  const got = Buffer.from(await page.evaluate(() => window.quox2.issueBytes()), "latin1");
  const want = fs.readFileSync(path.join(ISSUE, "QUOX02.DAT"));
  assert.equal(got.length, want.length);
  assert.ok(got.equals(want), `first difference at byte ${got.findIndex((b, i) => b !== want[i])}`);
  // The eighth entry opens the article the text holds.
  for (let i = 0; i < 7; i++) await s.key(page, "ArrowDown");
  await s.key(page, "Enter");
  assert.equal(await page.evaluate(() => window.quox2.reading()), 8);
  assert.ok((await s.rows(page)).some((r) => r.includes("the tcp/udp ports of 1998")));
  await page.close();
});

test("with script and a browser that cannot run the program, the issue's text is shown", async () => {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(() => { delete window.WebAssembly; });
  await page.goto(s.pageUrl());
  await page.waitForFunction(() => /could not start/.test(document.getElementById("note").textContent));
  const shown = await page.evaluate(() => ({
    display: getComputedStyle(document.getElementById("articles")).display,
    texts: [...document.querySelectorAll("#articles article pre")].filter((pre) => pre.offsetHeight > 0).length,
  }));
  await page.close();
  assert.notEqual(shown.display, "none");
  assert.equal(shown.texts, ARTICLES.length);
});

test("with script, the text is out of view and of the accessibility tree", async () => {
  const page = await s.openPage(browser);
  const state = await page.evaluate(() => ({
    display: getComputedStyle(document.getElementById("articles")).display,
    visible: document.body.innerText,
    height: document.documentElement.scrollHeight,
    window: innerHeight,
  }));
  assert.equal(state.display, "none");
  assert.ok(!state.visible.includes("Contents"), "the contents are in view");
  assert.ok(state.height <= state.window, `the page scrolls: ${state.height} px in ${state.window}`);
  if (!s.FIREFOX) {
    // Chromium's tree: the screen's rows, and none of the page's text of the issue.
    const texts = [];
    const walk = (node) => { if (node.name) texts.push(node.name); (node.children || []).forEach(walk); };
    walk(await page.accessibility.snapshot());
    assert.ok(texts.some((t) => t.includes("word from the editor")), "the screen's rows left the tree");
    assert.ok(!texts.some((t) => t === "Contents" || t.includes("do not edit the separator lines")),
      "the page's text of the issue is in the tree");
  }
  await page.close();
});

// Each row of the text layer as laid out, and the screen's box.
async function layerRows(page) {
  return page.evaluate(() => ({
    screen: document.getElementById("screen").getBoundingClientRect().toJSON(),
    fontSize: parseFloat(getComputedStyle(document.getElementById("text")).fontSize),
    rows: [...document.querySelectorAll("#text > div")].map((d) => d.getBoundingClientRect().toJSON()),
  }));
}

for (const [name, width, height] of [["a turned phone", 740, 360], ["a laptop", 1400, 1000]]) {
  test(`on ${name}, the text layer's rows are legible text, each on its row of cells`, async () => {
    const page = await browser.newPage();
    await page.setViewport({ width, height });
    await page.goto(s.pageUrl());
    await s.waitMenu(page);
    const { screen, fontSize, rows } = await layerRows(page);
    assert.ok(fontSize >= 12, `${fontSize} px text`);
    assert.equal(rows.length, 25);
    const rowHeight = screen.height / 25;
    rows.forEach((r, i) => {
      assert.ok(Math.abs(r.top - (screen.top + i * rowHeight)) < 0.5, `row ${i + 1} at ${r.top}`);
      assert.ok(Math.abs(r.height - rowHeight) < 0.5, `row ${i + 1} ${r.height} px high`);
      assert.ok(Math.abs(r.left - screen.left) < 0.5 && Math.abs(r.width - screen.width) < 1,
        `row ${i + 1} from ${r.left}, ${r.width} px wide`);
    });
    await page.close();
  });
}
