// SPDX-License-Identifier: GPL-2.0-or-later
"use strict";
// The page's PC key codes, all from the one key map that make_page writes
// from platform/browser/key_table.h: by KeyboardEvent.code, the codes plain,
// with Shift, with Ctrl and with Alt. Pure: no page, no event listener.
var quox2page = quox2page || {};

// `keys`: the key map; `cp437`: the Unicode character of each code page 437
// byte. Gives the named codes the page sends itself (KEY), the code of a
// key press (keyCode) and whether a press is the browser's own (browserShortcut).
quox2page.keyCodes = function (keys, cp437) {
  const PLAIN = 0, SHIFT = 1, CTRL = 2, ALT = 3;
  const code = (name, column = PLAIN) => keys[name][column];
  const KEY = {
    ESC: code("Escape"), ENTER: code("Enter"), TAB: code("Tab"),
    UP: code("ArrowUp"), DOWN: code("ArrowDown"), PGUP: code("PageUp"), PGDN: code("PageDown"),
    ALT_X: code("KeyX", ALT),
    // y and n in lower case, as the exit box takes them.
    Y: code("KeyY"), N: code("KeyN"),
  };

  const byteOf = new Map(cp437.map((u, b) => [u, b]));
  // The scan code of a US keyboard's character, for an event with no code.
  const scanOfChar = new Map();
  for (const row of Object.values(keys))
    for (const c of [row[PLAIN], row[SHIFT]])
      if ((c & 0xff) >= 0x20 && !scanOfChar.has(c & 0xff)) scanOfChar.set(c & 0xff, c >> 8);

  // The PC key code of a key press, or 0 when it has none.
  function keyCode(e) {
    if (e.isComposing || e.key === "Dead" || e.key === "Process" || e.key === "Unidentified") return 0;
    const row = keys[e.code] || keys[e.key];
    const altGraph = e.getModifierState && e.getModifierState("AltGraph");
    // A character: the layout's, on the key's scan code.
    if ([...e.key].length === 1 && (altGraph || (!e.ctrlKey && !e.altKey))) {
      const b = byteOf.get(e.key.codePointAt(0));
      if (b === undefined || b < 0x20) return 0;
      const scan = row ? row[PLAIN] >> 8 : scanOfChar.get(b) || 0;
      return (scan << 8) | b;
    }
    if (!row || (e.ctrlKey && e.altKey)) return 0;
    return row[e.ctrlKey ? CTRL : e.altKey ? ALT : e.shiftKey ? SHIFT : PLAIN];
  }

  // The browser's own shortcuts: reload, a new tab or window, closing,
  // the address bar, the next tab, full screen, the developer tools, zoom.
  const BROWSER_KEYS = new Set(["F5", "F6", "F11", "F12"]);
  const BROWSER_CTRL_KEYS = new Set(["r", "w", "t", "n", "l", "Tab", "+", "=", "-", "0"]);
  function browserShortcut(e) {
    if (e.metaKey || BROWSER_KEYS.has(e.key)) return true;
    return e.ctrlKey && !e.altKey && BROWSER_CTRL_KEYS.has(e.key.length === 1 ? e.key.toLowerCase() : e.key);
  }

  return { KEY, keyCode, browserShortcut };
};
