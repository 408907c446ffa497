// SPDX-License-Identifier: GPL-2.0-or-later
// Lighthouse over the page (`make bench-web`), as a host would serve it: a
// plain static server on loopback, gzip when the browser asks for it, and
// Debian's Chromium. For the mobile and the desktop preset it prints the
// four scores and every audit that did not pass, and exits 1 unless
// performance is 95 or more on mobile and 100 on desktop and every
// accessibility, best-practice and SEO audit passes. robots-txt is the
// site's, not the page's: the page's content policy keeps the tool from
// fetching one.
//   node lighthouse.js
"use strict";
const fs = require("node:fs");
const http = require("node:http");
const path = require("node:path");
const zlib = require("node:zlib");
const s = require("./support.js");

const TYPES = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm" };
const WANTED = { mobile: 95, desktop: 100 };  // performance, out of 100
const THE_SITES = new Set(["robots-txt"]);

// The page's folder, files only, gzip when asked.
function serve(folder) {
  const server = http.createServer((req, res) => {
    const name = path.basename(decodeURIComponent(new URL(req.url, "http://x").pathname));
    const file = path.join(folder, name);
    if (!name || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404, { "content-type": "text/plain" }).end("not found");
      return;
    }
    const body = fs.readFileSync(file);
    const headers = { "content-type": TYPES[path.extname(name)] || "application/octet-stream", vary: "accept-encoding" };
    if (/\bgzip\b/.test(req.headers["accept-encoding"] || "")) {
      res.writeHead(200, { ...headers, "content-encoding": "gzip" }).end(zlib.gzipSync(body));
    } else {
      res.writeHead(200, headers).end(body);
    }
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

(async () => {
  if (s.FIREFOX) throw new Error("Lighthouse runs in Chromium only");
  const { default: lighthouse } = await import("lighthouse");
  const { default: desktop } = await import("lighthouse/core/config/desktop-config.js");
  const server = await serve(path.dirname(s.PAGE));
  const url = `http://127.0.0.1:${server.address().port}/${path.basename(s.PAGE)}`;
  const browser = await s.launch();
  const port = Number(new URL(browser.wsEndpoint()).port);
  let ok = true;
  try {
    for (const [preset, config] of [["mobile", undefined], ["desktop", desktop]]) {
      const { lhr } = await lighthouse(url, { port, logLevel: "error", output: "json" }, config);
      const score = (id) => Math.round(lhr.categories[id].score * 100);
      console.log(`${preset}: performance ${score("performance")}, accessibility ${score("accessibility")}, ` +
        `best practices ${score("best-practices")}, SEO ${score("seo")}` +
        ` (first contentful paint ${lhr.audits["first-contentful-paint"].displayValue},` +
        ` largest ${lhr.audits["largest-contentful-paint"].displayValue}, lighthouse ${lhr.lighthouseVersion})`);
      if (score("performance") < WANTED[preset]) {
        console.log(`  performance below ${WANTED[preset]}`);
        ok = false;
      }
      for (const category of ["accessibility", "best-practices", "seo"])
        for (const ref of lhr.categories[category].auditRefs) {
          const audit = lhr.audits[ref.id];
          if (audit.score === null || audit.score === 1) continue;  // passed, or not applicable
          const excused = THE_SITES.has(ref.id);
          console.log(`  ${category} ${ref.id} not passed${excused ? " (the site's, not the page's)" : ""}: ${audit.title}` +
            (audit.displayValue ? ` (${audit.displayValue})` : ""));
          if (!excused) ok = false;
          // QUOX2_LIGHTHOUSE_DETAILS=1: what the audit found, for a closer look.
          if (process.env.QUOX2_LIGHTHOUSE_DETAILS) console.log(JSON.stringify(audit.details || {}, null, 1).slice(0, 3000));
        }
    }
  } finally {
    await browser.close();
    server.close();
  }
  console.log(ok ? "lighthouse: every figure as wanted" : "lighthouse: some figure not as wanted");
  process.exit(ok ? 0 : 1);
})().catch((err) => {
  console.error(err);
  process.exit(1);
});
