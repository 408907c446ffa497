// SPDX-License-Identifier: GPL-2.0-or-later
// Another issue dropped on the page or chosen with the file button: read
// by the data-file rules, whatever its bytes, and the page goes on working.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const s = require("./support.js");

let browser;
test.before(async () => { browser = await s.launch(); });
test.after(() => browser && browser.close());
// What one test chose is not kept for the next: the page's storage emptied.
test.afterEach(async () => {
  const page = await browser.newPage();
  await page.goto(s.pageUrl("?/?"));
  await page.evaluate(() => new Promise((resolve) => {
    const gone = indexedDB.deleteDatabase("quox2");
    gone.onsuccess = gone.onerror = gone.onblocked = resolve;
  }));
  await page.close();
});

// Drops a file made in the page from `parts` (strings of bytes 0-255, or
// {repeat, times}), and waits until the page has it.
async function drop(page, parts, name = "QUOX02.DAT") {
  await dropOnly(page, parts, name);
  await page.waitForFunction(() => window.quox2.issueLength() !== null);
}
async function dropOnly(page, parts, name) {
  await page.evaluate((parts, name) => {
    const chunks = parts.map((p) => {
      const text = typeof p === "string" ? p : p.repeat.repeat(p.times);
      return Uint8Array.from(text, (c) => c.charCodeAt(0));
    });
    const file = new File(chunks, name);
    const data = new DataTransfer();
    data.items.add(file);
    document.body.dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true }));
  }, parts, name);
}

test("escape sequences, NULs and a 10 MB line show as glyphs and the page goes on", async () => {
  const page = await s.openPage(browser);
  const ESC = "\x1b", SEP = "\xed";
  await drop(page, [
    "preamble\r\n", SEP + "1\r\n",
    ESC + "[2J" + ESC + "]0;owned\x07 clear and title\r\n",
    "before\x00after the NUL\r\n",
    ESC + "[?1049l" + ESC + "c" + "\x9b" + "31m bytes above 0x7f: \xb0\xb1\xb2\xdb\r\n",
    { repeat: "AB" + ESC + "[H", times: 2 * 1024 * 1024 }, "\r\n",
    SEP + "2\r\n", "second article\r\n"]);
  assert.ok(await page.evaluate(() => window.quox2.issueLength()) > 10 * 1024 * 1024);
  await s.key(page, "Enter");
  const rows = await s.rows(page);
  const text = (row) => rows[row].slice(0, 77).trimEnd();
  // The escape byte shows as its glyph ←; the bell rings and takes no cell.
  assert.equal(text(8), "←[2J←]0;owned clear and title");
  assert.equal(text(9), "before");  // a NUL ends the stored line
  assert.match(rows[10], /^←\[\?1049l←c¢31m bytes above 0x7f: ░▒▓█/);
  assert.equal(rows[11].slice(0, 77), ("AB←[H".repeat(20)).slice(0, 77));
  // 450 lines at the most, 78 characters each.
  assert.match(rows[24], /line\s+15 of 450 .* page\s+1 of\s+30/);
  await s.key(page, "PageDown");
  assert.match((await s.rows(page))[24], /line\s+16 of 450/);
  await s.key(page, "Escape");
  assert.match((await s.rows(page))[16], /editorial/);
  // The page still works: the second entry is the second article.
  await s.key(page, "ArrowDown");
  await s.key(page, "Enter");
  assert.equal((await s.rows(page))[8].slice(0, 77).trimEnd(), "second article");
  assert.match((await s.rows(page))[24], /line\s+1 of\s+1 /);
  await s.key(page, "Escape");
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("a file chosen with the button is read at the next opening", async () => {
  const page = await s.openPage(browser);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "quox2-web-"));
  const file = path.join(dir, "QUOX02.DAT");
  fs.writeFileSync(file, Buffer.from("x\n\xed\nchosen issue, line one\nline two\n", "latin1"));
  try {
    const input = await page.$("#file");
    await input.uploadFile(file);
    await page.waitForFunction(() => window.quox2.issueLength() !== null);
    await s.key(page, "Enter");
    const rows = await s.rows(page);
    assert.equal(rows[8].slice(0, 77).trimEnd(), "chosen issue, line one");
    assert.equal(rows[9].slice(0, 77).trimEnd(), "line two");
    assert.match(rows[24], /line\s+2 of\s+2 /);
    // Empty articles for the entries the file has none for.
    await s.key(page, "Escape");
    await s.key(page, "ArrowDown");
    await s.key(page, "Enter");
    assert.match((await s.rows(page))[24], /line\s+of\s+0 .*page\s+1 of\s+0 $/);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
  await page.close();
});

const note = (page) => page.evaluate(() => document.getElementById("note").textContent);
const shownName = (page) => page.evaluate(() => {
  const e = document.getElementById("issue");
  return e.offsetParent ? e.textContent : "";
});
const bundledShown = (page) => page.evaluate(() => document.getElementById("bundled").offsetParent !== null);
// The first lines of article 1, as the viewer shows them.
async function firstArticle(page) {
  await s.key(page, "Enter");
  const text = (await s.rows(page)).slice(8, 12).map((r) => r.slice(0, 77).trimEnd());
  await s.key(page, "Escape");
  return text;
}

test("the chosen issue is named beside the screen, kept over a reload, and the bundled one is a click away", async () => {
  const page = await s.openPage(browser);
  const bundled = await firstArticle(page);
  assert.equal(await shownName(page), "");
  assert.equal(await bundledShown(page), false);
  await drop(page, ["x\r\n\xed\r\nthe other issue\r\n"], "OTHER.DAT");
  assert.match(await shownName(page), /OTHER\.DAT/);
  assert.equal(await bundledShown(page), true);
  assert.equal((await firstArticle(page))[0], "the other issue");
  await page.reload();
  await s.waitMenu(page);
  assert.match(await shownName(page), /OTHER\.DAT/);
  assert.equal((await firstArticle(page))[0], "the other issue");
  await page.click("#bundled");
  await s.waitIdle(page);
  assert.equal(await shownName(page), "");
  assert.deepEqual(await firstArticle(page), bundled);
  await page.reload();
  await s.waitMenu(page);
  assert.equal(await page.evaluate(() => window.quox2.issueLength()), null);
  assert.deepEqual(await firstArticle(page), bundled);
  assert.deepEqual(page.errors, []);
  await page.close();
});

// A PNG's first bytes: its signature and header chunk, with no line that
// starts with the separator.
const PNG = "\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\x00\x00\x00\x01\x00\x00\x00\x01\x08\x06\x00\x00\x00\x1f\x15\xc4\x89";
for (const [name, parts] of [["garbage.bin", ["no separator here\r\nnor \xed here\r\n"]], ["empty.dat", []],
  ["picture.png", [PNG]], ["late.dat", ["one\r\n\x1a\r\n\xed after the end\r\n"]]]) {
  test(`a file that is no issue is refused with a note: ${name}`, async () => {
    const page = await s.openPage(browser);
    await drop(page, ["x\r\n\xed\r\nthe current issue\r\n"], "CURRENT.DAT");
    await dropOnly(page, parts, name);
    await page.waitForFunction(() => document.getElementById("note").textContent !== "");
    const line = await note(page);
    assert.ok(line.includes(name) && !line.includes("\n"), line);
    assert.match(line, /CURRENT\.DAT/);
    assert.match(await shownName(page), /CURRENT\.DAT/);
    assert.equal((await firstArticle(page))[0], "the current issue");
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}

test("a file the browser cannot read, or too big for it, leaves a note and the current issue", async () => {
  const page = await s.openPage(browser);
  // What a browser says of a file that changed or went away since it was chosen.
  await page.evaluate(() => {
    File.prototype.arrayBuffer = () => Promise.reject(new DOMException("the file is gone", "NotReadableError"));
  });
  await dropOnly(page, ["x\r\n\xed\r\n"], "GONE.DAT");
  await page.waitForFunction(() => document.getElementById("note").textContent !== "");
  assert.match(await note(page), /GONE\.DAT.*NotReadableError/);
  // A file bigger than the page can hold in memory is not read at all.
  await page.evaluate(() => {
    const huge = { name: "HUGE.DAT", size: 3 * 2 ** 30, arrayBuffer: () => { throw new Error("read"); } };
    const drop = new Event("drop", { bubbles: true, cancelable: true });
    Object.defineProperty(drop, "dataTransfer", { value: { files: [huge] } });
    document.body.dispatchEvent(drop);
  });
  await page.waitForFunction(() => document.getElementById("note").textContent.includes("HUGE"));
  assert.match(await note(page), /HUGE\.DAT.*3072\.0 MB.*at most/);
  assert.equal(await page.evaluate(() => window.quox2.issueLength()), null);
  await s.key(page, "Enter");
  assert.match((await s.rows(page))[10], /d i s c l a m e r/);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test("a file name of 244 characters is cut with an ellipsis, whole in its title, and the page keeps its width", async () => {
  const page = await s.openPage(browser);
  await page.setViewport({ width: 1280, height: 800, deviceScaleFactor: 1 });
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "quox2-web-"));
  const name = "quoxmerindal magazine, the second issue, ".repeat(6).slice(0, 240) + ".DAT";
  assert.equal(name.length, 244);
  const choose = async (chosen) => {
    fs.writeFileSync(path.join(dir, chosen), Buffer.from("x\n\xed\n" + chosen + "\n", "latin1"));
    await (await page.$("#file")).uploadFile(path.join(dir, chosen));
    await page.waitForFunction((chosen) => window.quox2.issueName() === chosen, {}, chosen);
    await new Promise((r) => setTimeout(r, 100));  // the layout, on the next frame
  };
  try {
    // The controls no more than a line taller than with a short name.
    await choose("Q.DAT");
    const before = await page.evaluate(() => document.getElementById("panel").getBoundingClientRect().height);
    await choose(name);
    const got = await page.evaluate(() => {
      const shown = document.getElementById("issue");
      return { pageWidth: document.documentElement.scrollWidth, window: document.documentElement.clientWidth,
        right: shown.getBoundingClientRect().right, cut: shown.scrollWidth > shown.clientWidth,
        overflow: getComputedStyle(shown).textOverflow, title: shown.title, text: shown.textContent,
        panel: document.getElementById("panel").getBoundingClientRect().height,
        // A line of the help, as tall as its buttons.
        line: document.getElementById("choose").getBoundingClientRect().height };
    });
    assert.ok(got.pageWidth <= got.window, `the page ${got.pageWidth} px wide in a window of ${got.window}`);
    assert.ok(got.right <= got.window, "the name leaves the window");
    assert.equal(got.cut, true);
    assert.equal(got.overflow, "ellipsis");
    assert.equal(got.title, name);
    assert.equal(got.text, "reading " + name);
    assert.ok(got.panel - before <= got.line + 0.5, `the name took ${got.panel - before} px from the screen`);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
  await page.close();
});
