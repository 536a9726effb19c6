// The page's worker: plovik's WebAssembly (createPlovik, the build's script before this one) run on
// the log that the page hands it. The program reads the log as it reads a file on disk, a slice at
// a time as its reader's buffer asks (readPageFile). The slices come from a window of the file,
// read ahead with FileReaderSync (which a worker has in every browser) and kept here, outside the
// WebAssembly's memory: a log larger than the window is never loaded whole. One message a run:
//   in:  { id, file (a File, or null), argument (the month's text, or null), month, day, summary }
//   out: { id, status, printed (the console's bytes), written ({ name, bytes } or null), ms }
// and { ready: true } once the WebAssembly is ready, or { failed } when it could not start.
'use strict';
let files = [];
let printed = new Uint8Array(0);
let written = null;
const reader = new FileReaderSync();

// Each read of the File costs about a millisecond whatever its size (in Chromium), and large reads
// go faster, while the program's reads are of about 96 KiB: the file is read a window of 32 MiB at
// a time (measured: a million records in half the time of 8 MiB windows, and no faster with 64),
// which takes a log of a million records in two reads instead of 570. `held` is the window read
// last; a log smaller than a window is read whole in one.
const WINDOW = 32 << 20;
const nothingHeld = { file: null, start: 0, bytes: new Uint8Array(0) };
let held = nothingHeld;
function readSlice(file, offset, size) {
  let from = offset - held.start;
  const end = held.start + held.bytes.length;
  if (held.file !== file || from < 0 || (offset + size > end && end < file.size)) {
    held = nothingHeld;  // until the read has succeeded
    const bytes = reader.readAsArrayBuffer(file.slice(offset, offset + Math.max(size, WINDOW)));
    held = { file, start: offset, bytes: new Uint8Array(bytes) };
    from = 0;
  }
  return held.bytes.subarray(from, from + size);
}

// The WebAssembly, from the base64 that the page holds (plovikWasm, put before the module).
const wasmText = atob(plovikWasm);
const wasmBinary = new Uint8Array(wasmText.length);
for (let i = 0; i < wasmText.length; i++) wasmBinary[i] = wasmText.charCodeAt(i);
const started = createPlovik({
  wasmBinary,
  readPageFile(pageFile, offset, size) {
    try {
      return readSlice(files[pageFile], offset, size);
    } catch (error) {
      // The browser cannot read it (changed or gone since it was chosen): a read error.
      return null;
    }
  },
  consolePrinted(bytes) {
    printed = bytes;
  },
  fileWritten(name, bytes) {
    written = { name: new TextDecoder().decode(name), bytes };
  },
});
started.then(() => postMessage({ ready: true }), error => postMessage({ failed: String(error) }));

onmessage = async event => {
  const job = event.data;
  const plovik = await started;
  files = job.file ? [job.file] : [];
  held = nothingHeld;  // each run reads the file afresh, as a run of the program does
  printed = new Uint8Array(0);
  written = null;
  const start = performance.now();
  let status;
  try {
    status = plovik.ccall('plovik_page_run', 'number',
      ['number', 'string', 'number', 'number', 'number'],
      [job.file ? 0 : -1, job.argument, job.month, job.day, job.summary ? 1 : 0]);
  } catch (error) {
    postMessage({ id: job.id, failed: String(error) });
    return;
  }
  const ms = performance.now() - start;
  const transfer = [printed.buffer];
  if (written) transfer.push(written.bytes.buffer);
  postMessage({ id: job.id, status, printed, written, ms }, transfer);
};
