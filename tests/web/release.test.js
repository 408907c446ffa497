// SPDX-License-Identifier: GPL-2.0-or-later
// The page names its release, in a <meta> and beside its controls, with its
// licence and where its source is, the version being the one in VERSION.
"use strict";
const fs = require("node:fs");
const path = require("node:path");
const test = require("node:test");
const assert = require("node:assert/strict");
const s = require("./support.js");

const VERSION = fs.readFileSync(path.join(s.ROOT, "VERSION"), "utf8").split("\n")
  .find((line) => /^[0-9]/.test(line));

let browser;
test.before(async () => {
  browser = await s.launch();
});
test.after(() => browser && browser.close());

test("the page names its version, its licence and its source beside its controls", async () => {
  assert.match(VERSION, /^\d+\.\d+\.\d+$/);
  const page = await s.openPage(browser);
  const seen = await page.evaluate(() => {
    const box = (e) => e.getBoundingClientRect();
    const about = document.getElementById("about"), panel = box(document.getElementById("panel"));
    const a = box(about), screen = box(document.getElementById("screen"));
    return {
      meta: document.querySelector('meta[name="version"]').content,
      text: about.textContent.replace(/\s+/g, " "),
      shown: a.width > 0 && a.height > 0 && getComputedStyle(about).visibility === "visible",
      inPanel: a.left >= panel.left - 0.5 && a.right <= panel.right + 0.5 &&
        a.top >= panel.top - 0.5 && a.bottom <= panel.bottom + 0.5,
      overScreen: a.left < screen.right && a.right > screen.left && a.top < screen.bottom &&
        a.bottom > screen.top,
      inWindow: a.bottom <= document.documentElement.clientHeight + 0.5,
    };
  });
  assert.equal(seen.meta, `quox2 ${VERSION}`);
  assert.ok(seen.text.startsWith(`quox2 ${VERSION} `), seen.text);
  assert.ok(seen.text.includes("GNU General Public License, version 2 or later"), seen.text);
  assert.ok(seen.text.includes(`quox2-${VERSION}.tar.gz`), seen.text);
  assert.deepEqual([seen.shown, seen.inPanel, seen.overScreen, seen.inWindow], [true, true, false, true]);
  assert.deepEqual(page.errors, []);
  await page.close();
});
