// SPDX-License-Identifier: GPL-2.0-or-later
// Benchmarks of the page (`make bench-web`), not tests: the page's size,
// the time from opening it to the menu beyond the banner's 700 ms pause,
// the time from a key to its frame for a line step and a page step in the
// viewer, and the CPU an idle page uses in 10 s (Chromium's own metrics).
//   node bench.js [--runs N]
"use strict";
const fs = require("node:fs");
const path = require("node:path");
const s = require("./support.js");

const runs = Number(process.argv[process.argv.indexOf("--runs") + 1]) || 5;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (x) => x.toFixed(2) + " ms";

(async () => {
  const browser = await s.launch();
  const out = [];
  out.push(["page size", (fs.statSync(s.PAGE).size / 1024).toFixed(0) + " KiB"]);
  const program = path.join(path.dirname(s.PAGE), "quox2.js"), wasm = path.join(path.dirname(s.PAGE), "quox2.wasm");
  if (fs.existsSync(program) && fs.existsSync(wasm))
    out.push(["  of which the program (its script, its wasm as base64)",
      ((fs.statSync(program).size + Math.ceil(fs.statSync(wasm).size / 3) * 4) / 1024).toFixed(0) + " KiB"]);

  const opening = [];
  for (let i = 0; i < runs; i++) {
    const page = await s.openPage(browser);
    const t = await page.evaluate(() => window.quox2.stats());
    opening.push(t.menuDrawnAt - 700);  // from the page's time origin
    await page.close();
  }
  out.push([`opening to the menu drawn, beyond the 700 ms pause (median of ${runs})`, ms(median(opening))]);

  // Key to frame for line steps and page steps in an article open on `page`.
  const steps = async (page) => {
    const step = async (name) => {
      await s.key(page, name);
      const t = await page.evaluate(() => window.quox2.stats());
      return t.lastFrame - t.lastInput;
    };
    const lines = [], pages = [];
    for (let i = 0; i < 20 * runs; i++) lines.push(await step(i % 40 < 20 ? "ArrowDown" : "ArrowUp"));
    for (let i = 0; i < 4 * runs; i++) pages.push(await step(i % 8 < 4 ? "PageDown" : "PageUp"));
    return { lines, pages };
  };
  const page = await s.openPage(browser);
  await s.key(page, "Enter");
  const { lines, pages } = await steps(page);
  out.push([`key to frame, a line step (median of ${lines.length})`, ms(median(lines))]);
  out.push([`key to frame, a page step (median of ${pages.length})`, ms(median(pages))]);

  // The same on a turned phone at 3 device pixels a CSS pixel: the largest
  // canvas of the five windows the page is measured in, 1840 x 1150.
  const phone = await browser.newPage();
  await phone.setViewport({ width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  await phone.goto(s.pageUrl());
  await s.waitMenu(phone);
  await s.key(phone, "Enter");
  const onPhone = await steps(phone);
  out.push([`  on a turned phone at 3x, a line step (median of ${onPhone.lines.length})`, ms(median(onPhone.lines))]);
  out.push([`  on a turned phone at 3x, a page step (median of ${onPhone.pages.length})`, ms(median(onPhone.pages))]);
  await phone.close();

  await s.key(page, "Escape");
  const before = await page.metrics();
  await new Promise((r) => setTimeout(r, 10000));
  const after = await page.metrics();
  const busy = (after.TaskDuration - before.TaskDuration) * 1000;
  out.push(["CPU of the page idle in the menu for 10 s (TaskDuration)", ms(busy) +
    ` (${(busy / 100).toFixed(3)} %)`]);
  out.push(["  script in that time (ScriptDuration)", ms((after.ScriptDuration - before.ScriptDuration) * 1000)]);
  await browser.close();

  const width = Math.max(...out.map(([k]) => k.length));
  for (const [k, v] of out) console.log(k.padEnd(width) + "  " + v);
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
