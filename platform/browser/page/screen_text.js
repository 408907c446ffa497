// SPDX-License-Identifier: GPL-2.0-or-later
"use strict";
// The screen's text as text: a layer of its 25 rows for screen readers, the
// browser's find and the selection, and a polite live region that says
// what changed, in words. The rows are a list of list items with their
// place in it, as in xterm.js's screen reader mode.
//
// `hooks`: chars (the Unicode character of each code page 437 byte), KEY
// (the PC key codes, key_codes.js),
// contents (the menu's entries: section, title and author in 17, 40 and 18
// columns), shows() (what the program says it shows: {screen, number}, the
// screen "menu", "article" or "exit", the entry highlighted or the article
// open, from 1), finished() (the program ended), lastKey() (the PC code of
// the key queued last, 0 when a click came after it), canvas.
var quox2page = quox2page || {};

quox2page.screenText = function (hooks) {
  const COLS = 80, ROWS = 25;
  const TEXT_FIRST = 9, TEXT_LAST = 23, STATUS = 25;
  // The exit box's question, between the box's sides (20 and 59) on row 12.
  const QUESTION_ROW = 12, QUESTION_FIRST = 21, QUESTION_LAST = 58;
  const KEY = hooks.KEY;
  // What the screen showed for a burst of frames is said once it settles.
  const SETTLE_MS = 150;
  const layer = document.getElementById("text");
  const live = document.getElementById("live");
  const canvas = hooks.canvas;

  const nodes = [];
  for (let r = 0; r < ROWS; r++) {
    const row = document.createElement("div");
    row.setAttribute("role", "listitem");
    row.setAttribute("aria-posinset", String(r + 1));
    row.setAttribute("aria-setsize", String(ROWS));
    row.tabIndex = -1;
    const text = document.createTextNode("");
    row.appendChild(text);
    layer.appendChild(row);
    nodes.push(text);
  }
  const texts = new Array(ROWS).fill("");
  const dirty = new Uint8Array(ROWS);
  let anyDirty = false;

  // Each frame: the rows that changed, written where they differ.
  function frame(cells) {
    if (anyDirty) {
      for (let r = 0; r < ROWS; r++) {
        if (!dirty[r]) continue;
        dirty[r] = 0;
        let line = "";
        for (let c = 0, at = 2 * r * COLS; c < COLS; c++, at += 2) line += hooks.chars[cells[at]];
        line = line.replace(/[\s\u0000]+$/, "");
        if (line === texts[r]) continue;
        texts[r] = line;
        nodes[r].data = line;
      }
      anyDirty = false;
    }
    clearTimeout(settle);
    settle = setTimeout(announce, SETTLE_MS);
  }
  function cellChanged(index) {
    dirty[Math.floor(index / COLS)] = 1;
    anyDirty = true;
  }

  // --- the live region --------------------------------------------------------
  let settle = 0;
  let said = { kind: "" };  // what was last said, as a state of the screen

  const cut = (row, from, to) => texts[row - 1].slice(from - 1, to).trim();
  const entryOf = (line) => ({ section: line.slice(0, 17).trim(), title: line.slice(17, 57).trim(),
    author: line.slice(57).trim() });
  function state() {
    if (hooks.finished()) {
      const last = texts.filter((t) => t.trim()).pop() || "";
      return { kind: "end", words: last.trim() };
    }
    const shows = hooks.shows();
    if (shows.screen === "exit") {
      const text = cut(QUESTION_ROW, QUESTION_FIRST, QUESTION_LAST);
      return { kind: "exit", words: text.replace(/:\s*$/, "").replace(/\s+/g, " ").trim() };
    }
    const article = shows.screen === "article" ? shows.number : 0;
    if (article) {
      const m = /line\s+(\d+)\s+of\s+(\d+).*page\s+(\d+)\s+of\s+(\d+)/.exec(texts[STATUS - 1]);
      if (!m) return { kind: "" };
      const [line, lines, page, pages] = m.slice(1).map(Number);
      return { kind: "article", line, lines, page, pages, ...entryOf(hooks.contents[article - 1] || "") };
    }
    if (shows.screen === "menu") return { kind: "menu", ...entryOf(hooks.contents[shows.number - 1] || "") };
    return { kind: "" };
  }
  const lineText = (row) => cut(row, 1, 76) || "blank line";

  function words(now, before) {
    if (now.kind === "menu") {
      if (before.kind === "menu" && before.title === now.title && before.section === now.section) return "";
      return `${now.section}: ${now.title}, by ${now.author}`;
    }
    if (now.kind === "article") {
      if (before.kind !== "article") return `${now.title}, by ${now.author}, ${now.lines} lines`;
      if (before.line === now.line) return "";
      const key = hooks.lastKey();
      if (key === KEY.PGUP || key === KEY.PGDN) return `${lineText(TEXT_FIRST)}. page ${now.page} of ${now.pages}`;
      return lineText(now.line > before.line ? TEXT_LAST : TEXT_FIRST);
    }
    if (now.kind === "exit" || now.kind === "end") return before.kind === now.kind ? "" : now.words;
    return "";
  }
  function announce() {
    settle = 0;
    const now = state();
    const text = words(now, said);
    said = now;
    if (text) live.textContent = text;
  }

  // --- Shift and drag: the screen's text selected, as lines ------------------
  let anchor = null;
  const stage = canvas.parentElement;
  function cellOf(e) {
    const r = canvas.getBoundingClientRect();
    const col = Math.floor(((e.clientX - r.left) / r.width) * COLS);
    const row = Math.floor(((e.clientY - r.top) / r.height) * ROWS);
    return [Math.min(COLS - 1, Math.max(0, col)), Math.min(ROWS - 1, Math.max(0, row))];
  }
  function selectTo(cell) {
    let [a, b] = [anchor, cell];
    if (b[1] < a[1] || (b[1] === a[1] && b[0] < a[0])) [a, b] = [b, a];
    const at = (col, row) => Math.min(col, nodes[row].data.length);
    window.getSelection().setBaseAndExtent(nodes[a[1]], at(a[0], a[1]), nodes[b[1]], at(b[0] + 1, b[1]));
  }
  stage.addEventListener("pointerdown", (e) => {
    if (!e.shiftKey || e.pointerType !== "mouse" || e.button !== 0 || e.target !== canvas) return;
    e.stopPropagation();  // not the program's
    e.preventDefault();
    canvas.focus({ preventScroll: true });
    anchor = cellOf(e);
    selectTo(anchor);
    try {
      canvas.setPointerCapture(e.pointerId);
    } catch (err) { /* a pointer already gone */ }
  }, true);
  stage.addEventListener("pointermove", (e) => {
    if (!anchor) return;
    e.stopPropagation();
    selectTo(cellOf(e));
  }, true);
  for (const end of ["pointerup", "pointercancel"])
    stage.addEventListener(end, (e) => {
      if (!anchor) return;
      e.stopPropagation();
      if (end === "pointerup") selectTo(cellOf(e));
      anchor = null;
    }, true);

  return { frame, cellChanged, rows: () => [...texts] };
};

// The keys that are the page's and the browser's, not the program's: what
// is typed outside the screen, Ctrl-O for the file chooser, the browser's
// find, and copying a selection. `hooks`: canvas, openFile().
quox2page.pageKeys = function (hooks) {
  const layer = document.getElementById("text");
  return function pageKey(e) {
    const ctrl = e.ctrlKey && !e.altKey && !e.metaKey;
    const letter = e.key.length === 1 ? e.key.toLowerCase() : "";
    if (ctrl && letter === "o" && !e.shiftKey) {
      e.preventDefault();
      hooks.openFile();
      return true;
    }
    if (e.target !== hooks.canvas && !layer.contains(e.target)) return true;
    if (ctrl && letter === "f") return true;
    const selected = String(window.getSelection()).length > 0;
    return selected && ctrl && (letter === "c" || e.key === "Insert");
  };
};
