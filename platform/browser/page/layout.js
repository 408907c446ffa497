// SPDX-License-Identifier: GPL-2.0-or-later
"use strict";
// The screen at the device's own pixels, as large as the window allows
// beside the page's controls, and the full-screen button.
//
// The screen is W x H device pixels, W:H the 8:5 of 80 x 25 cells of 8 x 16,
// and column c starts at floor(c W / 80), row r at floor(r H / 25): every
// cell covers whole device pixels, within one of the others' size, and a
// glyph is copied, never scaled, by the browser. The screen then stays
// sharp at any size or zoom, and the same pixel for pixel in every browser.
// The font's pixels are spread over a cell's by nearest neighbour, here,
// once for each size of cell.
var quox2page = quox2page || {};

// The painter of the 80 x 25 cells on `canvas`, from the font's bits
// (16 bytes a glyph) in the `palette` of 16 colours.
quox2page.screenPainter = function (canvas, fontBits, palette, cols, rows) {
  const FONT_W = 8, FONT_H = 16;
  const ctx = canvas.getContext("2d", { alpha: false });
  const rgb = palette.map((colour) => [1, 3, 5].map((i) => parseInt(colour.substr(i, 2), 16)));
  let colX = [], rowY = [], strips = new Map();

  // One strip of the 256 glyphs in colour c for cells of w x h, made when
  // first drawn with.
  function strip(c, w, h) {
    const key = (c * 4096 + w) * 4096 + h;
    let out = strips.get(key);
    if (out) return out;
    out = document.createElement("canvas");
    out.width = 256 * w;
    out.height = h;
    const s = out.getContext("2d");
    const image = s.createImageData(out.width, h);
    const pixels = new Uint32Array(image.data.buffer);
    const [r, g, b] = rgb[c];
    const ink = new Uint32Array(new Uint8Array([r, g, b, 255]).buffer)[0];
    const fontX = [], fontY = [];
    for (let x = 0; x < w; x++) fontX.push(0x80 >> Math.floor((x * FONT_W) / w));
    for (let y = 0; y < h; y++) fontY.push(Math.floor((y * FONT_H) / h));
    for (let glyph = 0; glyph < 256; glyph++)
      for (let y = 0; y < h; y++) {
        const bits = fontBits[glyph * FONT_H + fontY[y]];
        if (!bits) continue;
        const row = y * out.width + glyph * w;
        for (let x = 0; x < w; x++) if (bits & fontX[x]) pixels[row + x] = ink;
      }
    s.putImageData(image, 0, 0);
    strips.set(key, out);
    return out;
  }

  return {
    // Sets the screen's size in device pixels; the canvas is cleared.
    resize(width, height) {
      if (width === canvas.width && height === canvas.height && colX.length) return false;
      canvas.width = width;
      canvas.height = height;
      colX = Array.from({ length: cols + 1 }, (_, c) => Math.floor((c * width) / cols));
      rowY = Array.from({ length: rows + 1 }, (_, r) => Math.floor((r * height) / rows));
      strips = new Map();
      return true;
    },
    paint(index, ch, attr, withCursor) {
      const col = index % cols, row = Math.floor(index / cols);
      const x = colX[col], y = rowY[row], w = colX[col + 1] - x, h = rowY[row + 1] - y;
      ctx.fillStyle = palette[(attr >> 4) & 7];  // the blink bit is not shown
      ctx.fillRect(x, y, w, h);
      if (ch) ctx.drawImage(strip(attr & 15, w, h), ch * w, 0, w, h, x, y, w, h);
      if (withCursor) {
        // The font's rows 13 and 14, as the device rows they cover.
        const top = Math.ceil((13 * h) / FONT_H);
        ctx.fillStyle = palette[attr & 15];
        ctx.fillRect(x, y + top, w, Math.ceil((15 * h) / FONT_H) - top);
      }
    },
  };
};

// The page's layout: the screen as large as it fits, the controls beside
// it on a wide window (a turned phone), below it on a tall one. `painter`
// is the screen's, `repaint` draws every cell again.
quox2page.layout = function (painter, repaint) {
  const COLS = 80, ROWS = 25;
  const canvas = document.getElementById("screen");
  const body = document.body;
  const panel = document.getElementById("panel");
  const textLayer = document.getElementById("text");
  const turn = document.getElementById("turn");
  const fullButton = document.getElementById("full");
  const note = document.getElementById("note");
  const REFUSED = "The browser refused the full screen: it gives it only just after a click or a key, " +
    "and a site that frames the page may forbid it. Press the button again.";
  const coarse = window.matchMedia ? window.matchMedia("(pointer: coarse)") : { matches: false };

  // The largest screen in device pixels, 8:5, that fits width x height CSS px.
  const screenFor = (width, height, ratio) => {
    const across = Math.max(COLS, Math.floor(Math.min(width * ratio, (height * ratio * 8) / 5) + 1e-6));
    return [across, Math.floor((across * 5) / 8)];
  };

  // Beside the screen the panel needs at least this width.
  const MIN_PANEL = 200;
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    // The layout viewport: a phone's window, whatever its zoom.
    const width = document.documentElement.clientWidth, height = document.documentElement.clientHeight;
    // Beside on a window wider than the screen's own 16:10 with room for the
    // panel (a turned phone); below otherwise.
    const side = width * 10 > height * 16 + 10 * MIN_PANEL;
    body.classList.toggle("side", side);
    // A tall phone: turned, its screen would be larger.
    turn.hidden = !(coarse.matches && height > width);
    let size;
    if (side) {
      size = screenFor(width - MIN_PANEL, height, ratio);
      panel.style.width = Math.floor(width - size[0] / ratio) + "px";
    } else {
      panel.style.width = "";
      // The panel's height as laid out, in fractions of a pixel: offsetHeight
      // rounds it, to the nearest, which takes a device pixel or two from
      // the screen, or gives it more than fits, as the help line's font has it.
      size = screenFor(width, height - panel.getBoundingClientRect().height, ratio);
    }
    if (painter.resize(size[0], size[1])) repaint();
    const cssWidth = size[0] / ratio, cssHeight = size[1] / ratio;
    canvas.style.width = cssWidth + "px";
    canvas.style.height = cssHeight + "px";
    canvas.style.transform = "";
    // On a whole device pixel, or the browser would resample it; moved up
    // and left, away from the panel.
    const r = canvas.getBoundingClientRect();
    const dx = (Math.floor(r.left * ratio + 0.01) - r.left * ratio) / ratio;
    const dy = (Math.floor(r.top * ratio + 0.01) - r.top * ratio) / ratio;
    if (dx || dy) canvas.style.transform = `translate(${dx}px, ${dy}px)`;
    textLayer.style.transform = canvas.style.transform;
    layoutText(cssWidth, cssHeight);
  }

  // The text layer lies on the screen, a row on each row of cells, so that
  // the browser's find and the selection show where the text is. Its rows
  // are laid out at a legible size at least and the layer scaled down onto
  // the cells: it is never seen, but a phone's small screen would otherwise
  // count as text too small to read.
  const LEGIBLE_PX = 12;
  let measured = 0;
  function layoutText(cssWidth, cssHeight) {
    const fontSize = Math.max(LEGIBLE_PX, (cssHeight / ROWS) * 0.8);
    const grow = fontSize / ((cssHeight / ROWS) * 0.8);
    const width = cssWidth * grow, rowHeight = (cssHeight / ROWS) * grow;
    textLayer.style.width = width + "px";
    textLayer.style.height = cssHeight * grow + "px";
    textLayer.style.fontSize = fontSize + "px";
    textLayer.style.lineHeight = rowHeight + "px";
    textLayer.style.setProperty("--row", rowHeight + "px");
    if (grow !== 1) textLayer.style.transform = `${canvas.style.transform} scale(${1 / grow})`.trim();
    if (!measured) {
      const probe = document.createElement("span");
      probe.textContent = "M".repeat(COLS);
      probe.style.cssText = "position:absolute;visibility:hidden;white-space:pre;font:100px monospace";
      body.appendChild(probe);
      measured = probe.getBoundingClientRect().width / 100;  // one row's width per px of font
      probe.remove();
    }
    textLayer.style.letterSpacing = (width - measured * fontSize) / COLS + "px";
  }

  let pending = 0;
  const later = () => {
    if (!pending) pending = requestAnimationFrame(() => { pending = 0; fit(); });
  };
  window.addEventListener("resize", later);
  if (window.visualViewport) window.visualViewport.addEventListener("resize", later);
  if (coarse.addEventListener) coarse.addEventListener("change", later);
  // The panel's own changes: a note, the name, the keys shown.
  if (window.ResizeObserver) new ResizeObserver(later).observe(panel);

  // Full screen, where the browser has it.
  const root = document.documentElement;
  if (root.requestFullscreen && document.fullscreenEnabled !== false) {
    fullButton.hidden = false;
    fullButton.addEventListener("click", () => {
      const done = document.fullscreenElement ? document.exitFullscreen() : root.requestFullscreen();
      Promise.resolve(done).then(() => {
        if (note.textContent === REFUSED) note.textContent = "";
      }, () => {
        note.textContent = REFUSED;
      }).then(() => canvas.focus());
    });
    document.addEventListener("fullscreenchange", () => {
      fullButton.setAttribute("aria-pressed", document.fullscreenElement ? "true" : "false");
      later();
    });
  }
  return { fit };
};
