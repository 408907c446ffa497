// SPDX-License-Identifier: GPL-2.0-or-later
// A static server on loopback, as a site serves the page: each call is
// another origin (another port). `files` maps a path to its body (a string
// or a Buffer); every request's path is kept in `requests`.
"use strict";
const http = require("node:http");

const TYPES = { html: "text/html; charset=utf-8", js: "text/javascript", ico: "image/x-icon" };

function serve(files) {
  const requests = [];
  const server = http.createServer((req, res) => {
    const where = new URL(req.url, "http://x").pathname;
    requests.push(where);
    const body = files[where];
    if (body === undefined) {
      res.writeHead(404, { "content-type": "text/plain" });
      res.end("not here");
      return;
    }
    res.writeHead(200, { "content-type": TYPES[where.split(".").pop()] || "application/octet-stream" });
    res.end(body);
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const origin = `http://127.0.0.1:${server.address().port}`;
      resolve({ origin, requests, close: () => new Promise((done) => server.close(done)) });
    });
  });
}

module.exports = { serve };
