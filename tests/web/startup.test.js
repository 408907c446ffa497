// SPDX-License-Identifier: GPL-2.0-or-later
// Opening the page: the banner and its pause, the menu and viewer pictures
// cell for cell, the option in the address, the help text, no network.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const s = require("./support.js");

let browser, pictures;
test.before(async () => {
  browser = await s.launch();
  pictures = s.reference(["pictures"]);
});
test.after(() => browser && browser.close());

// The cells the routines write over a picture: the menu's list and its
// mouse field, the viewer's text window and its four counters.
const menuVariable = (col, row) => (row >= 17 && row <= 23 && col >= 2 && col <= 78) ||
  (row === 25 && col >= 24 && col <= 26);
const viewerVariable = (col, row) => (row >= 9 && row <= 23 && col <= 77) ||
  (row === 25 && [28, 35, 71, 77].some((c) => col >= c && col < c + 3));

test("the banner stands for its pause, then the menu is drawn", async () => {
  const page = await s.openPage(browser, "", { menu: false });
  // The banner: title, credits, a blank line, the adapter and mouse lines.
  await page.waitForFunction(() => window.quox2.rows()[4].startsWith("microsoft"), { polling: 5 });
  const banner = await s.rows(page);
  assert.match(banner[0], /^quoxmerindal magazine .*v1\.62\+/);
  assert.match(banner[1], /^designed by /);
  assert.equal(banner[2].trim(), "");
  assert.equal(banner[3].trimEnd(), "vga graphic card detected.");
  assert.equal(banner[4].trimEnd(), "microsoft or compatable mouse detected.");
  assert.equal(await page.evaluate(() => window.quox2.fullScreen()), false);
  await s.waitMenu(page);
  const t = await page.evaluate(() => window.quox2.stats());
  // The menu comes no sooner than 700 ms after the banner was first shown
  // (less a millisecond of the clock's rounding).
  assert.ok(t.menuAt - t.firstFrame >= 698, `menu after ${t.menuAt - t.firstFrame} ms`);
  assert.deepEqual(page.errors, []);
  await page.close();
});

for (const [query, menu, viewer] of [["", "QUOX2ASC", "VIEWASC"], ["?/ansi", "QUOX2ANS", "VIEWANS"],
  ["?/ANSI", "QUOX2ANS", "VIEWANS"], ["?/ascii", "QUOX2ASC", "VIEWASC"], ["?ansi", "QUOX2ASC", "VIEWASC"]]) {
  test(`every fixed cell of the menu and the viewer, address "${query}"`, async () => {
    const page = await s.openPage(browser, query);
    const got = await s.bytes(page);
    assert.deepEqual(s.differences(got, pictures[menu], menuVariable), []);
    // The first entry highlighted in white, the next six in the picture's grey.
    const rows = await s.rows(page);
    assert.match(rows[16], /^.editorial\s+disclamer/);
    assert.deepEqual(await page.evaluate(() => window.quox2.cell(2, 17)), { ch: "e", fg: 15, bg: 0 });
    assert.equal((await page.evaluate(() => window.quox2.cell(2, 18))).fg, pictures[menu][2 * (17 * 80 + 1) + 1] & 15);
    assert.equal(rows[24].slice(23, 26), "yes");
    await s.key(page, "Enter");
    assert.deepEqual(s.differences(await s.bytes(page), pictures[viewer], viewerVariable), []);
    await page.close();
  });
}

test("?/? shows the help text and nothing else", async () => {
  const page = await s.openPage(browser, "?/?", { menu: false });
  await page.waitForFunction(() => window.quox2.finished(), { polling: 10 });
  const rows = (await s.rows(page)).map((r) => r.trimEnd());
  assert.equal(rows[0], "");
  assert.match(rows[1], /^quoxmerindal magazine/);
  assert.match(rows[2], /^designed by/);
  assert.equal(rows[4], "Usage: QUOX2 [{/?}, {-?}] [{/ascii}, {/ansi}]");
  assert.equal(rows[6], "command-line arguments:");
  assert.equal(rows[10], "");
  assert.equal(rows[11], "please refer to quoxmerindal magazine documentation for detailed instructions.");
  assert.ok(rows.slice(12).every((r) => r === ""));
  assert.equal(await page.evaluate(() => window.quox2.fullScreen()), false);
  await page.close();
});

test("the page from disk with the network off asks for nothing", async () => {
  const page = await browser.newPage();
  await page.setOfflineMode(true);
  const requests = [];
  page.on("request", (r) => requests.push(r.url()));
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.goto(s.pageUrl());
  await s.waitMenu(page);
  assert.deepEqual(requests.filter((u) => !u.startsWith("file://") && !u.startsWith("data:")), []);
  // Firefox's WebDriver BiDi reports no load from file://, so only Chromium
  // counts the page's own.
  if (!s.FIREFOX) assert.equal(requests.filter((u) => u.startsWith("file://")).length, 1);
  assert.match((await s.rows(page))[16], /editorial/);
  assert.deepEqual(errors, []);
  await page.close();
});

test("the page's content policy allows nothing from outside, and the page works under it", async () => {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(() => {
    window.violations = [];
    document.addEventListener("securitypolicyviolation", (e) => window.violations.push(e.violatedDirective));
  });
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.goto(s.pageUrl());
  await s.waitMenu(page);
  const policy = await page.evaluate(() =>
    document.querySelector('meta[http-equiv="Content-Security-Policy"]').content);
  const directives = Object.fromEntries(policy.split(";").map((d) => d.trim().split(/\s+/)).map(([k, ...v]) => [k, v]));
  assert.deepEqual(directives["default-src"], ["'none'"]);
  assert.ok(directives["script-src"].every((v) => /^'sha256-[A-Za-z0-9+/]+=*'$/.test(v) || v === "'wasm-unsafe-eval'"),
    policy);
  assert.ok(directives["style-src"].every((v) => /^'sha256-/.test(v)), policy);
  // Images from data: addresses only, for the page's own icon.
  assert.deepEqual(directives["img-src"], ["data:"]);
  // Reading an article, the exit box and back: nothing the policy stops.
  await s.key(page, "Enter");
  await s.key(page, "Escape");
  await s.key(page, "Tab");
  assert.deepEqual(await page.evaluate(() => window.violations), []);
  assert.deepEqual(errors, []);
  // What a page might be made to do, each stopped. (Eval is left out: the
  // tests' own script runs through the browser's debugging door, which the
  // policy does not guard in Chromium; the policy above has no 'unsafe-eval'.)
  const tried = await page.evaluate(async () => {
    const out = {};
    out.fetch = await fetch("data:text/plain,x").then(() => "done", () => "stopped");
    const script = document.createElement("script");
    script.textContent = "window.injected = 1";
    document.body.appendChild(script);
    out.inlineScript = window.injected ? "ran" : "stopped";
    const style = document.createElement("style");
    style.textContent = "body { margin-left: 33px }";
    document.head.appendChild(style);
    out.style = getComputedStyle(document.body).marginLeft === "33px" ? "applied" : "stopped";
    out.image = await new Promise((resolve) => {
      const img = new Image();
      img.onload = () => resolve("loaded");
      img.onerror = () => resolve("stopped");
      // Made by the page, so stopped by the policy alone.
      img.src = URL.createObjectURL(new Blob([Uint8Array.from(atob("R0lGODlhAQABAAAAACw="), (c) => c.charCodeAt(0))],
        { type: "image/gif" }));
    });
    return out;
  });
  assert.deepEqual(tried, { fetch: "stopped", inlineScript: "stopped", style: "stopped", image: "stopped" });
  assert.ok((await page.evaluate(() => window.violations.length)) >= 4);
  // Firefox also reports each block as a page error.
  assert.deepEqual(errors.filter((e) => !/Content-Security-Policy/.test(e)), []);
  await page.close();
});
