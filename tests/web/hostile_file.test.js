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

// Drops a file made in the page from `parts` (strings of bytes 0-255, or
// {repeat, times}), and waits until the page has it.
async function drop(page, parts) {
  await page.evaluate((parts) => {
    const chunks = parts.map((p) => {
      const text = typeof p === "string" ? p : p.repeat.repeat(p.times);
      return Uint8Array.from(text, (c) => c.charCodeAt(0));
    });
    const file = new File(chunks, "QUOX02.DAT");
    const data = new DataTransfer();
    data.items.add(file);
    document.body.dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true, cancelable: true }));
  }, parts);
  await page.waitForFunction(() => window.quox2.issueLength() !== null);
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
