// SPDX-License-Identifier: GPL-2.0-or-later
// Starting again frees the run before: the page's memory stays level over
// many runs. Counted in runs, never in time.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const s = require("./support.js");

// The resident memory of the browser's page processes, in MB, from /proc.
function pageProcessesMB(rootPid) {
  const parent = new Map(), rss = new Map(), page = new Set();
  for (const pid of fs.readdirSync("/proc").filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
      parent.set(pid, stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      rss.set(pid, Number(/VmRSS:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, "utf8"))?.[1] || 0));
      if (fs.readFileSync(`/proc/${pid}/cmdline`, "utf8").includes("--type=renderer")) page.add(pid);
    } catch (e) { /* a process that ended meanwhile */ }
  }
  const under = (pid) => {
    for (let p = pid; p && p !== "0" && p !== "1"; p = parent.get(p)) if (p === String(rootPid)) return true;
    return false;
  };
  let kb = 0;
  for (const pid of page) if (under(pid)) kb += rss.get(pid);
  return kb / 1024;
}

// Firefox can be asked for no collection, by the page or by WebDriver BiDi:
// its memory then shows when its collector ran, not what the page keeps.
test("a run that ended is freed: no growth over 120 restarts", { skip: s.FIREFOX &&
  "Firefox offers the tests no way to force a garbage collection" }, async () => {
  const browser = await s.launch();
  try {
    const page = await s.openPage(browser, "?/?", { menu: false });
    const cdp = await page.createCDPSession();
    const restart = async (n) => {
      for (let i = 0; i < n; i++) {
        await page.waitForFunction(() => window.quox2.finished(), { polling: 5 });
        await page.keyboard.press("Enter");
      }
      await page.waitForFunction(() => window.quox2.finished(), { polling: 5 });
    };
    const settled = async () => {
      for (let i = 0; i < 3; i++) await cdp.send("HeapProfiler.collectGarbage");
      return pageProcessesMB(browser.process().pid);
    };
    await restart(30);  // what the first runs set up once
    const before = await settled();
    await restart(120);
    const after = await settled();
    // A run kept alive costs a third of a megabyte and more; allow a tenth.
    assert.ok(after - before < 120 * 0.1, `${before.toFixed(1)} MB, then ${after.toFixed(1)} MB`);
    assert.equal((await page.evaluate(() => window.quox2.stats())).runs, 151);
    assert.deepEqual(page.errors, []);
  } finally {
    await browser.close();
  }
});
