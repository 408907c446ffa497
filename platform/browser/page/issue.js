// SPDX-License-Identifier: GPL-2.0-or-later
"use strict";
// The issue the page reads: the bundled QUOX02.DAT, or a file dropped or
// chosen in its place, kept in the browser (IndexedDB) so that a reload
// reads it again.
var quox2page = quox2page || {};

// The page reads files into memory, and the program's addresses are 32
// bits: this is the most it takes.
quox2page.MAX_ISSUE_BYTES = 2 ** 31 - 1;

// An issue has at least one line that starts with the article separator
// before its end (the first Ctrl-Z).
quox2page.hasSeparator = function (bytes) {
  const SEPARATOR = 0xed, CTRL_Z = 0x1a;
  for (let i = 0; i < bytes.length && bytes[i] !== CTRL_Z; i++)
    if (bytes[i] === SEPARATOR && (i === 0 || bytes[i - 1] === 0x0a)) return true;
  return false;
};

// Why the browser's storage said no, in words.
quox2page.storageWords = function (err) {
  const name = err && err.name;
  if (name === "SecurityError")
    return "the page may not keep anything here (the site that frames it, or a setting of the browser, forbids it)";
  if (name === "QuotaExceededError") return "the browser's storage for this site is full";
  if (name === "InvalidStateError") return "the browser's storage is closed here (a private window?)";
  return "the browser's storage failed" + (err && err.message ? ": " + err.message : "");
};

quox2page.sizeText = (n) => (n >= 1 << 20 ? (n / (1 << 20)).toFixed(1) + " MB" : n + " bytes");

// The bundled issue's bytes, from the page's own text of it: the text of
// each `sections` element (its <pre>s) in order, code page 437 as Unicode
// (`cp437`: the character of each byte), each line end a CR LF. Byte 0
// shares the blank with the space; the page maker never writes one.
quox2page.bytesOfText = function (sections, cp437) {
  const byteOf = new Map();
  cp437.forEach((u, b) => byteOf.set(u, b));  // the blank: the space's, byte 0x20
  const bytes = [];
  for (const section of sections)
    for (const ch of section.textContent) {
      if (ch === "\n") {
        bytes.push(0x0d, 0x0a);
        continue;
      }
      const b = byteOf.get(ch.codePointAt(0));
      if (b === undefined) throw new Error(`the page's text of the issue has U+${ch.codePointAt(0).toString(16).toUpperCase()}, no code page 437 byte`);
      bytes.push(b);
    }
  return Uint8Array.from(bytes);
};

// `hooks`: program() (the running program's module, or null), note (the
// element that says what went wrong), fileInput, canvas, cp437.
quox2page.issue = function (hooks) {
  const MAX_ISSUE_BYTES = quox2page.MAX_ISSUE_BYTES, sizeText = quox2page.sizeText;
  const note = hooks.note;
  let issue = null;      // {name, bytes} read in place of the bundled QUOX02.DAT
  // With script, #N is the program's address (address.js): an element of
  // that id would be the fragment's target and take the focus from the
  // screen as the page opens.
  for (const article of document.querySelectorAll("#articles article[id]")) article.removeAttribute("id");
  // The bundled QUOX02.DAT, from the page's text of it.
  let bundled = new Uint8Array(0);
  try {
    bundled = quox2page.bytesOfText(document.querySelectorAll("#articles pre"), hooks.cp437);
  } catch (err) {
    note.textContent = "the bundled issue could not be read from the page: " + err.message;
  }
  const issueName = document.getElementById("issue");
  const bundledButton = document.getElementById("bundled");

  function showIssue() {
    issueName.textContent = issue ? "reading " + issue.name : "";
    issueName.title = issue ? issue.name : "";
    bundledButton.style.display = issue ? "inline" : "none";
    document.title = "quoxmerindal magazine #2" + (issue ? " - " + issue.name : "");
  }
  function putIssue() {
    const program = hooks.program();
    if (!program) return;
    try {
      program.FS.writeFile("/QUOX02.DAT", issue ? issue.bytes : bundled);
    } catch (err) {
      note.textContent = "the issue could not be given to the program: " + err;
    }
  }
  async function useFile(file) {
    const name = String(file.name || "the file");
    try {
      if (file.size > MAX_ISSUE_BYTES)
        throw new Error(`${sizeText(file.size)}; the page reads at most ${sizeText(MAX_ISSUE_BYTES)}`);
      const bytes = new Uint8Array(await file.arrayBuffer());
      if (!quox2page.hasSeparator(bytes)) {
        note.textContent = `${name} is not an issue: no line starts an article (${sizeText(bytes.length)}).` +
          ` Still reading ${issue ? issue.name : "the bundled issue"}.`;
        return;
      }
      issue = { name, bytes };
      note.textContent = "";
      putIssue();
      showIssue();
      keepIssue(issue);
    } catch (err) {
      note.textContent = `${name} could not be read: ${err && err.name !== "Error" ? err.name + ": " : ""}` +
        `${err && err.message}. Still reading ${issue ? issue.name : "the bundled issue"}.`;
    }
  }
  bundledButton.addEventListener("click", () => {
    issue = null;
    note.textContent = "";
    putIssue();
    showIssue();
    keepIssue(null);
    hooks.canvas.focus();
  });

  // The chosen issue in IndexedDB, so that a reload reads it again.
  function storage() {
    return new Promise((resolve, reject) => {
      const open = indexedDB.open("quox2", 1);
      open.onupgradeneeded = () => open.result.createObjectStore("issue");
      open.onsuccess = () => resolve(open.result);
      open.onerror = () => reject(open.error);
    });
  }
  async function keepIssue(kept) {
    try {
      const db = await storage();
      await new Promise((resolve, reject) => {
        const t = db.transaction("issue", "readwrite");
        if (kept) t.objectStore("issue").put({ name: kept.name, bytes: kept.bytes }, "chosen");
        else t.objectStore("issue").delete("chosen");
        t.oncomplete = resolve;
        t.onerror = t.onabort = () => reject(t.error);
      });
      db.close();
    } catch (err) {
      note.textContent = "The issue is read for this visit only: " + quox2page.storageWords(err) + ".";
    }
  }
  async function keptIssue() {
    try {
      const db = await storage();
      const kept = await new Promise((resolve, reject) => {
        const get = db.transaction("issue").objectStore("issue").get("chosen");
        get.onsuccess = () => resolve(get.result);
        get.onerror = () => reject(get.error);
      });
      db.close();
      if (kept && kept.bytes instanceof Uint8Array && !issue) {
        issue = { name: String(kept.name), bytes: kept.bytes };
        putIssue();
      }
    } catch (err) { /* no storage in this browser: the bundled issue */ }
    showIssue();
  }

  document.addEventListener("dragover", (e) => {
    e.preventDefault();
    document.body.classList.add("dropping");
  });
  document.addEventListener("dragleave", () => document.body.classList.remove("dropping"));
  document.addEventListener("drop", (e) => {
    e.preventDefault();
    document.body.classList.remove("dropping");
    if (e.dataTransfer && e.dataTransfer.files.length) useFile(e.dataTransfer.files[0]);
  });
  const fileInput = hooks.fileInput;
  fileInput.addEventListener("change", () => {
    if (fileInput.files.length) useFile(fileInput.files[0]);
    fileInput.value = "";
  });

  return {
    // The bundled issue's bytes.
    bundled: () => bundled,
    putIssue,
    chosen: () => issue,
    // Resolves once the browser's storage said which issue to read.
    kept: keptIssue,
  };
};
