// Makes plovik.html, one self-contained page: web/plovik.html with its style (web/page.css), its
// scripts (web/start.js, which starts the worker, and web/page.js) and the worker's script inside
// it. The worker's script is the WebAssembly (a string of a character a byte), the build's module
// (createPlovik) and
// web/worker.js. The page's Content-Security-Policy forbids every connection, and allows only the
// styles and the scripts inside the page (by their hashes), the worker made from the page's own
// text, and WebAssembly.
//   node web/make_page.js SOURCE_DIR MODULE.js MODULE.wasm VERSION OUT.html
'use strict';
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');

const [sourceDir, moduleJs, moduleWasm, version, out] = process.argv.slice(2);
const read = name => fs.readFileSync(path.join(sourceDir, 'web', name), 'utf8');
const fail = why => {
  console.error('web/make_page.js: ' + why);
  process.exit(1);
};

// The scripts go in without their lines of comment alone: the comments are for their readers here,
// and the page is smaller so (a fifth of its script).
const uncommented = text => text.replace(/^[ \t]*\/\/.*\n/gm, '');
const style = read('page.css');
// With scripts off, the <noscript> text says so, and this hides the one that waits for the script.
const noscriptStyle = '#waiting { display: none; }';
const start = uncommented(read('start.js'));
const script = uncommented(read('page.js'));
// The WebAssembly in a JavaScript string, each byte the character of its code (U+0000 to U+00FF):
// gzipped, as servers send the page, a fifth smaller than in base64. Escaped: the string's quote
// and backslash, CR and LF, NUL (which HTML makes U+FFFD), and '<', which could end the script
// early or change how it is read.
const ESCAPES = { 0x00: '\\x00', 0x0a: '\\n', 0x0d: '\\r', 0x27: "\\'", 0x3c: '\\x3c',
  0x5c: '\\\\' };
const wasmString = bytes => Array.from(bytes, b => ESCAPES[b] || String.fromCharCode(b)).join('');
const worker = 'const plovikWasm = \'' + wasmString(fs.readFileSync(moduleWasm)) + '\';\n' +
  fs.readFileSync(moduleJs, 'utf8') + '\n' + uncommented(read('worker.js'));

// Text inside a <script> or <style> element ends at its first "</script" or "</style", and an
// "<!--" there changes how the rest is read: none of them may be in what goes inside.
for (const [name, text] of Object.entries({ style, start, script, worker })) {
  for (const marker of ['</script', '</style', '<!--']) {
    if (text.toLowerCase().includes(marker)) {
      fail(`the ${name} holds "${marker}", which would end it early`);
    }
  }
}

const hash = text =>
  `'sha256-${crypto.createHash('sha256').update(text, 'utf8').digest('base64')}'`;
const csp = [
  "default-src 'none'", "connect-src 'none'",
  `script-src ${hash(start)} ${hash(script)} 'wasm-unsafe-eval'`,
  'worker-src blob:', `style-src ${hash(style)} ${hash(noscriptStyle)}`, "img-src 'none'",
  "font-src 'none'",
  "media-src 'none'", "object-src 'none'", "frame-src 'none'", "base-uri 'none'",
  "form-action 'none'",
].join('; ');

const parts = {
  CSP: csp, VERSION: version, STYLE: style, NOSCRIPT_STYLE: noscriptStyle, WORKER: worker,
  START: start, SCRIPT: script,
};
let page = read('plovik.html');
for (const marker of Object.keys(parts)) {
  if (page.split(`@PLOVIK_${marker}@`).length !== 2) {
    fail(`web/plovik.html has not one @PLOVIK_${marker}@`);
  }
}
// Each marker replaced once, in the page's own text only: nothing inside a part is taken for one.
page = page.replace(/@PLOVIK_([A-Z_]+)@/g,
  (marker, name) => (name in parts ? parts[name] : marker));
fs.writeFileSync(out + '.new', page);
fs.renameSync(out + '.new', out);
