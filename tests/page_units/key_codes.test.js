// SPDX-License-Identifier: GPL-2.0-or-later
// The page's PC key codes, from the key map the page maker writes: the
// codes the page sends itself, a key press's code, the browser's own keys.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { loadScripts, pageData } = require("./load.js");

const quox2page = loadScripts("key_codes.js");
const { keys, cp437 } = pageData();
const { KEY, keyCode, browserShortcut } = quox2page.keyCodes(keys, cp437);

test("the codes the page sends are the PC keyboard's", () => {
  assert.deepEqual(KEY, {
    ESC: 0x011b, ENTER: 0x1c0d, TAB: 0x0f09, UP: 0x4800, DOWN: 0x5000, PGUP: 0x4900, PGDN: 0x5100,
    ALT_X: 0x2d00, Y: 0x1579, N: 0x316e,
  });
});

// A key press as a KeyboardEvent gives it.
const press = (code, key, mods = {}) => ({
  code, key, shiftKey: false, ctrlKey: false, altKey: false, metaKey: false, isComposing: false,
  getModifierState: (m) => m === "AltGraph" && !!mods.altGraph, ...mods,
});

test("a key press gives the code the PC keyboard gives", () => {
  const cases = [
    ["a letter", press("KeyA", "a"), 0x1e61],
    ["with Shift", press("KeyA", "A", { shiftKey: true }), 0x1e41],
    ["with Ctrl", press("KeyA", "a", { ctrlKey: true }), 0x1e01],
    ["with Alt", press("KeyA", "a", { altKey: true }), 0x1e00],
    ["Alt-X", press("KeyX", "x", { altKey: true }), 0x2d00],
    ["the layout's character on the key's scan code (AZERTY a)", press("KeyQ", "a"), 0x1061],
    ["AltGr's character", press("Digit0", "@", { ctrlKey: true, altKey: true, altGraph: true }), 0x0b40],
    ["a character of code page 437 with no key", press("", "é"), 0x0082],
    ["a US character with no code takes its key's scan code", press("", "q"), 0x1071],
    ["Esc", press("Escape", "Escape"), 0x011b],
    ["Enter", press("Enter", "Enter"), 0x1c0d],
    ["Shift-Tab", press("Tab", "Tab", { shiftKey: true }), 0x0f00],
    ["Up", press("ArrowUp", "ArrowUp"), 0x4800],
    ["PgDn", press("PageDown", "PageDown"), 0x5100],
    ["F1", press("F1", "F1"), 0x3b00],
    ["a named key with no code", press("", "Escape"), 0x011b],
    ["a character code page 437 lacks", press("KeyE", "€", { altGraph: true, ctrlKey: true, altKey: true }), 0],
    ["a control character", press("", "\u0007"), 0],
    ["Ctrl and Alt with no AltGr", press("KeyA", "a", { ctrlKey: true, altKey: true }), 0],
    ["a dead key", press("BracketLeft", "Dead"), 0],
    ["composing", press("KeyA", "a", { isComposing: true }), 0],
    ["a key the map does not have", press("MediaPlay", "MediaPlay"), 0],
  ];
  for (const [what, e, code] of cases) assert.equal(keyCode(e), code, what);
});

test("the browser keeps its own shortcuts", () => {
  const cases = [
    [press("F5", "F5"), true],
    [press("F12", "F12"), true],
    [press("KeyR", "r", { ctrlKey: true }), true],
    [press("KeyR", "R", { ctrlKey: true, shiftKey: true }), true],
    [press("Tab", "Tab", { ctrlKey: true }), true],
    [press("KeyA", "a", { metaKey: true }), true],
    [press("KeyR", "r", { ctrlKey: true, altKey: true }), false],
    [press("KeyR", "r"), false],
    [press("F1", "F1"), false],
  ];
  for (const [e, kept] of cases) assert.equal(browserShortcut(e), kept, JSON.stringify(e));
});
