// Starts the worker (the script in #plovik-worker) as the page begins, before the rest of it is
// read: a worker takes tens of milliseconds to start, which it then spends while the page is laid
// out. web/page.js takes it from here, with whether it is ready or could not start.
'use strict';
(() => {
  const source = document.getElementById('plovik-worker').textContent;
  const worker = new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
  const start = { worker, readyAt: null, failed: null };
  worker.addEventListener('message', event => {
    if (event.data.ready) start.readyAt = performance.now();
    else if (event.data.failed && event.data.id === undefined) start.failed = event.data.failed;
  });
  worker.addEventListener('error', event => {
    start.failed = event.message || 'error';
  });
  window.plovikStart = start;
})();
