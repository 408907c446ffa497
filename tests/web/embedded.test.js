// SPDX-License-Identifier: GPL-2.0-or-later
// The page on someone else's site: framed by a host of another origin it
// leaves the host its keys until the reader clicks or tabs into the
// screen; at top level it takes them at once; in a sandboxed frame and
// when full screen is refused it says what went wrong in words; served, it
// asks for nothing but itself, and a shared link has its words and icon.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const s = require("./support.js");
const { serve } = require("./origins.js");

let browser, site, host;
test.before(async () => {
  browser = await s.launch();
  site = await serve({ "/quox2.html": fs.readFileSync(s.PAGE) });
  const frame = (attributes) => `<!DOCTYPE html><html lang="en"><title>a host</title>
<p>an archive's page</p>
<iframe src="${site.origin}/quox2.html" width="800" height="560" title="quoxmerindal magazine #2" ${attributes}></iframe>
<script>window.hostKeys = []; addEventListener("keydown", (e) => hostKeys.push(e.key));</script>`;
  host = await serve({ "/framed.html": frame('allow="fullscreen"'), "/sandboxed.html": frame('sandbox="allow-scripts"') });
});
test.after(async () => {
  if (browser) await browser.close();
  if (site) await site.close();
  if (host) await host.close();
});

// The host's page and, once its menu is up, the page in its frame.
async function openHost(name) {
  const page = await browser.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  page.errors = errors;
  await page.goto(`${host.origin}/${name}`);
  let frame;
  while (!frame) {
    frame = page.frames().find((f) => f.url().startsWith(site.origin));
    if (!frame) await new Promise((r) => setTimeout(r, 50));
  }
  await s.waitMenu(frame);
  return { page, frame };
}
const events = (frame) => frame.evaluate(() => window.quox2.stats().events);
const hostKeys = (page) => page.evaluate(() => window.hostKeys.length);

for (const [way, intoFrame] of [
  ["a click on the screen", async (page, frame) => {
    const box = await page.evaluate(() => {
      const frame = document.querySelector("iframe"), r = frame.getBoundingClientRect();
      return { x: r.left + frame.clientLeft, y: r.top + frame.clientTop };
    });
    const at = await s.cellPoint(frame, 40, 12);
    await page.mouse.click(box.x + at.x, box.y + at.y);
  }],
  ["Tab", (page) => page.keyboard.press("Tab")],
]) {
  test(`framed by another origin, the host keeps its keys until ${way} gives them to the reader`, async () => {
    const { page, frame } = await openHost("framed.html");
    assert.equal(await frame.evaluate(() => document.hasFocus()), false, "the frame took the focus");
    const before = await events(frame);
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("PageDown");
    assert.equal(await hostKeys(page), 2, "the host lost its keys");
    assert.equal(await events(frame), before, "the host's keys reached the reader");
    assert.notEqual(await frame.evaluate(() => window.quox2.cell(2, 18).fg), 15, "the menu moved");
    await intoFrame(page, frame);
    await frame.waitForFunction(() => document.activeElement === document.getElementById("screen"),
      { polling: 20, timeout: 5000 });
    const seen = await hostKeys(page);
    await page.keyboard.press("ArrowDown");
    await s.waitIdle(frame);
    // The second entry highlighted, as a key pressed in the page does.
    await frame.waitForFunction(() => window.quox2.cell(2, 18).fg === 15, { polling: 20, timeout: 5000 });
    assert.equal(await hostKeys(page), seen, "the reader's key went to the host");
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}

test("at top level the screen has the keys at once", async () => {
  const page = await browser.newPage();
  await page.goto(`${site.origin}/quox2.html`);
  await s.waitMenu(page);
  assert.equal(await page.evaluate(() => document.activeElement.id), "screen");
  await s.key(page, "ArrowDown");
  assert.equal(await page.evaluate(() => window.quox2.cell(2, 18).fg), 15);
  await page.close();
});

test("served, the page asks for nothing but itself: its icon is in a data: address its policy allows", async () => {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(() => {
    window.violations = [];
    document.addEventListener("securitypolicyviolation", (e) => window.violations.push(e.violatedDirective));
  });
  const from = site.requests.length;
  await page.goto(`${site.origin}/quox2.html`, { waitUntil: "load" });
  await s.waitMenu(page);
  await s.key(page, "Enter");
  // An icon is asked for once the page has loaded, if at all.
  await new Promise((r) => setTimeout(r, 1000));
  assert.deepEqual(site.requests.slice(from), ["/quox2.html"]);
  const icon = await page.evaluate(() => {
    const link = document.querySelector('link[rel="icon"]');
    return new Promise((resolve) => {
      const img = new Image();
      img.onload = () => resolve({ href: link.href, shown: img.naturalWidth > 0 });
      img.onerror = () => resolve({ href: link.href, shown: false });
      img.src = link.href;
    });
  });
  assert.match(icon.href, /^data:image\/svg\+xml,/);
  assert.equal(icon.shown, true, "the page's policy stops its own icon");
  assert.deepEqual(await page.evaluate(() => window.violations), []);
  await page.close();
});

test("a shared link has a description, and Open Graph's title, description and type", async () => {
  const page = await browser.newPage();
  await page.goto(s.pageUrl("?/?"));
  const head = await page.evaluate(() => {
    const meta = (sel) => (document.querySelector(sel) || {}).content || "";
    return { description: meta('meta[name="description"]'), title: meta('meta[property="og:title"]'),
      ogDescription: meta('meta[property="og:description"]'), type: meta('meta[property="og:type"]'),
      image: meta('meta[property="og:image"]') };
  });
  assert.match(head.description, /quoxmerindal magazine/);
  assert.ok(head.description.length >= 50 && head.description.length <= 160, head.description);
  assert.equal(head.title, "quoxmerindal magazine #2");
  assert.match(head.ogDescription, /quoxmerindal magazine/);
  assert.equal(head.type, "website");
  // The release ships the page alone, no picture beside it.
  assert.equal(head.image, "");
  await page.close();
});

test("in a frame sandboxed to scripts only, an issue chosen is read, and the note says in words why it is not kept", async () => {
  const { page, frame } = await openHost("sandboxed.html");
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "quox2 web-"));
  const file = path.join(dir, "QUOX02.DAT");
  fs.writeFileSync(file, Buffer.from("x\n\xed\nchosen in a sandbox\n", "latin1"));
  try {
    await (await frame.$("#file")).uploadFile(file);
    await frame.waitForFunction(() => window.quox2.issueLength() !== null &&
      document.getElementById("note").textContent !== "", { polling: 20, timeout: 10000 });
    const note = await frame.evaluate(() => document.getElementById("note").textContent);
    assert.doesNotMatch(note, /Error/);
    assert.match(note, /for this visit only: the page may not keep anything here \(the site that frames it/);
    await frame.focus("#screen");
    await page.keyboard.press("Enter");
    await s.waitIdle(frame);
    assert.equal((await s.rows(frame))[8].slice(0, 77).trimEnd(), "chosen in a sandbox");
    assert.deepEqual(page.errors, []);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
  await page.close();
});

test("when the browser refuses full screen, the note says so", async () => {
  const page = await browser.newPage();
  await page.goto(`${site.origin}/quox2.html`);
  await s.waitMenu(page);
  // A press with no click or key just before it: the browser refuses. The
  // tests' own calls count as the reader's action, so the press waits out
  // the activation they give.
  await page.evaluate(() => new Promise((resolve) => {
    const press = () => {
      if (navigator.userActivation.isActive) return setTimeout(press, 200);
      document.getElementById("full").click();
      resolve();
    };
    press();
  }));
  await page.waitForFunction(() => document.getElementById("note").textContent !== "", { polling: 20, timeout: 10000 });
  assert.equal(await page.evaluate(() => document.fullscreenElement), null);
  assert.match(await page.evaluate(() => document.getElementById("note").textContent),
    /^The browser refused the full screen: it gives it only just after a click or a key/);
  // Pressed as the reader does, it fills the display, and the note goes.
  await page.click("#full");
  await page.waitForFunction(() => document.fullscreenElement && document.getElementById("note").textContent === "",
    { polling: 20, timeout: 5000 });
  await page.click("#full");
  await page.waitForFunction(() => !document.fullscreenElement, { polling: 20, timeout: 5000 });
  await page.close();
});
