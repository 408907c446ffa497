// The page around the program: the canvas and its font, keys and mouse
// turned into PC key codes and screen cells, the data file dropped or
// chosen, and window.quox2, what the tests read the screen through.
// The program (createQuox2, from platform/browser/browser_port.cpp and the
// routines) calls Module.quox2Page for everything it needs of the page.
"use strict";
(function () {
  const COLS = 80, ROWS = 25, CELL_W = 8, CELL_H = 16;
  // The 16 VGA text colours, in PC order.
  const VGA = ["#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500",
               "#aaaaaa", "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff",
               "#ffff55", "#ffffff"];

  const canvas = document.getElementById("screen");
  const ctx = canvas.getContext("2d", { alpha: false });
  const note = document.getElementById("note");
  const again = document.getElementById("again");
  const fileInput = document.getElementById("file");

  // --- the font: one strip of 256 glyphs for each colour ---------------------
  const fontBits = Uint8Array.from(atob(QUOX2_FONT), (c) => c.charCodeAt(0));
  const strips = VGA.map((colour) => {
    const strip = document.createElement("canvas");
    strip.width = 256 * CELL_W;
    strip.height = CELL_H;
    const s = strip.getContext("2d");
    const image = s.createImageData(strip.width, CELL_H);
    const rgb = [1, 3, 5].map((i) => parseInt(colour.substr(i, 2), 16));
    for (let g = 0; g < 256; g++)
      for (let y = 0; y < CELL_H; y++) {
        const bits = fontBits[g * CELL_H + y];
        for (let x = 0; x < CELL_W; x++) {
          if (!(bits & (0x80 >> x))) continue;
          const at = 4 * (y * strip.width + g * CELL_W + x);
          image.data[at] = rgb[0];
          image.data[at + 1] = rgb[1];
          image.data[at + 2] = rgb[2];
          image.data[at + 3] = 255;
        }
      }
    s.putImageData(image, 0, 0);
    return strip;
  });

  // What the canvas shows: character and attribute of every cell.
  const shown = new Uint8Array(COLS * ROWS * 2);
  for (let i = 0; i < COLS * ROWS; i++) shown[2 * i + 1] = 0x07;
  let cursor = { col: 1, row: 1, visible: false };

  function paint(index) {
    const ch = shown[2 * index], attr = shown[2 * index + 1];
    const x = (index % COLS) * CELL_W, y = Math.floor(index / COLS) * CELL_H;
    ctx.fillStyle = VGA[(attr >> 4) & 7];  // the blink bit is not shown
    ctx.fillRect(x, y, CELL_W, CELL_H);
    ctx.drawImage(strips[attr & 15], ch * CELL_W, 0, CELL_W, CELL_H, x, y, CELL_W, CELL_H);
    if (cursor.visible && index === (cursor.row - 1) * COLS + cursor.col - 1) {
      ctx.fillStyle = VGA[attr & 15];
      ctx.fillRect(x, y + 13, CELL_W, 2);
    }
  }
  for (let i = 0; i < COLS * ROWS; i++) paint(i);

  // Whole multiples of the font's pixels that fit the window, centred by
  // the page's layout.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const help = document.getElementById("help").offsetHeight + 16;
    const across = Math.floor((window.innerWidth * ratio) / canvas.width);
    const down = Math.floor(((window.innerHeight - help) * ratio) / canvas.height);
    const scale = Math.max(1, Math.min(across, down));
    canvas.style.width = (canvas.width * scale) / ratio + "px";
    canvas.style.height = (canvas.height * scale) / ratio + "px";
  }
  window.addEventListener("resize", fit);
  fit();

  // --- input: a queue the program drains, and the one wait it sleeps in -----
  const EVENT_KEY = 1, EVENT_PRESS = 2, EVENT_RELEASE = 3, EVENT_MOVE = 4, EVENT_WHEEL = 5;
  const events = [];
  let wake = null;  // resolves the program's wait
  let wakeByInput = true;  // whether an input event resolves it
  let waitTimer = 0;
  let idle = false;  // waiting for input with no time limit
  const stats = { frames: 0, firstFrame: 0, menuAt: 0, menuDrawnAt: 0, lastInput: 0, lastFrame: 0, events: 0 };

  function push(ev) {
    if (!program) return;
    events.push(ev);
    stats.events++;
    stats.lastInput = performance.now();
    if (wake && wakeByInput) wake();
  }

  // Scan codes by physical key, the PC keyboard's first set.
  const SCAN = {
    Escape: 0x01, Digit1: 0x02, Digit2: 0x03, Digit3: 0x04, Digit4: 0x05, Digit5: 0x06,
    Digit6: 0x07, Digit7: 0x08, Digit8: 0x09, Digit9: 0x0a, Digit0: 0x0b, Minus: 0x0c,
    Equal: 0x0d, Backspace: 0x0e, Tab: 0x0f, KeyQ: 0x10, KeyW: 0x11, KeyE: 0x12, KeyR: 0x13,
    KeyT: 0x14, KeyY: 0x15, KeyU: 0x16, KeyI: 0x17, KeyO: 0x18, KeyP: 0x19, BracketLeft: 0x1a,
    BracketRight: 0x1b, Enter: 0x1c, NumpadEnter: 0x1c, KeyA: 0x1e, KeyS: 0x1f, KeyD: 0x20,
    KeyF: 0x21, KeyG: 0x22, KeyH: 0x23, KeyJ: 0x24, KeyK: 0x25, KeyL: 0x26, Semicolon: 0x27,
    Quote: 0x28, Backquote: 0x29, Backslash: 0x2b, KeyZ: 0x2c, KeyX: 0x2d, KeyC: 0x2e,
    KeyV: 0x2f, KeyB: 0x30, KeyN: 0x31, KeyM: 0x32, Comma: 0x33, Period: 0x34, Slash: 0x35,
    NumpadMultiply: 0x37, Space: 0x39, NumpadSubtract: 0x4a, NumpadAdd: 0x4e,
  };
  // Keys with no character: the code the keyboard BIOS gives, by key name.
  const SPECIAL = {
    Escape: 0x011b, Tab: 0x0f09, Enter: 0x1c0d, Backspace: 0x0e08, ArrowUp: 0x4800,
    ArrowDown: 0x5000, ArrowLeft: 0x4b00, ArrowRight: 0x4d00, PageUp: 0x4900,
    PageDown: 0x5100, Home: 0x4700, End: 0x4f00, Insert: 0x5200, Delete: 0x5300,
  };
  const byteOf = new Map(QUOX2_CP437.map((u, b) => [u, b]));

  // The PC key code of a key press, or 0 when the page leaves it to the
  // browser: everything with Ctrl or Meta (Ctrl-W, Ctrl-+), the function
  // keys (F5), Alt with anything but a letter or a digit (Alt-Left).
  function keyCode(e) {
    if (e.ctrlKey || e.metaKey || e.isComposing) return 0;
    if (e.altKey) {
      const scan = SCAN[e.code];
      if (/^Key[A-Z]$/.test(e.code)) return scan << 8;
      if (/^Digit[0-9]$/.test(e.code)) return (0x76 + scan) << 8;  // Alt-1 0x7800 .. Alt-0 0x8100
      return 0;
    }
    if (e.key === "Tab" && e.shiftKey) return 0x0f00;
    if (SPECIAL[e.key] !== undefined) return SPECIAL[e.key];
    if ([...e.key].length === 1) {
      const b = byteOf.get(e.key.codePointAt(0));
      if (b === undefined || b < 0x20) return 0;
      return ((SCAN[e.code] || 0) << 8) | b;
    }
    return 0;
  }

  window.addEventListener("keydown", (e) => {
    if (!program) return;
    const code = keyCode(e);
    if (!code) return;
    e.preventDefault();
    push([EVENT_KEY, code, 0, 0]);
  });

  function cellAt(e) {
    const r = canvas.getBoundingClientRect();
    const col = Math.floor(((e.clientX - r.left) / r.width) * COLS) + 1;
    const row = Math.floor(((e.clientY - r.top) / r.height) * ROWS) + 1;
    return [Math.min(COLS, Math.max(1, col)), Math.min(ROWS, Math.max(1, row))];
  }
  const BUTTON_BIT = [0, 2, 1];  // DOM left, middle, right -> driver bits
  let held = 0;
  canvas.addEventListener("mousedown", (e) => {
    if (e.button > 2) return;
    e.preventDefault();
    canvas.focus();
    held |= 1 << BUTTON_BIT[e.button];
    push([EVENT_PRESS, BUTTON_BIT[e.button], ...cellAt(e)]);
  });
  window.addEventListener("mouseup", (e) => {
    if (e.button > 2 || !(held & (1 << BUTTON_BIT[e.button]))) return;
    held &= ~(1 << BUTTON_BIT[e.button]);
    push([EVENT_RELEASE, BUTTON_BIT[e.button], ...cellAt(e)]);
  });
  let lastCell = "";
  window.addEventListener("mousemove", (e) => {
    if (!held && e.target !== canvas) return;
    const cell = cellAt(e);
    if (cell.join() === lastCell) return;  // the driver counts cells
    lastCell = cell.join();
    push([EVENT_MOVE, cell[0], cell[1], 0]);
  });
  canvas.addEventListener("contextmenu", (e) => e.preventDefault());
  canvas.addEventListener("wheel", (e) => {
    e.preventDefault();
    if (e.deltaY) push([EVENT_WHEEL, e.deltaY < 0 ? 1 : 0, 0, 0]);
  }, { passive: false });

  // --- another issue: a file dropped or chosen -------------------------------
  let issue = null;  // the bytes that replace the bundled QUOX02.DAT
  function useFile(file) {
    file.arrayBuffer().then((buffer) => {
      issue = new Uint8Array(buffer);
      if (program) program.FS.writeFile("/QUOX02.DAT", issue);
      note.textContent = "";
      status("reading " + file.name);
    });
  }
  function status(text) {
    document.title = "quoxmerindal magazine #2" + (text ? " - " + text : "");
  }
  document.addEventListener("dragover", (e) => {
    e.preventDefault();
    document.body.classList.add("dropping");
  });
  document.addEventListener("dragleave", () => document.body.classList.remove("dropping"));
  document.addEventListener("drop", (e) => {
    e.preventDefault();
    document.body.classList.remove("dropping");
    if (e.dataTransfer.files.length) useFile(e.dataTransfer.files[0]);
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
      stats.lastFrame = performance.now();
    },
    nextEvent: () => events.shift(),
    // Input wakes the wait only when the program takes it: before the
    // screen is up, keys wait in the queue and the banner keeps its pause.
    wait(timeout, byInput) {
      return new Promise((resolve) => {
        if (byInput && events.length) return resolve();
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
    phase(full) {
      page.fullScreen = !!full;
      if (full) stats.menuAt = performance.now();
    },
    exited(code) {
      program = null;
      finished = true;
      idle = false;
      again.style.display = "inline";
    },
    fullScreen: false,
  };

  // The option, as the command line gives it: quox2.html?/ansi.
  function args() {
    const word = decodeURIComponent(location.search.replace(/^\?/, ""));
    return word ? [word] : [];
  }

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

  let program = null, finished = false, starting = null;
  function start() {
    finished = false;
    Object.assign(stats, { frames: 0, firstFrame: 0, menuAt: 0, menuDrawnAt: 0 });
    again.style.display = "none";
    events.length = 0;
    held = 0;
    for (let i = 0; i < COLS * ROWS; i++) {
      shown[2 * i] = 0;
      shown[2 * i + 1] = 0x07;
    }
    cursor = { col: 1, row: 1, visible: false };
    for (let i = 0; i < COLS * ROWS; i++) paint(i);
    const module = {
      quox2Page: page,
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      noInitialRun: true,
      onRuntimeInitialized() {
        if (issue) module.FS.writeFile("/QUOX02.DAT", issue);
        program = module;
        runMain(module, args()).then((code) => {
          if (program === module) page.exited(code);
        });
      },
    };
    program = null;
    starting = createQuox2(module);
    canvas.focus();
  }
  again.addEventListener("click", start);
  window.addEventListener("keydown", (e) => {
    if (finished && e.key === "Enter" && !e.ctrlKey && !e.altKey && !e.metaKey) {
      e.preventDefault();
      start();
    }
  });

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
    // The length of the file read in place of the bundled issue, or null.
    issueLength: () => (issue ? issue.length : null),
    stats: () => ({ ...stats }),
    start,
  };

  start();
})();
