// SPDX-License-Identifier: GPL-2.0-or-later
// The address's pure parts: the query's words (the program's command line),
// the article #N names, the keys that open an entry, the file test of the
// issue chosen, and the bundled issue's bytes from the page's text of it.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { loadScripts, pageData } = require("./load.js");

const quox2page = loadScripts("key_codes.js", "address.js", "issue.js");
const { keys, cp437, contents } = pageData();
const { KEY } = quox2page.keyCodes(keys, cp437);

test("the query's words are the command line", () => {
  const cases = [
    ["", []],
    ["?", []],
    ["?/ansi", ["/ansi"]],
    ["?/ANSI", ["/ANSI"]],
    ["?/ansi%20/x", ["/ansi", "/x"]],
    ["?%20%20/ansi%09%09/?", ["/ansi", "/?"]],
    ["?/%3F", ["/?"]],
    ["?%C3%A9t%C3%A9", ["\u00e9t\u00e9"]],
    ["?\u00e9", ["\u00e9"]],
    ["?a%2", ["a%2"]],          // an escape that is no escape stands for itself
    ["?a%zzb", ["a%zzb"]],
    ["?100%", ["100%"]],
    ["?%FF", ["\ufffd"]],       // a byte that is no UTF-8
  ];
  for (const [search, words] of cases) assert.deepEqual(quox2page.queryWords(search), words, search);
});

test("#N names article N of the contents", () => {
  assert.equal(contents.length, 21);
  const cases = [["#1", 1], ["#9", 9], ["#21", 21], ["#22", 0], ["#0", 0], ["#01", 0], ["#100", 0],
    ["#x", 0], ["#", 0], ["", 0], ["#2a", 0], ["1", 0]];
  for (const [hash, n] of cases) assert.equal(quox2page.articleOf(hash, contents.length), n, hash);
});

test("the keys that open an entry move the highlight there first", () => {
  assert.deepEqual(quox2page.keysToOpen(1, 3, KEY), [KEY.DOWN, KEY.DOWN, KEY.ENTER]);
  assert.deepEqual(quox2page.keysToOpen(5, 2, KEY), [KEY.UP, KEY.UP, KEY.UP, KEY.ENTER]);
  assert.deepEqual(quox2page.keysToOpen(4, 4, KEY), [KEY.ENTER]);
});

test("an issue has a line that starts an article before its end", () => {
  const cases = [
    [[0xed], true],
    [[0x41, 0x0a, 0xed, 0x0d], true],
    [[0x41, 0xed], false],              // not at a line's start
    [[0x0a, 0x1a, 0x0a, 0xed], false],  // after the end
    [[], false],
  ];
  for (const [bytes, is] of cases) assert.equal(quox2page.hasSeparator(Uint8Array.from(bytes)), is, String(bytes));
  assert.equal(quox2page.sizeText(5), "5 bytes");
  assert.equal(quox2page.sizeText(3 << 19), "1.5 MB");
});

test("a refusal of the browser's storage is said in words, never by the error's name", () => {
  const refusal = (name, message = "") => Object.assign(new Error(message), { name });
  const cases = [
    [refusal("SecurityError", "The operation is insecure."), /may not keep anything here \(the site that frames it/],
    [refusal("QuotaExceededError"), /storage for this site is full/],
    [refusal("InvalidStateError"), /storage is closed here/],
    [refusal("UnknownError", "disk on fire"), /^the browser's storage failed: disk on fire$/],
    [undefined, /^the browser's storage failed$/],
  ];
  for (const [err, words] of cases) {
    const said = quox2page.storageWords(err);
    assert.match(said, words);
    assert.doesNotMatch(said, /[A-Z][a-z]+Error/);
  }
});

test("the page's text of the issue gives back every byte but NUL, each line end a CR LF", () => {
  const text = (bytes) => bytes.map((b) => (b === 0x0a ? "\n" : String.fromCodePoint(cp437[b]))).join("");
  const every = [];
  for (let b = 1; b < 256; b++) if (b !== 0x0d && b !== 0x0a) every.push(b);
  const cases = [
    [[every], every],
    [[[0x41, 0x0a], [0xed, 0x20, 0x0a, 0x0a], [0x1a]], [0x41, 0x0d, 0x0a, 0xed, 0x20, 0x0d, 0x0a, 0x0d, 0x0a, 0x1a]],
    [[], []],
  ];
  for (const [sections, want] of cases) {
    const got = quox2page.bytesOfText(sections.map((bytes) => ({ textContent: text(bytes) })), cp437);
    assert.deepEqual([...got], want);
  }
  // A character code page 437 has no byte for: the text was changed.
  assert.throws(() => quox2page.bytesOfText([{ textContent: "\u20ac" }], cp437), /U\+20AC/);
  assert.throws(() => quox2page.bytesOfText([{ textContent: "\r" }], cp437), /U\+D/);
});
