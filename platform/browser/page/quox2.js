// SPDX-License-Identifier: GPL-2.0-or-later
"use strict";
// The page around the program, put together from its parts (quox2page.*,
// the page's other scripts, joined before this one): the canvas and what it
// shows, what the program calls (Module.quox2Page), a run started and
// ended, and window.quox2, what the tests read the screen through. The
// page's walk runs one way: input in; frames and what the program says it
// shows out.
(function () {
  const { COLS, ROWS } = quox2page;
  // The 16 VGA text colours, in PC order.
  const VGA = ["#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500",
               "#aaaaaa", "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff",
               "#ffff55", "#ffffff"];

  const canvas = document.getElementById("screen");
  const note = document.getElementById("note");
  const again = document.getElementById("again");
  const fileInput = document.getElementById("file");

  // --- the screen: the font at the device's pixels (layout.js) ---------------
  const fontBits = Uint8Array.from(atob(QUOX2_FONT), (c) => c.charCodeAt(0));
  const painter = quox2page.screenPainter(canvas, fontBits, VGA, COLS, ROWS);

  // What the canvas shows: character and attribute of every cell.
  const shown = new Uint8Array(COLS * ROWS * 2);
  for (let i = 0; i < COLS * ROWS; i++) shown[2 * i + 1] = 0x07;
  let cursor = { col: 1, row: 1, visible: false };

  function paint(index) {
    const withCursor = cursor.visible && index === (cursor.row - 1) * COLS + cursor.col - 1;
    painter.paint(index, shown[2 * index], shown[2 * index + 1], withCursor);
  }
  function paintAll() {
    for (let i = 0; i < COLS * ROWS; i++) paint(i);
  }
  const layout = quox2page.layout(painter, paintAll);
  layout.fit();

  // What the program says it shows (console_shows): the screen ("menu",
  // "article", "exit", "mode", "closing"), the menu's highlighted entry or
  // the article open (from 1), and the highlight's row or the article's
  // bottom line.
  const NOTHING_TOLD = { screen: "", number: 0, place: 0 };
  let told = NOTHING_TOLD;

  let program = null, started = false, finished = false, starting = null;
  let issueKnown = false;  // the browser's storage said which issue to read
  const stats = { frames: 0, firstFrame: 0, menuAt: 0, menuDrawnAt: 0, lastInput: 0, lastFrame: 0,
    events: 0, runs: 0 };
  const keys = quox2page.keyCodes(QUOX2_KEYS, QUOX2_CP437);

  // --- the parts ------------------------------------------------------------------
  // The text of the screen (screen_text.js), for screen readers, find and
  // the selection.
  const chars = QUOX2_CP437.map((u) => (u ? String.fromCodePoint(u) : " "));
  const screenText = quox2page.screenText({
    chars, canvas, contents: QUOX2_CONTENTS, KEY: keys.KEY,
    shows: () => told,
    finished: () => finished,
    lastKey: () => input.lastKey(),
  });
  const pageKey = quox2page.pageKeys({ canvas, openFile: () => fileInput.click() });
  document.getElementById("choose").addEventListener("click", () => fileInput.click());

  const input = quox2page.input({
    canvas, keys, pageKey, stats,
    running: () => !!(program || starting),
    fullScreen: () => page.fullScreen,
    issueKnown: () => issueKnown,
    finished: () => finished,
    restart: () => start(true),
  });
  const { EVENT_PRESS, EVENT_RELEASE, EVENT_MOVE } = quox2page;
  // Touch (touch.js): the on-screen keys, a finger as the left button.
  quox2page.touch({
    canvas, KEY: keys.KEY, pushKey: input.pushKey, cellAt: input.cellAt,
    press: (cell) => input.push([EVENT_PRESS, 0, ...cell]),
    release: (cell) => input.push([EVENT_RELEASE, 0, ...cell]),
    move: (cell) => input.push([EVENT_MOVE, cell[0], cell[1], 0]),
    highlightedRow: () => (page.fullScreen && !finished && told.screen === "menu" ? told.place : 0),
  });
  const address = quox2page.address({
    entries: QUOX2_CONTENTS.length, KEY: keys.KEY, pushKey: input.pushKey,
    running: () => !!program,
    fullScreen: () => page.fullScreen,
  });
  const issue = quox2page.issue({ program: () => program, note, fileInput, canvas, cp437: QUOX2_CP437 });
  const runs = quox2page.program(QUOX2_WASM);

  // --- what the program calls -------------------------------------------------
  let audio = null;
  const page = {
    now: () => performance.now(),
    drawCell(index, ch, attr) {
      shown[2 * index] = ch;
      shown[2 * index + 1] = attr;
      paint(index);
      screenText.cellChanged(index);
    },
    drawCursor(col, row, visible) {
      const old = (cursor.row - 1) * COLS + cursor.col - 1;
      cursor = { col, row, visible: !!visible };
      paint(old);
      if (col >= 1 && col <= COLS && row >= 1 && row <= ROWS) paint((row - 1) * COLS + col - 1);
    },
    frameDone() {
      if (!stats.frames) stats.firstFrame = performance.now();
      if (page.fullScreen && !stats.menuDrawnAt) stats.menuDrawnAt = performance.now();
      stats.frames++;
      screenText.frame(shown);
      stats.lastFrame = performance.now();
      address.follow(told);
    },
    nextEvent: input.nextEvent,
    wait: input.wait,
    bell() {
      try {
        audio = audio || new AudioContext();
        const tone = audio.createOscillator(), gain = audio.createGain();
        tone.frequency.value = 880;
        gain.gain.value = 0.05;
        tone.connect(gain).connect(audio.destination);
        tone.start();
        tone.stop(audio.currentTime + 0.1);
      } catch (err) { /* no sound */ }
    },
    note(line) {
      note.textContent = line;
    },
    shows(screen, number, place) {
      told = { screen, number, place };
    },
    phase(full) {
      page.fullScreen = !!full;
      if (full) stats.menuAt = performance.now();
      input.wakeIfDeliverable();
    },
    exited(code) {
      program = null;
      finished = true;
      input.stop();
      address.ended();
      again.style.display = "inline";
    },
    fullScreen: false,
  };

  // --- a run ------------------------------------------------------------------------
  // In another site's frame the keys stay the host's until the reader clicks
  // or tabs into the screen; a cross-origin top may refuse to be read.
  const topLevel = (() => {
    try {
      return window.top === window;
    } catch (err) {
      return false;
    }
  })();
  // `byReader`: a run the reader asked for (the button, a key), which takes
  // the keys even in a frame.
  function start(byReader) {
    if (started && !finished) return;
    started = true;
    finished = false;
    stats.runs++;
    Object.assign(stats, { frames: 0, firstFrame: 0, menuAt: 0, menuDrawnAt: 0 });
    again.style.display = "none";
    input.reset();
    told = NOTHING_TOLD;
    page.fullScreen = false;
    for (let i = 0; i < COLS * ROWS; i++) {
      shown[2 * i] = 0;
      shown[2 * i + 1] = 0x07;
    }
    cursor = { col: 1, row: 1, visible: false };
    for (let i = 0; i < COLS * ROWS; i++) paint(i);
    address.begin(input.pushEarly);
    program = null;
    starting = runs.create({
      page,
      // Before main: the issue, bundled or chosen, given to the program.
      ready(module) {
        program = module;
        issue.putIssue();
      },
      words: address.words,
      ended(module, code) {
        if (program === module) page.exited(code);
      },
      failed,
    }).then(() => { starting = null; }, failed);
    if (topLevel || byReader === true) canvas.focus();
  }
  // A browser that cannot run the program (no WebAssembly, say) still has
  // the issue to read: its text comes back into view.
  function failed(err) {
    note.textContent = "the program could not start: " + (err && err.message ? err.message : err);
    document.getElementById("articles").style.display = "block";
    page.exited(1);
  }
  again.addEventListener("click", () => start(true));

  // --- the hook the tests read the screen through ----------------------------
  const cells = quox2page.cellReader(shown, QUOX2_CP437);
  window.quox2 = {
    // The 25 rows as shown, code page 437 as Unicode.
    rows: cells.rows,
    // One cell, 1-based: its character and its PC colours.
    cell: cells.cell,
    // Every cell as [byte, attribute] pairs, row by row.
    bytes: cells.bytes,
    // The program sleeps until the next input, with nothing left to do.
    idle: () => input.idle() || finished,
    finished: () => finished,
    fullScreen: () => page.fullScreen,
    cursor: () => ({ ...cursor }),
    // The article open (1-based), 0 in the menu.
    reading: address.reading,
    // The latest PC key codes the page queued, oldest first.
    keys: input.keys,
    // The name and length of the file read in place of the bundled issue, or null.
    issueLength: () => (issue.chosen() ? issue.chosen().bytes.length : null),
    issueName: () => (issue.chosen() ? issue.chosen().name : null),
    // The program's /QUOX02.DAT, one character a byte, or null with no run.
    issueBytes: () => {
      if (!program) return null;
      const bytes = program.FS.readFile("/QUOX02.DAT");
      let text = "";
      for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode(...bytes.subarray(i, i + 8192));
      return text;
    },
    stats: () => ({ ...stats }),
    start,
  };

  // The program starts at once; its input waits for the kept issue, unless
  // the browser's storage does not answer.
  Promise.race([issue.kept(), new Promise((resolve) => setTimeout(resolve, 2000))]).then(() => {
    issueKnown = true;
    input.wakeIfDeliverable();
  });
  start();
})();
