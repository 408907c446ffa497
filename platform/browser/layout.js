"use strict";
// The screen at the device's own pixels, as large as the window allows
// beside the page's controls, and the full-screen button.
//
// A cell is k device pixels wide and 2k high, k a whole number, so every
// cell covers the same device pixels and a glyph is copied, never scaled,
// by the browser: the screen stays sharp at any size or zoom, and the same
// pixel for pixel in every browser. The font's 8 x 16 pixels are spread
// over the k x 2k by nearest neighbour, here, once for each size.

// The painter of the 80 x 25 cells on `canvas`, from the font's bits
// (16 bytes a glyph) in the `palette` of 16 colours.
function quox2ScreenPainter(canvas, fontBits, palette, cols, rows) {
  const FONT_W = 8, FONT_H = 16;
  const ctx = canvas.getContext("2d", { alpha: false });
  const rgb = palette.map((colour) => [1, 3, 5].map((i) => parseInt(colour.substr(i, 2), 16)));
  let k = 0, strips = [], cursorTop = 0, cursorHeight = 0;

  // One strip of the 256 glyphs in colour c, at the current size: made when
  // first drawn with.
  function strip(c) {
    if (strips[c]) return strips[c];
    const w = 256 * k, h = 2 * k;
    const out = document.createElement("canvas");
    out.width = w;
    out.height = h;
    const s = out.getContext("2d");
    const image = s.createImageData(w, h);
    const pixels = new Uint32Array(image.data.buffer);
    const [r, g, b] = rgb[c];
    const ink = new Uint32Array(new Uint8Array([r, g, b, 255]).buffer)[0];
    const fontX = [], fontY = [];
    for (let x = 0; x < k; x++) fontX.push(0x80 >> Math.floor((x * FONT_W) / k));
    for (let y = 0; y < h; y++) fontY.push(Math.floor((y * FONT_H) / h));
    for (let glyph = 0; glyph < 256; glyph++)
      for (let y = 0; y < h; y++) {
        const bits = fontBits[glyph * FONT_H + fontY[y]];
        if (!bits) continue;
        const row = y * w + glyph * k;
        for (let x = 0; x < k; x++) if (bits & fontX[x]) pixels[row + x] = ink;
      }
    s.putImageData(image, 0, 0);
    strips[c] = out;
    return out;
  }

  return {
    // Sets the cell's width in device pixels; the canvas is cleared.
    resize(cellWidth) {
      if (cellWidth === k) return false;
      k = cellWidth;
      strips = [];
      canvas.width = cols * k;
      canvas.height = rows * 2 * k;
      // The cursor: the font's rows 13 and 14, as the device rows they cover.
      cursorTop = Math.ceil((13 * 2 * k) / FONT_H);
      cursorHeight = Math.ceil((15 * 2 * k) / FONT_H) - cursorTop;
      return true;
    },
    cellWidth: () => k,
    paint(index, ch, attr, withCursor) {
      const x = (index % cols) * k, y = Math.floor(index / cols) * 2 * k;
      ctx.fillStyle = palette[(attr >> 4) & 7];  // the blink bit is not shown
      ctx.fillRect(x, y, k, 2 * k);
      if (ch) ctx.drawImage(strip(attr & 15), ch * k, 0, k, 2 * k, x, y, k, 2 * k);
      if (withCursor) {
        ctx.fillStyle = palette[attr & 15];
        ctx.fillRect(x, y + cursorTop, k, cursorHeight);
      }
    },
  };
}

// The page's layout: the screen as large as it fits, the controls beside
// it on a wide window (a turned phone), below it on a tall one. `painter`
// is the screen's, `repaint` draws every cell again.
function quox2Layout(painter, repaint) {
  const COLS = 80, ROWS = 25;
  const canvas = document.getElementById("screen");
  const body = document.body;
  const panel = document.getElementById("panel");
  const textLayer = document.getElementById("text");
  const turn = document.getElementById("turn");
  const fullButton = document.getElementById("full");
  const coarse = window.matchMedia ? window.matchMedia("(pointer: coarse)") : { matches: false };

  // The largest whole cell in device pixels that fits width x height CSS px.
  const cellFor = (width, height, ratio) =>
    Math.max(1, Math.floor(Math.min((width * ratio) / COLS, (height * ratio) / (2 * ROWS))));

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
    let k;
    if (side) {
      k = cellFor(width - MIN_PANEL, height, ratio);
      panel.style.width = Math.floor(width - (COLS * k) / ratio) + "px";
    } else {
      panel.style.width = "";
      k = cellFor(width, height - panel.offsetHeight, ratio);
    }
    if (painter.resize(k)) repaint();
    const cssWidth = (COLS * k) / ratio, cssHeight = (2 * ROWS * k) / ratio;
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
  // the browser's find and the selection show where the text is.
  let measured = 0;
  function layoutText(cssWidth, cssHeight) {
    const rowHeight = cssHeight / ROWS;
    textLayer.style.width = cssWidth + "px";
    textLayer.style.height = cssHeight + "px";
    textLayer.style.fontSize = rowHeight * 0.8 + "px";
    textLayer.style.lineHeight = rowHeight + "px";
    textLayer.style.setProperty("--row", rowHeight + "px");
    if (!measured) {
      const probe = document.createElement("span");
      probe.textContent = "M".repeat(COLS);
      probe.style.cssText = "position:absolute;visibility:hidden;white-space:pre;font:100px monospace";
      body.appendChild(probe);
      measured = probe.getBoundingClientRect().width / 100;  // one row's width per px of font
      probe.remove();
    }
    textLayer.style.letterSpacing = (cssWidth - measured * rowHeight * 0.8) / COLS + "px";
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
      Promise.resolve(done).catch(() => {}).then(() => canvas.focus());
    });
    document.addEventListener("fullscreenchange", () => {
      fullButton.setAttribute("aria-pressed", document.fullscreenElement ? "true" : "false");
      later();
    });
  }
  return { fit };
}
