// SPDX-License-Identifier: GPL-2.0-or-later
"use strict";
// The program in the page: its wasm compiled once, and each run a fresh
// instance of it started at its own main, as a shell starts it, so that
// nothing of the page holds on to a run that ended. createQuox2 comes from
// the program's own script (emscripten's, from browser_port.cpp and the
// routines).
var quox2page = quox2page || {};

// `wasm`: the program's wasm, in base64.
quox2page.program = function (wasm) {
  // None where the browser runs no WebAssembly: each run then fails at
  // once, and the page shows the text instead.
  const compiled = typeof WebAssembly !== "object" ? null : (() => {
    const text = atob(wasm), bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    return WebAssembly.compile(bytes);
  })();

  // The program's main with its name and the words of the command line.
  // Its waits yield to the page, so it ends later.
  function runMain(module, words) {
    const argv = ["quox2", ...words];
    const pointers = module._malloc(4 * (argv.length + 1));
    argv.forEach((word, i) => {
      const size = module.lengthBytesUTF8(word) + 1;
      const text = module._malloc(size);
      module.stringToUTF8(word, text, size);
      module.setValue(pointers + 4 * i, text, "i32");
    });
    module.setValue(pointers + 4 * argv.length, 0, "i32");
    return module.ccall("main", "number", ["number", "number"], [argv.length, pointers], { async: true });
  }

  // A new run. `hooks`: page (what the program calls, Module.quox2Page),
  // ready(module) (before main starts), words() (its command line),
  // ended(module, code), failed(err). Resolves once the instance is made.
  function create(hooks) {
    if (compiled === null) return Promise.reject(new Error("this browser runs no WebAssembly"));
    const module = {
      quox2Page: hooks.page,
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      noInitialRun: true,
      instantiateWasm(imports, receive) {
        compiled.then((wasm) => WebAssembly.instantiate(wasm, imports).then((instance) => receive(instance, wasm)))
          .catch(hooks.failed);
        return {};
      },
      onRuntimeInitialized() {
        hooks.ready(module);
        runMain(module, hooks.words()).then((code) => hooks.ended(module, code), hooks.failed);
      },
    };
    return createQuox2(module);
  }

  return { create };
};
