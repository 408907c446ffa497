// SPDX-License-Identifier: GPL-2.0-or-later
"use strict";
// The page's address: the query as the program's command line
// (quox2.html?/ansi), and #N while article N is open, kept as the program
// says what it shows; Back and Forward, and an address opened with #N,
// become the keys a reader would type.
var quox2page = quox2page || {};

// The article #N names, from 1, or 0 for no article of the `entries`.
quox2page.articleOf = function (hash, entries) {
  const m = /^#([1-9][0-9]?)$/.exec(hash);
  const n = m ? Number(m[1]) : 0;
  return n >= 1 && n <= entries ? n : 0;
};

// The command line the query gives: words part at blanks; an escape that
// is no escape stands for itself.
quox2page.queryWords = function (search) {
  const raw = search.replace(/^\?/, "");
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
};

// The keys that bring the menu's highlight from entry `from` to entry `to`
// and open it.
quox2page.keysToOpen = function (from, to, KEY) {
  const keys = [];
  for (let i = from; i < to; i++) keys.push(KEY.DOWN);
  for (let i = from; i > to; i--) keys.push(KEY.UP);
  keys.push(KEY.ENTER);
  return keys;
};

// `hooks`: entries (how many the menu has), KEY, pushKey(code), running()
// (a program runs), fullScreen().
quox2page.address = function (hooks) {
  const articleOf = (hash) => quox2page.articleOf(hash, hooks.entries);
  let reading = 0;       // the article open, 0 in the menu
  let highlighted = 0;   // the menu's highlighted entry as last told, 1-based
  let going = 0;         // the article the address asked for, still to open
  const keysTo = (n) => quox2page.keysToOpen(highlighted || 1, n, hooks.KEY);
  const menuAddress = () => location.pathname + location.search;

  // At every frame, the address follows what the program said it shows.
  function follow(told) {
    if (told.screen === "menu") highlighted = told.number;
    const now = hooks.running() && hooks.fullScreen() && told.screen === "article" ? told.number : 0;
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

  window.addEventListener("popstate", () => {
    if (!hooks.running()) return;
    const want = articleOf(location.hash);
    if (want === reading) return;
    if (reading) hooks.pushKey(hooks.KEY.ESC);  // Back: closed as Esc closes it
    if (want) {
      going = want;
      for (const code of keysTo(want)) hooks.pushKey(code);
    }
  });

  return {
    follow,
    reading: () => reading,
    // A run begins: an address #N opens article N once the menu is up, as
    // choosing it would; the keys go to `queue` at once.
    begin(queue) {
      reading = highlighted = 0;
      going = articleOf(location.hash);
      if (going) for (const code of keysTo(going)) queue(code);
    },
    ended() {
      reading = 0;
    },
    words: () => quox2page.queryWords(location.search),
  };
};
