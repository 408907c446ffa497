// SPDX-License-Identifier: GPL-2.0-or-later
// The page around the program: the canvas and its font, keys and mouse
// turned into PC key codes and screen cells, the data file dropped or
// chosen, and window.quox2, what the tests read the screen through.
// The program (createQuox2, from platform/browser/browser_port.cpp and the
// routines) calls Module.quox2Page for everything it needs of the page.
"use strict";
(function () {
  const COLS = 80, ROWS = 25;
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
  const painter = quox2ScreenPainter(canvas, fontBits, VGA, COLS, ROWS);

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
  const layout = quox2Layout(painter, paintAll);
  layout.fit();

  // The text of the screen (screen_text.js), for screen readers, find and
  // the selection.
  const chars = QUOX2_CP437.map((u) => (u ? String.fromCodePoint(u) : " "));
  const screenText = quox2ScreenText({
    chars, canvas, contents: QUOX2_CONTENTS,
    shows: () => told,
    finished: () => finished,
    lastKey: () => (lastAction[0] === EVENT_KEY ? lastAction[1] : 0),
  });
  const pageKey = quox2PageKeys({ canvas, openFile: () => fileInput.click() });
  document.getElementById("choose").addEventListener("click", () => fileInput.click());

  // --- input: a queue the program drains, and the one wait it sleeps in -----
  const EVENT_KEY = 1, EVENT_PRESS = 2, EVENT_RELEASE = 3, EVENT_MOVE = 4, EVENT_WHEEL = 5;
  const KEY_ESC = 0x011b, KEY_ENTER = 0x1c0d, KEY_UP = 0x4800, KEY_DOWN = 0x5000;
  // Keys typed before the screen is up wait here, as in a terminal's input
  // buffer; the mouse has no meaning until then.
  const MAX_EARLY_KEYS = 64;
  const events = [];
  let lastAction = [0];  // the latest key or button press queued
  let wake = null;  // resolves the program's wait
  let wakeByInput = true;  // whether an input event resolves it
  let waitTimer = 0;
  let idle = false;  // waiting for input with no time limit
  const stats = { frames: 0, firstFrame: 0, menuAt: 0, menuDrawnAt: 0, lastInput: 0, lastFrame: 0,
    events: 0, runs: 0 };
  const lastKeys = [];  // the latest key codes queued, for the tests

  // What the program may take now: everything while the screen is up,
  // nothing before, nor before the browser's storage said which issue to
  // read (no article can open before then).
  let issueKnown = false;
  const deliverable = () => events.length > 0 && page.fullScreen && issueKnown;

  function push(ev) {
    if (!program && !starting) return;
    if (!page.fullScreen) {
      if (ev[0] !== EVENT_KEY || events.length >= MAX_EARLY_KEYS) return;
    }
    events.push(ev);
    if (ev[0] === EVENT_KEY || ev[0] === EVENT_PRESS) lastAction = ev;
    stats.events++;
    stats.lastInput = performance.now();
    if (wake && wakeByInput && deliverable()) wake();
  }
  function pushKey(code) {
    lastKeys.push(code);
    if (lastKeys.length > 16) lastKeys.shift();
    push([EVENT_KEY, code, 0, 0]);
  }

  // --- keys: the PC key codes of platform/console/key_table.h --------------
  const byteOf = new Map(QUOX2_CP437.map((u, b) => [u, b]));
  // The scan code of a US keyboard's character, for an event with no code.
  const scanOfChar = new Map();
  for (const row of Object.values(QUOX2_KEYS))
    for (const code of [row[0], row[1]])
      if ((code & 0xff) >= 0x20 && !scanOfChar.has(code & 0xff)) scanOfChar.set(code & 0xff, code >> 8);

  // The browser's own shortcuts: reload, a new tab or window, closing,
  // the address bar, the next tab, full screen, the developer tools, zoom.
  const BROWSER_KEYS = new Set(["F5", "F6", "F11", "F12"]);
  const BROWSER_CTRL_KEYS = new Set(["r", "w", "t", "n", "l", "Tab", "+", "=", "-", "0"]);
  function browserShortcut(e) {
    if (e.metaKey || BROWSER_KEYS.has(e.key)) return true;
    return e.ctrlKey && !e.altKey && BROWSER_CTRL_KEYS.has(e.key.length === 1 ? e.key.toLowerCase() : e.key);
  }

  // The PC key code of a key press, or 0 when it has none.
  function keyCode(e) {
    if (e.isComposing || e.key === "Dead" || e.key === "Process" || e.key === "Unidentified") return 0;
    const row = QUOX2_KEYS[e.code] || QUOX2_KEYS[e.key];
    const altGraph = e.getModifierState && e.getModifierState("AltGraph");
    // A character: the layout's, on the key's scan code.
    if ([...e.key].length === 1 && (altGraph || (!e.ctrlKey && !e.altKey))) {
      const b = byteOf.get(e.key.codePointAt(0));
      if (b === undefined || b < 0x20) return 0;
      const scan = row ? row[0] >> 8 : scanOfChar.get(b) || 0;
      return (scan << 8) | b;
    }
    if (!row || (e.ctrlKey && e.altKey)) return 0;
    return row[e.ctrlKey ? 2 : e.altKey ? 3 : e.shiftKey ? 1 : 0];
  }

  window.addEventListener("keydown", (e) => {
    if (pageKey(e)) return;
    // After the end, a new press of Enter starts again; the key that ended
    // the run was taken while it ran, so it never gets here.
    if (finished) {
      if (e.key === "Enter" && !e.repeat && !e.ctrlKey && !e.altKey && !e.metaKey) {
        e.preventDefault();
        start();
      }
      return;
    }
    if (!program && !starting) return;
    if (browserShortcut(e)) return;
    const code = keyCode(e);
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

  // Touch (touch.js): the on-screen keys, a finger as the left button.
  quox2Touch({
    canvas, pushKey, cellAt,
    press: (cell) => push([EVENT_PRESS, 0, ...cell]),
    release: (cell) => push([EVENT_RELEASE, 0, ...cell]),
    move: (cell) => push([EVENT_MOVE, cell[0], cell[1], 0]),
    highlightedRow: () => (page.fullScreen && !finished && told.screen === "menu" ? told.place : 0),
  });

  // --- the address: #N while article N is open --------------------------------
  const articleOf = (hash) => {
    const m = /^#([1-9][0-9]?)$/.exec(hash);
    const n = m ? Number(m[1]) : 0;
    return n >= 1 && n <= QUOX2_CONTENTS.length ? n : 0;
  };
  // What the program says it shows (console_shows): the screen ("menu",
  // "article", "exit", "mode", "closing"), the menu's highlighted entry or
  // the article open (from 1), and the highlight's row or the article's
  // bottom line.
  const NOTHING_TOLD = { screen: "", number: 0, place: 0 };
  let told = NOTHING_TOLD;
  let reading = 0;       // the article open, 0 in the menu
  let highlighted = 0;   // the menu's highlighted entry as last told, 1-based
  let going = 0;         // the article the address asked for, still to open

  const menuAddress = () => location.pathname + location.search;
  // At every frame, the address follows what the program said it shows.
  function followReading() {
    if (told.screen === "menu") highlighted = told.number;
    const now = program && page.fullScreen && told.screen === "article" ? told.number : 0;
    if (now === reading) return;
    reading = now;
    try {
      if (reading) {
        if (articleOf(location.hash) === reading) history.replaceState({ ...history.state, article: reading }, "");
        else history.pushState({ article: reading, pushed: true }, "", "#" + reading);
      } else if (articleOf(location.hash)) {
        // Closed by the reader: the entry that opened it goes, as with Back.
        if (history.state && history.state.pushed) history.back();
        else history.replaceState(null, "", menuAddress());
      }
    } catch (err) { /* an address the browser will not change */ }
    if (going === reading) going = 0;
  }
  // Keys that bring the menu's highlight from where it is to article n and
  // open it.
  function keysToOpen(n) {
    const from = highlighted || 1;
    const keys = [];
    for (let i = from; i < n; i++) keys.push(KEY_DOWN);
    for (let i = from; i > n; i--) keys.push(KEY_UP);
    keys.push(KEY_ENTER);
    return keys;
  }
  window.addEventListener("popstate", () => {
    if (!program) return;
    const want = articleOf(location.hash);
    if (want === reading) return;
    if (reading) pushKey(KEY_ESC);  // Back: closed as Esc closes it
    if (want) {
      going = want;
      for (const code of keysToOpen(want)) pushKey(code);
    }
  });

  // --- another issue: a file dropped or chosen, kept in the browser ----------
  // The page reads files into memory, and the program's addresses are 32
  // bits: this is the most it takes.
  const MAX_ISSUE_BYTES = 2 ** 31 - 1;
  const SEPARATOR = 0xed, CTRL_Z = 0x1a;
  let issue = null;      // {name, bytes} read in place of the bundled QUOX02.DAT
  let bundled = null;    // the bundled QUOX02.DAT, as the first run had it
  const issueName = document.getElementById("issue");
  const bundledButton = document.getElementById("bundled");

  // An issue has at least one line that starts with the article separator
  // before its end (the first Ctrl-Z).
  function hasSeparator(bytes) {
    for (let i = 0; i < bytes.length && bytes[i] !== CTRL_Z; i++)
      if (bytes[i] === SEPARATOR && (i === 0 || bytes[i - 1] === 0x0a)) return true;
    return false;
  }
  const sizeText = (n) => n >= 1 << 20 ? (n / (1 << 20)).toFixed(1) + " MB" : n + " bytes";
  function showIssue() {
    issueName.textContent = issue ? "reading " + issue.name : "";
    bundledButton.style.display = issue ? "inline" : "none";
    document.title = "quoxmerindal magazine #2" + (issue ? " - " + issue.name : "");
  }
  function putIssue() {
    if (!program) return;
    try {
      program.FS.writeFile("/QUOX02.DAT", issue ? issue.bytes : bundled);
    } catch (err) {
      note.textContent = "the issue could not be given to the program: " + err;
    }
  }
  async function useFile(file) {
    const name = String(file.name || "the file");
    try {
      if (file.size > MAX_ISSUE_BYTES)
        throw new Error(`${sizeText(file.size)}; the page reads at most ${sizeText(MAX_ISSUE_BYTES)}`);
      const bytes = new Uint8Array(await file.arrayBuffer());
      if (!hasSeparator(bytes)) {
        note.textContent = `${name} is not an issue: no line starts an article (${sizeText(bytes.length)}).` +
          ` Still reading ${issue ? issue.name : "the bundled issue"}.`;
        return;
      }
      issue = { name, bytes };
      note.textContent = "";
      putIssue();
      showIssue();
      keepIssue(issue);
    } catch (err) {
      note.textContent = `${name} could not be read: ${err && err.name !== "Error" ? err.name + ": " : ""}` +
        `${err && err.message}. Still reading ${issue ? issue.name : "the bundled issue"}.`;
    }
  }
  bundledButton.addEventListener("click", () => {
    issue = null;
    note.textContent = "";
    putIssue();
    showIssue();
    keepIssue(null);
    canvas.focus();
  });

  // The chosen issue in IndexedDB, so that a reload reads it again.
  function storage() {
    return new Promise((resolve, reject) => {
      const open = indexedDB.open("quox2", 1);
      open.onupgradeneeded = () => open.result.createObjectStore("issue");
      open.onsuccess = () => resolve(open.result);
      open.onerror = () => reject(open.error);
    });
  }
  async function keepIssue(kept) {
    try {
      const db = await storage();
      await new Promise((resolve, reject) => {
        const t = db.transaction("issue", "readwrite");
        if (kept) t.objectStore("issue").put({ name: kept.name, bytes: kept.bytes }, "chosen");
        else t.objectStore("issue").delete("chosen");
        t.oncomplete = resolve;
        t.onerror = t.onabort = () => reject(t.error);
      });
      db.close();
    } catch (err) {
      note.textContent = "the browser could not keep the issue for the next visit: " + (err && err.name);
    }
  }
  async function keptIssue() {
    try {
      const db = await storage();
      const kept = await new Promise((resolve, reject) => {
        const get = db.transaction("issue").objectStore("issue").get("chosen");
        get.onsuccess = () => resolve(get.result);
        get.onerror = () => reject(get.error);
      });
      db.close();
      if (kept && kept.bytes instanceof Uint8Array && !issue) {
        issue = { name: String(kept.name), bytes: kept.bytes };
        putIssue();
      }
    } catch (err) { /* no storage in this browser: the bundled issue */ }
    showIssue();
  }

  document.addEventListener("dragover", (e) => {
    e.preventDefault();
    document.body.classList.add("dropping");
  });
  document.addEventListener("dragleave", () => document.body.classList.remove("dropping"));
  document.addEventListener("drop", (e) => {
    e.preventDefault();
    document.body.classList.remove("dropping");
    if (e.dataTransfer && e.dataTransfer.files.length) useFile(e.dataTransfer.files[0]);
  });
  fileInput.addEventListener("change", () => {
    if (fileInput.files.length) useFile(fileInput.files[0]);
    fileInput.value = "";
  });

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
      followReading();
    },
    nextEvent: () => (page.fullScreen && issueKnown ? events.shift() : undefined),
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
      if (wake && wakeByInput && deliverable()) wake();
    },
    exited(code) {
      program = null;
      finished = true;
      idle = false;
      reading = 0;
      clearTimeout(waitTimer);
      wake = null;
      again.style.display = "inline";
    },
    fullScreen: false,
  };

  // The command line, as the address gives it: quox2.html?/ansi. Words
  // part at blanks; an escape that is no escape stands for itself.
  function args() {
    const raw = location.search.replace(/^\?/, "");
    const bytes = [];
    const utf8 = new TextEncoder();
    for (let i = 0; i < raw.length; i++) {
      if (raw[i] === "%" && /^[0-9a-fA-F]{2}$/.test(raw.substr(i + 1, 2))) {
        bytes.push(parseInt(raw.substr(i + 1, 2), 16));
        i += 2;
      } else {
        bytes.push(...utf8.encode(raw[i]));
      }
    }
    return new TextDecoder().decode(Uint8Array.from(bytes)).split(/[ \t]+/).filter(Boolean);
  }

  // The program is compiled once; each run is a fresh instance of it, and
  // nothing of the page holds on to a run that ended.
  const compiled = (() => {
    const text = atob(QUOX2_WASM), wasm = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) wasm[i] = text.charCodeAt(i);
    return WebAssembly.compile(wasm);
  })();

  // The program's own main, as a shell starts it: its name and the words
  // of the command line. Its waits yield to the page, so it ends later.
  function runMain(module, words) {
    const argv = ["quox2", ...words];
    const pointers = module._malloc(4 * (argv.length + 1));
    argv.forEach((word, i) => {
      const size = module.lengthBytesUTF8(word) + 1;
      const text = module._malloc(size);
      module.stringToUTF8(word, text, size);
      module.setValue(pointers + 4 * i, text, "i32");
    });
    module.setValue(pointers + 4 * argv.length, 0, "i32");
    return module.ccall("main", "number", ["number", "number"], [argv.length, pointers], { async: true });
  }

  let program = null, started = false, finished = false, starting = null;
  function start() {
    if (started && !finished) return;
    started = true;
    finished = false;
    stats.runs++;
    Object.assign(stats, { frames: 0, firstFrame: 0, menuAt: 0, menuDrawnAt: 0 });
    again.style.display = "none";
    events.length = 0;
    held = 0;
    wheelPixels = 0;
    reading = highlighted = 0;
    told = NOTHING_TOLD;
    page.fullScreen = false;
    for (let i = 0; i < COLS * ROWS; i++) {
      shown[2 * i] = 0;
      shown[2 * i + 1] = 0x07;
    }
    cursor = { col: 1, row: 1, visible: false };
    for (let i = 0; i < COLS * ROWS; i++) paint(i);
    // An address #N opens article N once the menu is up, as choosing it would.
    going = articleOf(location.hash);
    if (going) for (const code of keysToOpen(going)) pushKeyEarly(code);
    const module = {
      quox2Page: page,
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      noInitialRun: true,
      instantiateWasm(imports, receive) {
        compiled.then((wasm) => WebAssembly.instantiate(wasm, imports).then((instance) => receive(instance, wasm)))
          .catch(failed);
        return {};
      },
      onRuntimeInitialized() {
        if (!bundled) bundled = module.FS.readFile("/QUOX02.DAT");
        program = module;
        if (issue) putIssue();
        runMain(module, args()).then((code) => {
          if (program === module) page.exited(code);
        }, failed);
      },
    };
    program = null;
    starting = createQuox2(module).then(() => { starting = null; }, failed);
    canvas.focus();
  }
  function pushKeyEarly(code) {
    events.push([EVENT_KEY, code, 0, 0]);
  }
  function failed(err) {
    note.textContent = "the program could not start: " + err;
    page.exited(1);
  }
  again.addEventListener("click", start);

  // --- the hook the tests read the screen through ----------------------------
  window.quox2 = {
    // The 25 rows as shown, code page 437 as Unicode.
    rows() {
      const rows = [];
      for (let r = 0; r < ROWS; r++) {
        let text = "";
        for (let c = 0; c < COLS; c++) text += String.fromCodePoint(QUOX2_CP437[shown[2 * (r * COLS + c)]]);
        rows.push(text);
      }
      return rows;
    },
    // One cell, 1-based: its character and its PC colours.
    cell(col, row) {
      const i = (row - 1) * COLS + col - 1;
      const attr = shown[2 * i + 1];
      return { ch: String.fromCodePoint(QUOX2_CP437[shown[2 * i]]), fg: attr & 15, bg: (attr >> 4) & 7 };
    },
    // Every cell as [byte, attribute] pairs, row by row.
    bytes: () => Array.from(shown),
    // The program sleeps until the next input, with nothing left to do.
    idle: () => (idle && events.length === 0) || finished,
    finished: () => finished,
    fullScreen: () => page.fullScreen,
    cursor: () => ({ ...cursor }),
    // The article open (1-based), 0 in the menu.
    reading: () => reading,
    // The latest PC key codes the page queued, oldest first.
    keys: () => [...lastKeys],
    // The name and length of the file read in place of the bundled issue, or null.
    issueLength: () => (issue ? issue.bytes.length : null),
    issueName: () => (issue ? issue.name : null),
    stats: () => ({ ...stats }),
    start,
  };

  // The program starts at once; its input waits for the kept issue, unless
  // the browser's storage does not answer.
  Promise.race([keptIssue(), new Promise((resolve) => setTimeout(resolve, 2000))]).then(() => {
    issueKnown = true;
    if (wake && wakeByInput && deliverable()) wake();
  });
  start();
})();
