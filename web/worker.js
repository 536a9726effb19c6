// The page's worker: plovik's WebAssembly (createPlovik, the build's script before this one) run on
// the log that the page holds. The program reads the log as it reads a file on disk, a slice at a
// time as its reader's buffer asks (readPageFile), and those slices come from a window of the file
// held here, outside the WebAssembly's memory. The page reads the file into the window
// (fetchPageFile): the worker never reads the File itself, since in Safari's engine a worker
// cannot read a file opened from disk, while the page can. The run waits for each window
// (emscripten's Asyncify), so a log of any size is read a window at a time, never whole.
// Messages:
//   in:  { id, size (the log's, or -1 for none), argument (the month's text, or null), month,
//          day, summary }, one run, and { filled: { buffer, n, end, failed } }, the window
//          filled with n bytes more, `end` when the log ends there, `failed` when it could not be
//          read
//   out: { read: { position, kept, buffer } }, the window handed to the page to be filled with
//        the log's bytes from `position` after its first `kept` bytes; then
//        { id, status, printed (the console's bytes), written ({ name, bytes } or null), ms }
// and { ready: true } once the WebAssembly is ready, or { failed, noWasm } when it could not
// start.
'use strict';
let printed = new Uint8Array(0);
let written = null;

// The window: bytes of the log from `start`, `length` of them, `atEnd` when the log ends there,
// `failed` when the page could not read on (the file changed or went since it was chosen). One
// buffer, handed to the page to be filled and handed back: 4 MiB take two windows a million
// records, and no more garbage for the browser to collect than the one buffer.
const WINDOW = 4 << 20;
let held = { start: 0, length: 0, atEnd: false, failed: false, bytes: new Uint8Array(WINDOW) };
let filled = null;  // resolves the window asked of the page

// Gives the bytes asked for from the window: a Uint8Array (shorter only at the end of the log),
// null when the window does not hold them, or false when the log cannot be read.
function readPageFile(pageFile, offset, size) {
  const from = offset - held.start;
  if (from < 0 || from > held.length || (from + size > held.length && !held.atEnd)) {
    return held.failed ? false : null;
  }
  return held.bytes.subarray(from, Math.min(from + size, held.length));
}

// Moves the window to `offset`: what it holds from there on is kept, and the page reads the rest.
async function fetchPageFile(pageFile, offset) {
  let from = offset - held.start;
  if (from < 0 || from > held.length) from = held.length;  // nothing of it kept
  const kept = held.length - from;
  held.bytes.copyWithin(0, from, held.length);
  const position = offset + kept;
  const answer = new Promise(resolve => { filled = resolve; });
  postMessage({ read: { position, kept, buffer: held.bytes.buffer } }, [held.bytes.buffer]);
  const { buffer, n, end, failed } = await answer;
  // (A read that failed may have lost the buffer: the next run takes a new one.)
  held = { start: offset, length: failed ? 0 : kept + n, atEnd: end, failed,
    bytes: new Uint8Array(buffer) };
}

const started = (async () => {
  // Where WebAssembly is refused (Safari's Lockdown Mode, say), the page says so plainly.
  if (typeof WebAssembly !== 'object') {
    throw Object.assign(new Error('WebAssembly'), { noWasm: true });
  }
  // The WebAssembly, from the base64 that the page holds (plovikWasm, put before the module).
  const wasmText = atob(plovikWasm);
  const wasmBinary = new Uint8Array(wasmText.length);
  for (let i = 0; i < wasmText.length; i++) wasmBinary[i] = wasmText.charCodeAt(i);
  return createPlovik({
    wasmBinary,
    readPageFile,
    fetchPageFile,
    consolePrinted(bytes) {
      printed = bytes;
    },
    fileWritten(name, bytes) {
      written = { name: new TextDecoder().decode(name), bytes };
    },
  });
})();
started.then(() => postMessage({ ready: true }),
  error => postMessage({ failed: String(error), noWasm: Boolean(error.noWasm) }));

async function run(job) {
  const plovik = await started;
  // Each run reads the log afresh, as a run of the program does.
  const bytes = held.bytes.length === WINDOW ? held.bytes : new Uint8Array(WINDOW);
  held = { start: 0, length: 0, atEnd: false, failed: false, bytes };
  printed = new Uint8Array(0);
  written = null;
  const start = performance.now();
  let status;
  try {
    status = await plovik.ccall('plovik_page_run', 'number',
      ['number', 'string', 'number', 'number', 'number'],
      [job.size >= 0 ? 0 : -1, job.argument, job.month, job.day, job.summary ? 1 : 0],
      { async: true });
  } catch (error) {
    postMessage({ id: job.id, failed: String(error) });
    return;
  }
  const ms = performance.now() - start;
  const transfer = [printed.buffer];
  if (written) transfer.push(written.bytes.buffer);
  postMessage({ id: job.id, status, printed, written, ms }, transfer);
}

// One run at a time: the program's stack is its own while a run waits for the log.
let runs = Promise.resolve();
onmessage = event => {
  if (event.data.filled) filled(event.data.filled);
  else runs = runs.then(() => run(event.data));
};
