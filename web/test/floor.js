// The engine's floor for the page: the engine alone reading a File as web/page.js reads the log
// for its worker (serve), the same calls with nothing done with the bytes, as `cat` is the native
// program's floor. On the main thread, a window of `size` bytes at a time (the page's, 4 MiB where
// it reads streams and 8 MiB where it reads slices): where the file's stream is a byte stream, one
// stream read with a BYOB reader into one buffer again and again; elsewhere each window of the
// file as one slice().arrayBuffer(), copied into the buffer. For page.evaluate: resolves to the
// milliseconds taken, or the name of the error that stopped it.
'use strict';

async function readLikeThePage(file, size = 4 << 20) {
  let byteStreams = true;
  try {
    new Blob().stream().getReader({ mode: 'byob' }).cancel();
  } catch (error) {
    byteStreams = false;
  }
  const start = performance.now();
  let buffer = new ArrayBuffer(size);
  try {
    if (byteStreams) {
      const reader = file.stream().getReader({ mode: 'byob' });
      for (let n = 0; ;) {
        const { value, done } = await reader.read(new Uint8Array(buffer, n));
        buffer = value.buffer;
        if (done) break;
        n = (n + value.length) % size;
      }
    } else {
      for (let at = 0; at < file.size; at += size) {
        new Uint8Array(buffer).set(new Uint8Array(await file.slice(at, at + size).arrayBuffer()));
      }
    }
  } catch (error) {
    return error.name;
  }
  return performance.now() - start;
}

module.exports = { readLikeThePage };
