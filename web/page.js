// The page: the log chosen or dropped, the month, the summary; each change runs plovik in the
// worker (started by web/start.js) and shows what it printed as the console shows it, in its
// colours. Nothing leaves the page: the log is read where it lies, by the worker.
'use strict';
(() => {
  const $ = id => document.getElementById(id);
  const report = $('report');
  const note = $('note');
  const download = $('download');
  const copy = $('copy');
  const decoder = new TextDecoder('shift_jis');  // the console's code page 932

  // The last run, as the page shows it; `result` is what the worker said, `start` whether the
  // worker is ready (its readyAt) or could not start.
  const start = window.plovikStart;
  const worker = start.worker;
  const shown = { file: null, result: null, text: '', downloadUrl: null, start };
  window.plovik = shown;
  let lastId = 0;  // the last run asked for
  let doneId = 0;  // the last run that the worker has answered
  let askedAt = 0;

  // This month's name beside "今月", from the clock that the runs read.
  const nameThisMonth = now => {
    $('month').options[0].textContent = '今月（' + (now.getMonth() + 1) + '月）';
  };

  function run() {
    const now = new Date();  // read at each run, as the program reads the clock
    nameThisMonth(now);
    if (!shown.file) return;
    const month = $('month').value;
    askedAt = performance.now();
    worker.postMessage({
      id: ++lastId, file: shown.file, argument: month === '' ? null : month,
      month: now.getMonth() + 1, day: now.getDate(), summary: $('summary').checked,
    });
    // A large file takes a while: say so when the report is not there at once.
    const id = lastId;
    setTimeout(() => {
      if (lastId === id && doneId < id) note.textContent = '読んでいます…';
    }, 300);
  }

  // The console's bytes as text and colours: each SGR sequence (ESC [ n m) sets the colour of what
  // follows, 0 puts it back.
  function show(bytes) {
    const text = decoder.decode(bytes);
    const parts = [];
    let plain = '';
    let colour = '';
    let at = 0;
    const sequence = /\x1b\[([0-9;]*)m/g;
    const put = end => {
      if (end <= at) return;
      const span = document.createElement('span');
      if (colour) span.className = colour;
      span.textContent = text.slice(at, end);
      parts.push(span);
      plain += span.textContent;
    };
    for (let m; (m = sequence.exec(text)) !== null;) {
      put(m.index);
      at = sequence.lastIndex;
      for (const code of m[1].split(';')) {
        const n = Number(code || 0);
        if (n === 0 || n === 39) colour = '';
        else if (n >= 30 && n <= 37) colour = 'c' + n;
      }
    }
    put(text.length);
    report.replaceChildren(...parts);
    report.hidden = false;
    shown.text = plain;
    copy.disabled = false;
  }

  const cannotRun = why => {
    note.textContent = '実行できませんでした: ' + why;
  };
  if (start.failed) cannotRun(start.failed);
  worker.addEventListener('message', event => {
    const result = event.data;
    if (result.ready) return;
    if (result.id !== undefined) doneId = Math.max(doneId, result.id);
    if (result.failed) {
      cannotRun(result.failed);
      return;
    }
    if (result.id !== lastId) return;  // a run asked for before the last one
    shown.result = result;
    show(result.printed);
    if (shown.downloadUrl) URL.revokeObjectURL(shown.downloadUrl);
    shown.downloadUrl = null;
    download.hidden = !result.written;
    if (result.written) {
      shown.downloadUrl = URL.createObjectURL(
        new Blob([result.written.bytes], { type: 'application/octet-stream' }));
      download.href = shown.downloadUrl;
      download.download = result.written.name;
      download.textContent = result.written.name + ' を保存';
    }
    result.shownAt = performance.now();  // since the page was opened
    result.shownMs = result.shownAt - askedAt;  // since the log, the month or the summary was given
    note.textContent = '';
    document.body.dataset.runs = String(result.id);
  });
  worker.addEventListener('error', event => cannotRun(event.message || ''));

  function choose(file) {
    if (!file) return;
    shown.file = file;
    $('chosen').textContent = file.name + '（' + file.size.toLocaleString('ja-JP') + ' バイト）';
    run();
  }

  $('log').addEventListener('change', event => choose(event.target.files[0]));
  $('month').addEventListener('change', run);
  $('summary').addEventListener('change', run);
  copy.addEventListener('click', async () => {
    try {
      await navigator.clipboard.writeText(shown.text);
    } catch (error) {
      // Where the clipboard may not be written from here: the report selected, and copied so.
      const range = document.createRange();
      range.selectNodeContents(report);
      getSelection().removeAllRanges();
      getSelection().addRange(range);
      document.execCommand('copy');
    }
    note.textContent = 'コピーしました';
  });

  // A file dropped anywhere on the page is the log; the browser never opens it in the tab.
  const drop = $('drop');
  document.addEventListener('dragover', event => {
    event.preventDefault();
    drop.classList.add('over');
  });
  document.addEventListener('dragleave', event => {
    if (event.relatedTarget === null) drop.classList.remove('over');
  });
  document.addEventListener('drop', event => {
    event.preventDefault();
    drop.classList.remove('over');
    choose(event.dataTransfer.files[0]);
  });

  nameThisMonth(new Date());
})();
