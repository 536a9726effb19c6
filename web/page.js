// The page: the log chosen or dropped, the month, the summary; each change runs plovik in the
// worker (started by web/start.js) and shows what it printed as the console shows it, in its
// colours. Nothing leaves the page. The page reads the log for the worker, a window at a time as
// the run asks (serve, below): in Safari's engine only the page may read a file opened from disk.
// The newest choice wins: a run still going when the log, the month or the summary changes is
// ended with its worker, and a fresh worker runs the new choice.
'use strict';
(() => {
  const $ = id => document.getElementById(id);
  const report = $('report');
  const status = $('note');  // the status line, which is announced
  const warning = $('warning');  // below the report: what the page knows of the file
  const download = $('download');
  const copy = $('copy');
  const input = $('log');
  const decoder = new TextDecoder('shift_jis');  // the console's code page 932
  const bytes = n => n.toLocaleString('ja-JP');

  // The last run, as the page shows it; `result` is what the worker said, `start` the worker's
  // start (its readyAt, or why it could not start), `phase` where the last choice is: running,
  // shown, stopped or failed. The tests read it, and document.body.dataset.runs, the last run
  // shown.
  const shown = { file: null, result: null, text: '', note: '', downloadUrl: null, phase: '' };
  window.plovik = shown;
  let start;
  let lastId = 0;
  let current = null;  // the run in progress: { id, file, read, unreadable, looksLikeLog, ... }

  const say = text => {
    status.textContent = text;
  };
  const phase = name => {
    shown.phase = document.body.dataset.phase = name;
  };
  // Why nothing can run, and what will: the zip's program, or another browser.
  const cannotRun = (why, noWasm) => {
    phase('failed');
    say('⚠ ' + (noWasm
      ? 'このブラウザーでは WebAssembly が使えないため、plovik を動かせません' +
        '（Safari のロックダウンモードなど）。'
      : 'plovik を動かせませんでした（' + why + '）。') +
      'zip の plovik.exe を使うか、ほかのブラウザーで開いてください。');
  };

  // A worker and what it says; a fresh one after a run that was ended before its end.
  function begin(next) {
    start = shown.start = next;
    if (start.failed) cannotRun(start.failed, start.noWasm);
    if (!start.worker) return;
    const worker = start.worker;
    worker.addEventListener('message', event => {
      if (start.worker !== worker) return;  // a worker that has been ended
      const message = event.data;
      if (message.read) serve(worker, message.read);
      else if (message.failed) broke(message.failed, message.noWasm, message.id !== undefined);
      else if (message.id !== undefined && current && message.id === current.id) {
        finish(current, message);
      }
    });
    worker.addEventListener('error', event => {
      if (start.worker === worker) broke(event.message || 'error', false, start.readyAt !== null);
    });
  }

  // The worker could not start, or a run broke it: said, and a fresh worker for the next choice
  // when it had started.
  function broke(why, noWasm, started) {
    const run = current;
    current = null;
    if (run) stopProgress(run);
    cannotRun(why, noWasm);
    if (started) {
      start.worker.terminate();
      begin(start.begin());
    }
  }

  // Ends the run in progress, if any: its worker with it, and a fresh one started.
  function end() {
    const run = current;
    if (!run) return;
    current = null;
    stopProgress(run);
    if (run.reader) run.reader.cancel().catch(() => {});
    start.worker.terminate();
    begin(start.begin());
  }

  // ---- Reading the log for the worker ---------------------------------------------------------

  // The worker hands the page its window to fill from `position` after its first `kept` bytes.
  // Where the file's stream is a byte stream (Chromium, Firefox), it is read from where the run
  // reads into the window itself, so that reading a large log makes no garbage; a read elsewhere
  // starts a new stream there. Elsewhere (WebKit, whose stream reads on ahead of its reader, and
  // holds what it read) the window's part of the file is read as one slice, and copied in.
  let byteStreams = true;
  try {
    new Blob().stream().getReader({ mode: 'byob' }).cancel();
  } catch (error) {
    byteStreams = false;
  }
  async function serve(worker, { position, kept, buffer }) {
    const run = current;
    let n = kept;
    let atEnd = false;
    let failed = false;
    try {
      if (!run) throw new Error('no run');
      if (!byteStreams) {
        const end = Math.min(position + buffer.byteLength - kept, run.file.size);
        const part = new Uint8Array(await run.file.slice(position, end).arrayBuffer());
        new Uint8Array(buffer, n).set(part);
        n += part.length;
        atEnd = end === run.file.size;
      } else {
        if (run.position !== position || !run.reader) {
          if (run.reader) run.reader.cancel().catch(() => {});
          run.reader = run.file.slice(position).stream().getReader({ mode: 'byob' });
          run.position = position;
        }
        while (n < buffer.byteLength) {
          const { value, done } = await run.reader.read(new Uint8Array(buffer, n));
          if (!value) throw new Error('cancelled');  // the run was ended
          buffer = value.buffer;
          if ((atEnd = done)) break;
          n += value.length;
        }
      }
    } catch (error) {
      // The browser cannot read it (changed or gone since it was chosen): a read error.
      failed = true;
      if (run) run.unreadable = true;
    }
    if (run && !failed) {
      run.position = position + n - kept;
      run.read = Math.max(run.read, run.position);
      if (position === 0 && run.looksLikeLog === undefined) run.looksLikeLog = shaped(buffer, n);
    }
    if (buffer.byteLength === 0) buffer = new ArrayBuffer(0);  // (lost in a read that failed)
    worker.postMessage({ filled: { buffer, n: n - kept, end: atEnd, failed } }, [buffer]);
  }

  // Whether the first bytes of the log hold a record as the dial-up program writes it: the
  // session's date, its start and its length, "1996/05/10 07:12:00 00:12:40" (a month or a day
  // or an hour may be written " 5").
  const shaped = (buffer, n) => /\d{4}\/[ \d]\d\/[ \d]\d [ \d]\d:\d\d:\d\d [ \d]\d:\d\d:\d\d/
    .test(new TextDecoder('latin1').decode(new Uint8Array(buffer, 0, n)));

  // ---- Runs -----------------------------------------------------------------------------------

  // This month's name beside "今月", from the clock that the runs read.
  const nameThisMonth = now => {
    $('month').options[0].textContent = '今月（' + (now.getMonth() + 1) + '月）';
  };

  function run() {
    const now = new Date();  // read at each run, as the program reads the clock
    nameThisMonth(now);
    if (!shown.file) return;
    end();
    if (start.failed) {
      cannotRun(start.failed, start.noWasm);
      return;
    }
    const month = $('month').value;
    const id = ++lastId;
    current = {
      id, file: shown.file, askedAt: performance.now(), read: 0, position: -1, reader: null,
      unreadable: false, looksLikeLog: undefined, timer: 0,
    };
    // The report shown is the last choice's: dimmed at once, until this run's is there.
    report.classList.add('stale');
    report.setAttribute('aria-busy', 'true');
    warning.hidden = true;
    download.hidden = true;
    copy.disabled = true;
    phase('running');
    start.worker.postMessage({
      id, size: shown.file.size, argument: month === '' ? null : month,
      month: now.getMonth() + 1, day: now.getDate(), summary: $('summary').checked,
    });
    // A run that takes a while shows how far it has read, with a stop.
    const run = current;
    run.timer = setTimeout(() => {
      if (current !== run) return;
      say('読んでいます…');
      $('progress').hidden = false;
      const bar = $('bar');
      bar.max = Math.max(run.file.size, 1);
      const update = () => {
        bar.value = run.read;
        $('done').textContent = bytes(run.read) + ' / ' + bytes(run.file.size) + ' バイト';
      };
      update();
      run.timer = setInterval(update, 100);
    }, 500);
  }

  function stopProgress(run) {
    clearTimeout(run.timer);
    clearInterval(run.timer);
    $('progress').hidden = true;
  }

  // The console's bytes as text and colours: each SGR sequence (ESC [ n m) sets the colour of what
  // follows, 0 puts it back.
  function show(printed) {
    const text = decoder.decode(printed);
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
    report.classList.remove('stale');
    report.removeAttribute('aria-busy');
    shown.text = plain;
    copy.disabled = false;
    fit();
  }

  // The report's lines whole on a narrow screen: its font made smaller until the widest fits,
  // since wrapping would break its columns.
  function fit() {
    report.style.fontSize = '';
    const style = getComputedStyle(report);
    const padding = parseFloat(style.paddingLeft) + parseFloat(style.paddingRight);
    const room = report.clientWidth - padding;
    const needed = report.scrollWidth - padding;
    if (needed > room && room > 0) {
      report.style.fontSize = (parseFloat(style.fontSize) * room / needed * 0.98) + 'px';
    }
  }
  addEventListener('resize', () => {
    if (!report.hidden) fit();
  });

  function finish(run, result) {
    current = null;
    stopProgress(run);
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
    // Below the program's own message, what the page knows of the file.
    shown.note = run.unreadable
      ? '⚠ 注意: ' + run.file.name + ' は選んだあとで変わったか、なくなったため、読めませんでした。' +
        'もう一度選んでください。'
      : run.looksLikeLog === false
        ? '⚠ 注意: ' + run.file.name + ' は MOSDAK.TEL ではないようです（通信ソフトが書く' +
          '「1996/05/10 07:12:00 00:12:40」の形の記録がありません）。'
        : '';
    warning.textContent = shown.note;
    warning.hidden = !shown.note;
    const month = $('month');
    say((shown.note ? '⚠ 表示しました（下に注意があります）: ' : '表示しました: ') + run.file.name +
      '、' + month.options[month.selectedIndex].textContent);
    result.shownAt = performance.now();  // since the page was opened
    // since the log, the month or the summary was given
    result.shownMs = result.shownAt - run.askedAt;
    phase('shown');
    document.body.dataset.runs = String(result.id);
  }

  // ---- The controls ---------------------------------------------------------------------------

  function choose(file) {
    if (!file) return;
    shown.file = file;
    $('chosen').textContent = file.name + '（' + bytes(file.size) + ' バイト）';
    run();
  }

  // The chooser emptied after each choice, so that choosing the same log again (it grows with
  // every session) runs again.
  input.addEventListener('change', () => {
    const file = input.files[0];
    input.value = '';
    choose(file);
  });
  $('month').addEventListener('change', run);
  $('summary').addEventListener('change', run);
  $('stop').addEventListener('click', () => {
    end();
    report.hidden = true;
    copy.disabled = true;
    phase('stopped');
    say('中止しました。');
  });
  copy.addEventListener('click', async () => {
    say('');
    let copied = true;
    try {
      await navigator.clipboard.writeText(shown.text);
    } catch (error) {
      // Where the clipboard may not be written from here: the report selected, and copied so.
      const range = document.createRange();
      range.selectNodeContents(report);
      getSelection().removeAllRanges();
      getSelection().addRange(range);
      try {
        copied = document.execCommand('copy');
      } catch (refused) {
        copied = false;
      }
    }
    say(copied ? 'コピーしました' : '⚠ コピーできませんでした。表示を選んで、コピーしてください。');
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

  begin(window.plovikStart);
  nameThisMonth(new Date());
})();
