// SPDX-License-Identifier: GPL-2.0-or-later
"use strict";
// Touch does what keys do: the on-screen keys, one finger as the mouse, a
// swipe as Up and Down, a tap on the highlighted entry as Enter.
//
// `hooks` are the page's: KEY (the PC key codes, key_codes.js),
// pushKey(code), press(cell), release(cell), move(cell), cellAt(event),
// highlightedRow() (the menu's highlighted row, 0 outside the menu), canvas.
var quox2page = quox2page || {};

quox2page.touch = function (hooks) {
  const KEY = hooks.KEY;
  // The keys as the PC keyboard gives them; y and n in lower case, as the
  // exit box takes them.
  const KEYS = [
    ["Up", KEY.UP], ["Down", KEY.DOWN], ["Page Up", KEY.PGUP], ["Page Down", KEY.PGDN],
    ["Enter", KEY.ENTER], ["Tab", KEY.TAB], ["Esc", KEY.ESC], ["y", KEY.Y], ["n", KEY.N],
    ["Alt-X", KEY.ALT_X],
  ];
  // A held key repeats as a PC key does: first after about half a second,
  // then about ten times a second.
  const REPEAT_DELAY_MS = 500, REPEAT_EVERY_MS = 100;
  const canvas = hooks.canvas;
  const keys = document.getElementById("keys");
  const toggle = document.getElementById("keys-toggle");
  const coarse = window.matchMedia ? window.matchMedia("(pointer: coarse)") : { matches: false };

  // --- the on-screen keys -------------------------------------------------------
  let repeat = 0;
  const stopRepeat = () => {
    clearTimeout(repeat);
    repeat = 0;
  };
  for (const [name, code] of KEYS) {
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = name;
    let byPointer = false;
    button.addEventListener("pointerdown", (e) => {
      if (e.button !== 0) return;
      e.preventDefault();
      canvas.focus({ preventScroll: true });  // the screen keeps the keyboard
      byPointer = true;
      stopRepeat();
      hooks.pushKey(code);
      const again = (wait) => {
        repeat = setTimeout(() => {
          hooks.pushKey(code);
          again(REPEAT_EVERY_MS);
        }, wait);
      };
      again(REPEAT_DELAY_MS);
      try {
        button.setPointerCapture(e.pointerId);
      } catch (err) { /* a pointer already gone */ }
    });
    for (const end of ["pointerup", "pointercancel", "lostpointercapture"])
      button.addEventListener(end, stopRepeat);
    // A click with no pointer press before it: the keyboard or a screen reader.
    button.addEventListener("click", () => {
      if (!byPointer) hooks.pushKey(code);
      byPointer = false;
    });
    keys.appendChild(button);
  }
  window.addEventListener("blur", stopRepeat);

  // Shown where the main pointer is coarse, behind the toggle elsewhere.
  let shown = coarse.matches;
  function showKeys() {
    keys.hidden = !shown;
    toggle.setAttribute("aria-pressed", shown ? "true" : "false");
    window.dispatchEvent(new Event("resize"));  // the screen's room changed
  }
  toggle.addEventListener("click", () => {
    shown = !shown;
    showKeys();
  });
  if (coarse.addEventListener)
    coarse.addEventListener("change", () => {
      shown = coarse.matches;
      showKeys();
    });
  keys.hidden = !shown;
  toggle.setAttribute("aria-pressed", shown ? "true" : "false");

  // --- one finger on the screen -------------------------------------------------
  // A touch is the mouse's left button at its cell, unless it travels more
  // than a row up or down first: then it is a swipe, a line or an entry a
  // row. The press waits until the touch has kept still for DECIDE_MS or
  // ends, so that a swipe never clicks the row it starts on.
  const DECIDE_MS = 120, TAP_MS = 500;
  let touch = null;
  const stage = canvas.parentElement;
  const rowHeight = () => canvas.getBoundingClientRect().height / 25;

  function pressNow() {
    if (!touch || touch.pressed || touch.swipe) return;
    clearTimeout(touch.timer);
    touch.pressed = true;
    hooks.press(touch.cell);
  }
  function endTouch(e, cancelled) {
    if (!touch) return;
    const t = touch;
    touch = null;
    clearTimeout(t.timer);
    if (t.swipe) return;
    const cell = e && !cancelled ? hooks.cellAt(e) : t.cell;
    if (cancelled) {
      if (t.pressed) hooks.release(cell);
      return;
    }
    if (!t.pressed) hooks.press(t.cell);
    hooks.release(cell);
    // A tap on the entry that was highlighted opens it, as Enter does.
    if (performance.now() - t.at < TAP_MS && t.highlighted && t.cell[1] === t.highlighted &&
        cell[1] === t.highlighted)
      hooks.pushKey(KEY.ENTER);
  }
  // In the capture phase on the screen's parent: the page's own mouse
  // handlers on the canvas never see a touch.
  stage.addEventListener("pointerdown", (e) => {
    if (e.pointerType !== "touch" || e.target !== canvas) return;
    e.stopPropagation();
    e.preventDefault();
    if (!e.isPrimary) {  // a second finger: a pinch, the browser's
      endTouch(null, true);
      return;
    }
    canvas.focus({ preventScroll: true });
    try {
      canvas.setPointerCapture(e.pointerId);
    } catch (err) { /* a pointer already gone */ }
    touch = { id: e.pointerId, y: e.clientY, cell: hooks.cellAt(e), at: performance.now(),
      highlighted: hooks.highlightedRow(), pressed: false, swipe: false, rows: 0, last: "" };
    touch.timer = setTimeout(pressNow, DECIDE_MS);
  }, true);
  stage.addEventListener("pointermove", (e) => {
    if (e.pointerType !== "touch") return;
    e.stopPropagation();
    if (!touch || e.pointerId !== touch.id) return;
    const travelled = (touch.y - e.clientY) / rowHeight();  // up is forward
    if (!touch.pressed && !touch.swipe && Math.abs(travelled) > 1) {
      clearTimeout(touch.timer);
      touch.swipe = true;
    }
    if (touch.swipe) {
      const rows = Math.trunc(travelled);
      for (; touch.rows < rows; touch.rows++) hooks.pushKey(KEY.DOWN);
      for (; touch.rows > rows; touch.rows--) hooks.pushKey(KEY.UP);
      return;
    }
    if (!touch.pressed) return;
    const cell = hooks.cellAt(e);
    if (cell.join() === touch.last) return;
    touch.last = cell.join();
    hooks.move(cell);
  }, true);
  stage.addEventListener("pointerup", (e) => {
    if (e.pointerType !== "touch") return;
    e.stopPropagation();
    if (touch && e.pointerId === touch.id) endTouch(e, false);
  }, true);
  for (const end of ["pointercancel", "lostpointercapture"])
    stage.addEventListener(end, (e) => {
      if (e.pointerType !== "touch") return;
      e.stopPropagation();
      if (touch && e.pointerId === touch.id) endTouch(e, true);
    }, true);
  window.addEventListener("blur", () => endTouch(null, true));
};
