// Starts the worker (the script in #plovik-worker) as the page begins, before the rest of it is
// read: a worker takes tens of milliseconds to start, which it then spends while the page is laid
// out. web/page.js takes it from here, with whether it is ready or could not start (the worker
// says why: no WebAssembly, as in Safari's Lockdown Mode, or one that fails), and starts a fresh
// one (begin) when it ends a run before its end.
'use strict';
(() => {
  const source = document.getElementById('plovik-worker').textContent;
  const url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
  const begin = () => {
    const start = { worker: null, readyAt: null, failed: null, noWasm: false, begin };
    try {
      start.worker = new Worker(url);
    } catch (error) {  // (a policy that forbids it)
      start.failed = String(error);
      return start;
    }
    start.worker.addEventListener('message', event => {
      if (event.data.ready) start.readyAt = performance.now();
      else if (event.data.failed && event.data.id === undefined) {
        Object.assign(start, { failed: event.data.failed, noWasm: event.data.noWasm });
      }
    });
    start.worker.addEventListener('error', event => {
      start.failed = event.message || 'error';
    });
    return start;
  };
  window.plovikStart = begin();
})();
