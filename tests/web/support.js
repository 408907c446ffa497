// SPDX-License-Identifier: GPL-2.0-or-later
// What the browser tests share: Debian's Chromium or Firefox ESR (QUOX2_BROWSER
// names which, chromium by default), headless, with nothing of its own
// reaching the network, and the page opened from disk.
"use strict";
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const puppeteer = require("puppeteer-core");

const ROOT = path.resolve(__dirname, "..", "..");
const PAGE = process.env.QUOX2_PAGE || path.join(ROOT, "build-web", "quox2.html");

const BROWSER = process.env.QUOX2_BROWSER || "chromium";
const FIREFOX = BROWSER === "firefox";
if (!["chromium", "firefox"].includes(BROWSER)) throw new Error("QUOX2_BROWSER: chromium or firefox");

// The browser from the environment or the PATH; never downloaded.
function browserPath() {
  const named = FIREFOX ? process.env.FIREFOX : process.env.CHROMIUM || process.env.PUPPETEER_EXECUTABLE_PATH;
  if (named) return named;
  const names = FIREFOX ? ["firefox-esr", "firefox"] : ["chromium", "chromium-browser", "google-chrome"];
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of names) {
      const file = path.join(dir, name);
      try {
        fs.accessSync(file, fs.constants.X_OK);
        return file;
      } catch (e) { /* next */ }
    }
  }
  throw new Error(FIREFOX ? "firefox not found: apt-get install firefox-esr (or set FIREFOX)"
    : "chromium not found: apt-get install chromium (or set CHROMIUM)");
}

// `prefs`: more Firefox preferences (for what BiDi cannot set on a page).
async function launch({ prefs } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), `quox2-${BROWSER}-`));
  const viewport = { width: 1400, height: 1000 };
  let options;
  if (FIREFOX) {
    // puppeteer's own preferences keep Firefox's background services quiet.
    options = { browser: "firefox", userDataDir: profile, extraPrefsFirefox: prefs };
  } else {
    const args = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync", "--disable-extensions",
      "--user-data-dir=" + profile, "--window-size=1400,1000"];
    if (process.getuid?.() === 0) args.push("--no-sandbox");  // root has no sandbox to give
    options = { args };
  }
  const browser = await puppeteer.launch({ executablePath: browserPath(), headless: true,
    defaultViewport: viewport, ...options });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

function pageUrl(query = "") {
  return "file://" + PAGE + query;
}

// Opens the page (with `query`, e.g. "?/ansi") and waits for the menu.
async function openPage(browser, query = "", { menu = true } = {}) {
  const page = await browser.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  page.errors = errors;
  await page.goto(pageUrl(query));
  if (menu) await waitMenu(page);
  return page;
}

async function waitIdle(page, timeout = 20000) {
  await page.waitForFunction(() => window.quox2 && window.quox2.idle(), { timeout, polling: 5 });
}

async function waitMenu(page) {
  await page.waitForFunction(() => window.quox2 && window.quox2.fullScreen() && window.quox2.idle(),
    { timeout: 20000, polling: 5 });
}

const rows = (page) => page.evaluate(() => window.quox2.rows());
const bytes = (page) => page.evaluate(() => window.quox2.bytes());

// A key, then the program done with it.
async function key(page, name, modifier) {
  if (modifier) await page.keyboard.down(modifier);
  await page.keyboard.press(name);
  if (modifier) await page.keyboard.up(modifier);
  await waitIdle(page);
}

// The page position of the middle of cell (col, row), 1-based.
async function cellPoint(page, col, row) {
  return page.evaluate((col, row) => {
    const r = document.getElementById("screen").getBoundingClientRect();
    return { x: r.left + ((col - 0.5) * r.width) / 80, y: r.top + ((row - 0.5) * r.height) / 25 };
  }, col, row);
}

module.exports = { ROOT, PAGE, BROWSER, FIREFOX, launch, openPage, pageUrl, waitIdle, waitMenu, rows, bytes, key,
  cellPoint };

// The routines on the scripted device (reference.cpp), run in the bundled
// issue's folder: the pictures, or the screens after each key.
const { execFileSync } = require("node:child_process");
function reference(args) {
  const binary = process.env.QUOX2_REFERENCE || path.join(ROOT, "build", "web_reference");
  const out = execFileSync(binary, args, { cwd: process.env.QUOX2_ISSUE || path.join(ROOT, "issue"),
    maxBuffer: 1 << 28 });
  return JSON.parse(out.toString());
}

// The cells of 4000 screen bytes that differ from `want`, as "col,row" notes.
function differences(got, want, skip = () => false) {
  const out = [];
  for (let i = 0; i < 2000; i++) {
    const col = (i % 80) + 1, row = Math.floor(i / 80) + 1;
    if (skip(col, row)) continue;
    if (got[2 * i] !== want[2 * i] || got[2 * i + 1] !== want[2 * i + 1])
      out.push(`${col},${row}: ${got[2 * i]}/${got[2 * i + 1]} want ${want[2 * i]}/${want[2 * i + 1]}`);
  }
  return out;
}

module.exports.reference = reference;
module.exports.differences = differences;
