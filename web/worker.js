// The page's worker: plovik's WebAssembly (createPlovik, the build's script before this one) run on
// the log that the page holds. The program reads the log as it reads a file on disk, a slice at a
// time as its reader's buffer asks (readPageFile), and those slices come from windows of the file
// held here, outside the WebAssembly's memory. The page reads the file into the windows
// (fetchPageFile): the worker never reads the File itself, since in Safari's engine a worker
// cannot read a file opened from disk, while the page can. The run waits for each window
// (emscripten's Asyncify), so a log of any size is read a window at a time, never whole.
// Messages:
//   in:  { id, size (the log's, or -1 for none), argument (the month's text, or null), month,
//          day, summary }, one run; { id, history: true }, the log's history; and
//          { filled: { buffer, n, end, failed } }, a window of n bytes from the position asked,
//          `end` when the log ends there, `failed` when it could not be read
//   out: { read: { position, buffers } }, the next window asked of the page, from `position`,
//        with the buffers of the windows let go, for the page to read into again; then
//        { id, status, printed (the console's bytes), written ({ name, bytes } or null), ms }
//        after a run, or { id, status, history: { csv (its bytes), unreadable, noMonth,
//        otherYears, yearsKept }, ms } after a history
// and { ready: true } once the WebAssembly is ready, or { failed, noWasm } when it could not
// start.
'use strict';
let printed = new Uint8Array(0);
let written = null;
let history = null;

// The windows held: one, or two that follow each other in the file, the later last; each
// { start, length, atEnd (the log ends at its end), failed (the page could not read on: the file
// changed or went since it was chosen), bytes }. A read may need the end of one and the start of
// the next. The page reads the window after the last while the program reads this one, and each
// buffer goes back to the page to be filled again: a million records (56 MB) take 14 windows of
// 4 MiB, and 2 GiB 512, with no more garbage for the browser to collect than a few buffers.
let windows = [];
let spare = [];  // buffers of the run before, to hand back with the first read
let filled = null;  // resolves the window asked of the page

// Gives the bytes asked for from the windows: a Uint8Array (shorter only at the end of the log),
// null when the windows do not hold them, or false when the log cannot be read.
function readPageFile(pageFile, offset, size) {
  const last = windows[windows.length - 1];
  if (!last) return null;
  const end = last.start + last.length;
  if (offset < windows[0].start || offset > end || (offset + size > end && !last.atEnd)) {
    return last.failed ? false : null;
  }
  const stop = Math.min(offset + size, end);
  for (const w of windows) {
    if (offset >= w.start && stop <= w.start + w.length) {
      return w.bytes.subarray(offset - w.start, stop - w.start);
    }
  }
  const [a, b] = windows;  // the read runs from the end of one into the next
  const bytes = new Uint8Array(stop - offset);
  bytes.set(a.bytes.subarray(offset - a.start, a.length));
  bytes.set(b.bytes.subarray(0, stop - b.start), a.start + a.length - offset);
  return bytes;
}

// Holds the bytes from `offset` on: the window after the last when the read starts in the last
// (the last kept, the one before it let go), otherwise a window from `offset`.
async function fetchPageFile(pageFile, offset) {
  const last = windows[windows.length - 1];
  const next = last && !last.atEnd && !last.failed && offset >= last.start &&
    offset <= last.start + last.length;
  const position = next ? last.start + last.length : offset;
  const kept = next ? [last] : [];
  const buffers = spare.concat(windows.filter(w => !kept.includes(w)).map(w => w.bytes.buffer))
    .filter(buffer => buffer.byteLength > 0);
  spare = [];
  windows = kept;
  const answer = new Promise(resolve => { filled = resolve; });
  postMessage({ read: { position, buffers } }, buffers);
  const { buffer, n, end, failed } = await answer;
  windows.push({ start: position, length: failed ? 0 : n, atEnd: end && !failed, failed,
    bytes: new Uint8Array(buffer) });
}

const started = (async () => {
  // Where WebAssembly is refused (Safari's Lockdown Mode, say), the page says so plainly.
  if (typeof WebAssembly !== 'object') {
    throw Object.assign(new Error('WebAssembly'), { noWasm: true });
  }
  // The WebAssembly, from the string that the page holds, a character a byte (plovikWasm, put
  // before the module).
  const wasmText = plovikWasm;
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
    historyMade(csv, notes) {
      history = { csv, ...notes };
    },
  });
})();
started.then(() => postMessage({ ready: true }),
  error => postMessage({ failed: String(error), noWasm: Boolean(error.noWasm) }));

// A run, or the log's history: each reads the log afresh, as a run of the program does.
async function runOnce(job) {
  const plovik = await started;
  spare = spare.concat(windows.map(w => w.bytes.buffer));
  windows = [];
  printed = new Uint8Array(0);
  written = null;
  history = null;
  const start = performance.now();
  let status;
  try {
    status = job.history
      ? await plovik.ccall('plovik_page_history', 'number', ['number'], [0], { async: true })
      : await plovik.ccall('plovik_page_run', 'number',
        ['number', 'string', 'number', 'number', 'number'],
        [job.size >= 0 ? 0 : -1, job.argument, job.month, job.day, job.summary ? 1 : 0],
        { async: true });
  } catch (error) {
    postMessage({ id: job.id, failed: String(error) });
    return;
  }
  const ms = performance.now() - start;
  if (job.history) {
    postMessage({ id: job.id, status, history, ms }, [history.csv.buffer]);
    return;
  }
  const transfer = [printed.buffer];
  if (written) transfer.push(written.bytes.buffer);
  postMessage({ id: job.id, status, printed, written, ms }, transfer);
}

// One run at a time: the program's stack is its own while a run waits for the log.
let runs = Promise.resolve();
onmessage = event => {
  if (event.data.filled) filled(event.data.filled);
  else runs = runs.then(() => runOnce(event.data));
};
