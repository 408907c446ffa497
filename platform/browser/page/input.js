// SPDX-License-Identifier: GPL-2.0-or-later
"use strict";
// The page's input: keys and the mouse turned into PC key codes and screen
// cells, queued for the program, and the one wait the program sleeps in,
// which the next input it may take ends. Events are [kind, values...], the
// kinds as platform/browser/browser_port.cpp takes them.
var quox2page = quox2page || {};

quox2page.EVENT_KEY = 1;
quox2page.EVENT_PRESS = 2;
quox2page.EVENT_RELEASE = 3;
quox2page.EVENT_MOVE = 4;
quox2page.EVENT_WHEEL = 5;

// `hooks`: canvas, keys (quox2page.keyCodes), pageKey(e) (the page's and
// the browser's own keys), running() (a program runs or starts),
// fullScreen(), issueKnown(), finished(), restart(), stats.
quox2page.input = function (hooks) {
  const { EVENT_KEY, EVENT_PRESS, EVENT_RELEASE, EVENT_MOVE, EVENT_WHEEL, COLS, ROWS } = quox2page;
  const canvas = hooks.canvas, stats = hooks.stats;
  // Keys typed before the screen is up wait here, as in a terminal's input
  // buffer; the mouse has no meaning until then.
  const MAX_EARLY_KEYS = 64;
  const events = [];
  let lastAction = [0];  // the latest key or button press queued
  let wake = null;  // resolves the program's wait
  let wakeByInput = true;  // whether an input event resolves it
  let waitTimer = 0;
  let idle = false;  // waiting for input with no time limit
  const lastKeys = [];  // the latest key codes queued, for the tests

  // What the program may take now: everything while the screen is up,
  // nothing before, nor before the browser's storage said which issue to
  // read (no article can open before then).
  const deliverable = () => events.length > 0 && hooks.fullScreen() && hooks.issueKnown();
  const wakeIfDeliverable = () => {
    if (wake && wakeByInput && deliverable()) wake();
  };

  function push(ev) {
    if (!hooks.running()) return;
    if (!hooks.fullScreen()) {
      if (ev[0] !== EVENT_KEY || events.length >= MAX_EARLY_KEYS) return;
    }
    events.push(ev);
    if (ev[0] === EVENT_KEY || ev[0] === EVENT_PRESS) lastAction = ev;
    stats.events++;
    stats.lastInput = performance.now();
    wakeIfDeliverable();
  }
  function pushKey(code) {
    lastKeys.push(code);
    if (lastKeys.length > 16) lastKeys.shift();
    push([EVENT_KEY, code, 0, 0]);
  }

  window.addEventListener("keydown", (e) => {
    if (hooks.pageKey(e)) return;
    // After the end, a new press of Enter starts again; the key that ended
    // the run was taken while it ran, so it never gets here.
    if (hooks.finished()) {
      if (e.key === "Enter" && !e.repeat && !e.ctrlKey && !e.altKey && !e.metaKey) {
        e.preventDefault();
        hooks.restart();
      }
      return;
    }
    if (!hooks.running()) return;
    if (hooks.keys.browserShortcut(e)) return;
    const code = hooks.keys.keyCode(e);
    if (!code) return;
    e.preventDefault();
    pushKey(code);
  });

  // --- the mouse: the buttons as the pointer has them, captured ------------
  function cellAt(e) {
    const r = canvas.getBoundingClientRect();
    const col = Math.floor(((e.clientX - r.left) / r.width) * COLS) + 1;
    const row = Math.floor(((e.clientY - r.top) / r.height) * ROWS) + 1;
    return [Math.min(COLS, Math.max(1, col)), Math.min(ROWS, Math.max(1, row))];
  }
  // DOM `buttons` and the driver's button word share their bits: 1 left,
  // 2 right, 4 middle.
  let held = 0, lastCell = "", heldCell = [1, 1];
  function buttonsNow(e, buttons) {
    const cell = cellAt(e);
    heldCell = cell;
    for (let bit = 0; bit < 3; bit++) {
      const mask = 1 << bit;
      if ((buttons & mask) && !(held & mask)) push([EVENT_PRESS, bit, ...cell]);
      if (!(buttons & mask) && (held & mask)) push([EVENT_RELEASE, bit, ...cell]);
    }
    held = buttons & 7;
  }
  // A window that loses the focus or the pointer lets every button go.
  function letGo() {
    for (let bit = 0; bit < 3; bit++) if (held & (1 << bit)) push([EVENT_RELEASE, bit, ...heldCell]);
    held = 0;
  }
  canvas.addEventListener("pointerdown", (e) => {
    e.preventDefault();
    canvas.focus();
    try {
      canvas.setPointerCapture(e.pointerId);
    } catch (err) { /* a pointer already gone */ }
    buttonsNow(e, e.buttons);
  });
  canvas.addEventListener("pointerup", (e) => buttonsNow(e, e.buttons));
  canvas.addEventListener("pointercancel", letGo);
  canvas.addEventListener("lostpointercapture", letGo);
  window.addEventListener("blur", letGo);
  canvas.addEventListener("pointermove", (e) => {
    // Another button pressed, or one let go, while one is held; a button
    // let go by the page stays up until it is pressed again.
    if (held && e.buttons !== held) buttonsNow(e, e.buttons);
    const cell = cellAt(e);
    if (cell.join() === lastCell) return;  // the driver counts cells
    lastCell = cell.join();
    if (held) heldCell = cell;
    push([EVENT_MOVE, cell[0], cell[1], 0]);
  });
  canvas.addEventListener("contextmenu", (e) => e.preventDefault());

  // The wheel by distance: a notch is one click of a wheel, about 100 pixels
  // or 3 lines, so a trackpad's many small steps go as far as the wheel.
  const NOTCH_PIXELS = 100, LINE_PIXELS = 100 / 3, PAGE_PIXELS = 3 * NOTCH_PIXELS;
  let wheelPixels = 0;
  canvas.addEventListener("wheel", (e) => {
    e.preventDefault();
    const scale = e.deltaMode === 1 ? LINE_PIXELS : e.deltaMode === 2 ? PAGE_PIXELS : 1;
    const delta = e.deltaY * scale;
    if (!delta) return;
    if (Math.sign(delta) !== Math.sign(wheelPixels)) wheelPixels = 0;  // a turn back starts afresh
    wheelPixels += delta;
    while (Math.abs(wheelPixels) >= NOTCH_PIXELS - 0.5) {
      push([EVENT_WHEEL, wheelPixels < 0 ? 1 : 0, 0, 0]);
      wheelPixels -= Math.sign(wheelPixels) * NOTCH_PIXELS;
    }
  }, { passive: false });

  return {
    push, pushKey, cellAt, wakeIfDeliverable,
    // A key queued at the start of a run, before the program can take one.
    pushEarly: (code) => events.push([EVENT_KEY, code, 0, 0]),
    nextEvent: () => (hooks.fullScreen() && hooks.issueKnown() ? events.shift() : undefined),
    // Input wakes the wait only when the program takes it: before the
    // screen is up, keys wait in the queue and the banner keeps its pause.
    wait(timeout, byInput) {
      return new Promise((resolve) => {
        if (byInput && deliverable()) return resolve();
        wakeByInput = byInput;
        idle = timeout < 0;
        wake = () => {
          wake = null;
          idle = false;
          clearTimeout(waitTimer);
          resolve();
        };
        if (timeout >= 0) waitTimer = setTimeout(wake, timeout);
      });
    },
    // The run ended: no wait is left to end.
    stop() {
      idle = false;
      clearTimeout(waitTimer);
      wake = null;
    },
    // A new run: nothing queued, no button held.
    reset() {
      events.length = 0;
      held = 0;
      wheelPixels = 0;
    },
    idle: () => idle && events.length === 0,
    lastKey: () => (lastAction[0] === EVENT_KEY ? lastAction[1] : 0),
    keys: () => [...lastKeys],
  };
};
