// SPDX-License-Identifier: GPL-2.0-or-later
// The README's pictures of the page (run by docs/make_pictures.sh): the
// built page in headless Chromium on a turned phone, touch and its keys
// beside the screen, and on a laptop's window, each saved as PNG.
//
//   node docs/page_pictures.js OUT_FOLDER     (QUOX2_PAGE names the page)
"use strict";
const path = require("node:path");
const s = require("../tests/web/support.js");

const out = process.argv[2];
if (!out) {
  console.error("usage: page_pictures.js OUT_FOLDER");
  process.exit(2);
}

async function picture(browser, file, viewport, query, keys) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  await page.goto(s.pageUrl(query));
  await s.waitMenu(page);
  for (const key of keys) await s.key(page, key);
  // The pictures show the page as a reader first sees it, with no focus ring.
  await page.evaluate(() => document.activeElement && document.activeElement.blur());
  await new Promise((r) => setTimeout(r, 200));
  await page.screenshot({ path: path.join(out, file) });
  console.log(path.join(out, file));
  await page.close();
}

(async () => {
  const browser = await s.launch();
  await picture(browser, "page-phone-turned.png",
    { width: 844, height: 390, deviceScaleFactor: 2, isMobile: true, hasTouch: true }, "?/ansi",
    ["ArrowDown", "ArrowDown", "ArrowDown"]);
  await picture(browser, "page-desktop.png", { width: 1280, height: 800, deviceScaleFactor: 1 }, "?/ansi",
    ["ArrowDown", "ArrowDown", "ArrowDown", "Enter"]);
  await browser.close();
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
