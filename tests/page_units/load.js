// SPDX-License-Identifier: GPL-2.0-or-later
// The page's scripts for node's test runner, with no browser: each file is
// run in this realm (so its arrays compare with the tests' own), and what
// it defines is found under the page's namespace, quox2page. The data the
// page maker writes into the page (the key map, code page 437, the table of
// contents) is read from the made page, $QUOX2_PAGE or build-web/quox2.html.
"use strict";
const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");

const root = path.resolve(__dirname, "..", "..");

function loadScripts(...files) {
  for (const file of files) {
    const where = path.join(root, "platform", "browser", "page", file);
    vm.runInThisContext(fs.readFileSync(where, "utf8"), { filename: where });
  }
  return globalThis.quox2page;
}

function pageData() {
  const page = process.env.QUOX2_PAGE || path.join(root, "build-web", "quox2.html");
  const html = fs.readFileSync(page, "utf8");
  const value = (name) => {
    const m = new RegExp(`^var ${name} = (.*);$`, "m").exec(html);
    if (!m) throw new Error(`${page} has no ${name}`);
    return JSON.parse(m[1]);
  };
  return { keys: value("QUOX2_KEYS"), cp437: value("QUOX2_CP437"), contents: value("QUOX2_CONTENTS") };
}

module.exports = { loadScripts, pageData };
