// The page: the log chosen or dropped, the month, the summary; each new log or month runs plovik
// in the worker (started by web/start.js) and shows what it printed as the console shows it, in
// its colours; each new log is then read once more for its history, every year and month that it
// holds, shown under the report as a chart and a table (年月ごとの一覧). Nothing leaves the page.
// The page reads the log for the worker, a window at a time as the run asks and one window ahead
// (serve, below): in Safari's engine only the page may read a file opened from disk. The newest
// choice wins: a run still going when the log or the month changes is ended with its worker, and
// a fresh worker runs the new choice, its history too.
'use strict';
(() => {
  const $ = id => document.getElementById(id);
  const report = $('report');
  const view = $('report-view');
  const note = $('note');  // the status line, which is announced
  const warning = $('warning');  // what the page knows of the file
  const save = $('save');
  const copy = $('copy');
  const input = $('log');
  const drop = $('drop');
  const monthChoice = $('month');
  const summaryChoice = $('summary');
  const historyView = $('history-view');
  const figureChoice = $('figure');
  const csv = $('csv');
  const decoder = new TextDecoder('shift_jis');  // the console's code page 932
  // 1,234: one formatter for every number, since a formatter is costly to make
  const grouped = new Intl.NumberFormat('ja-JP').format;

  // The last report shown, as the page shows it: its log (`chosen`: the file, and how it was
  // picked from what was dropped), its month, when it was shown, `result` what the worker said,
  // `text` the report without its colours, `note` what the page knows of the file. `start` is the
  // worker's start (its readyAt, or why it could not start), `phase` where the last choice is:
  // running, shown, stopped or failed. The tests read it, and document.body.dataset.runs, the last
  // run shown.
  const shown = {
    chosen: null, month: '', at: null, result: null, text: '', note: '', saveUrl: null, phase: '',
  };
  window.plovik = shown;
  // The log's history as the page shows it: its log (`chosen`), when it was made, what the worker
  // said (`result`: the CSV's bytes and what it left out), the rows read from the CSV, and
  // `phase`: making, shown, stopped or failed. The tests read it, and
  // document.body.dataset.histories, the last history shown.
  const made = { chosen: null, at: null, result: null, rows: [], phase: '', csvUrl: null };
  shown.history = made;
  let chosen = null;  // the log that the next run reads: { file, from (how it was picked) }
  let start;
  let lastId = 0;
  let lastHistory = 0;
  // The run in progress: { id, stage (report, or history), chosen, month, read, source, ... }.
  // A report's run of a new log goes on to its history (andHistory).
  let current = null;

  const say = text => {
    note.textContent = text;
  };
  const phase = name => {
    shown.phase = document.body.dataset.phase = name;
  };

  // The month and the summary choice, kept for the next visit where the browser keeps storage for
  // the page (never anything of the log).
  const kept = {
    get: name => {
      try {
        return localStorage.getItem('plovik.' + name);
      } catch (error) {
        return null;
      }
    },
    set: (name, value) => {
      try {
        localStorage.setItem('plovik.' + name, value);
      } catch (error) {
        // (no storage for this page: the choice lasts until it is closed)
      }
    },
  };

  // Why nothing can run, and what will: another browser, or the program itself. A worker that
  // could not start leaves the controls off, so that no choice says it again.
  const cannotRun = (why, noWasm, final) => {
    phase('failed');
    say('⚠ ' + (noWasm
      ? 'このブラウザーでは WebAssembly が使えないため、plovik を動かせません' +
        '（Safari のロックダウンモードなど）。'
      : 'plovik を動かせませんでした（' + why + '）。') +
      'ほかのブラウザーで開いてください。Windows なら zip の plovik.exe、Mac や Linux なら ' +
      'plovik コマンドでも、同じ表示が見られます。');
    if (final) {
      for (const control of [input, monthChoice, summaryChoice]) control.disabled = true;
      drop.classList.add('off');
    }
  };

  // A worker and what it says; a fresh one after a run that was ended before its end.
  function begin(next) {
    start = shown.start = next;
    if (start.failed) cannotRun(start.failed, start.noWasm, true);
    if (!start.worker) return;
    const worker = start.worker;
    worker.addEventListener('message', event => {
      if (start.worker !== worker) return;  // a worker that has been ended
      const message = event.data;
      if (message.read) serve(worker, message.read);
      else if (message.failed) broke(message.failed, message.noWasm, message.id !== undefined);
      else if (message.id !== undefined && current && message.id === current.id) {
        if (current.stage === 'history') finishHistory(current, message);
        else finish(current, message);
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
    if (run && run.stage === 'history') {
      made.phase = document.body.dataset.history = 'failed';
      showHistory();
    }
    cannotRun(why, noWasm, !started);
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
    if (run.source.reader) run.source.reader.cancel().catch(() => {});
    start.worker.terminate();
    begin(start.begin());
  }

  // ---- Reading the log for the worker ---------------------------------------------------------

  // The worker asks for a window from `position`, handing back the buffers of those it let go.
  // The page answers with the window that it read ahead when that is the one asked for (the run
  // reads on through the log), otherwise with one read now; then it reads the next one ahead, so
  // that reading the file and reading the records go on at once. Where the file's stream is a byte
  // stream (Chromium, Firefox), one stream goes on from window to window, read into the windows'
  // own buffers, so that reading a large log makes no garbage; a window elsewhere starts a new
  // stream there. Elsewhere (WebKit, whose stream reads on ahead of its reader and holds what it
  // read) each window's part of the file is read as one slice, and copied in.
  let byteStreams = true;
  try {
    new Blob().stream().getReader({ mode: 'byob' }).cancel();
  } catch (error) {
    byteStreams = false;
  }
  // A window's size: in WebKit each slice costs a round trip of its own, so fewer and larger.
  const WINDOW = (byteStreams ? 4 : 8) << 20;
  shown.window = WINDOW;  // (the benchmark's floor reads as much at a time)

  async function serve(worker, { position, buffers }) {
    const run = current;
    if (!run) return;
    const source = run.source;
    source.spare.push(...buffers);
    const ahead = source.ahead;
    source.ahead = null;
    let answer = ahead && await ahead.filled;
    if (!ahead || ahead.position !== position) {
      if (answer && answer.buffer.byteLength) source.spare.push(answer.buffer);
      answer = await fill(source, position);
    }
    if (current !== run) return;  // (ended meanwhile)
    run.read = Math.max(run.read, position + answer.n);
    if (answer.failed) run.unreadable = true;
    if (position === 0 && !answer.failed && run.looksLikeLog === undefined) {
      run.looksLikeLog = shaped(answer.buffer, answer.n);
      if (!run.looksLikeLog) warn(run);  // known now, while the run goes on
    }
    worker.postMessage({ filled: answer }, answer.buffer.byteLength ? [answer.buffer] : []);
    if (!answer.end && !answer.failed) {
      const next = position + answer.n;
      source.ahead = { position: next, filled: fill(source, next) };
    }
  }

  // Reads the file from `position` into a window: { buffer, n, end (the file ends there), failed
  // (it could not be read: changed or removed since it was chosen) }. A file that changed since it
  // was chosen is a read that failed in every engine: Chromium refuses to read it, WebKit once its
  // time has changed (in whole seconds), and where the engine reads on (Firefox) the file ends
  // before or after the size it had when it was chosen; the stream from the start is the whole
  // file's for that, which in Firefox goes on past that size.
  async function fill(source, position) {
    const file = source.file;
    let buffer = source.spare.pop() || new ArrayBuffer(WINDOW);
    let n = 0;
    let end = false;
    let failed = false;
    try {
      if (!byteStreams) {
        const stop = Math.min(position + buffer.byteLength, file.size);
        const part = new Uint8Array(await file.slice(position, stop).arrayBuffer());
        if (part.length !== Math.max(stop - position, 0)) throw new Error('changed');
        new Uint8Array(buffer).set(part);
        n = part.length;
        end = stop === file.size;
      } else {
        if (source.at !== position || !source.reader) {
          if (source.reader) source.reader.cancel().catch(() => {});
          source.reader =
            (position === 0 ? file : file.slice(position)).stream().getReader({ mode: 'byob' });
        }
        source.at = -1;  // (until this read is done)
        while (n < buffer.byteLength) {
          const { value, done } = await source.reader.read(new Uint8Array(buffer, n));
          if (!value) throw new Error('cancelled');  // the run was ended
          buffer = value.buffer;
          if ((end = done)) break;
          n += value.length;
        }
        const reached = position + n;
        if ((n > 0 && reached > file.size) || (end && reached < file.size)) {
          throw new Error('changed');
        }
        source.at = reached;
      }
    } catch (error) {
      failed = true;
      source.reader = null;
    }
    if (buffer.byteLength === 0) buffer = new ArrayBuffer(0);  // (lost in a read that failed)
    return { buffer, n: failed ? 0 : n, end: end && !failed, failed };
  }

  // Whether the first bytes of the log hold a record as the dial-up program writes it: the
  // session's date, its start and its length, "1996/05/10 07:12:00 00:12:40" (a month or a day
  // or an hour may be written " 5").
  const shaped = (buffer, n) => /\d{4}\/[ \d]\d\/[ \d]\d [ \d]\d:\d\d:\d\d [ \d]\d:\d\d:\d\d/
    .test(new TextDecoder('latin1').decode(new Uint8Array(buffer, 0, n)));

  // ---- Runs -----------------------------------------------------------------------------------

  // This month's name beside "今月", from the clock that the runs read.
  const nameThisMonth = now => {
    monthChoice.options[0].textContent = '今月（' + (now.getMonth() + 1) + '月）';
  };
  const monthName = (month, now) => (month === '' ? '今月（' + (now.getMonth() + 1) + '月）'
    : month + '月');
  // "MOSDAK.TEL の 5月", "MOSDAK.TEL の今月（5月）"
  const whatShown = (name, month) => name + ' の' + (/^\d/.test(month) ? ' ' : '') + month;

  // A run's reading of the log for the worker (serve, fill).
  const newSource = file => ({ file, reader: null, at: -1, ahead: null, spare: [] });

  function startRun() {
    const now = new Date();  // read at each run, as the program reads the clock
    nameThisMonth(now);
    if (!chosen) return;
    end();
    if (start.failed) {
      cannotRun(start.failed, start.noWasm, true);
      return;
    }
    const id = ++lastId;
    const file = chosen.file;
    const run = current = {
      id, stage: 'report', chosen, month: monthChoice.value, now, askedAt: performance.now(),
      read: 0, source: newSource(file), unreadable: false, looksLikeLog: undefined, timer: 0,
      andHistory: made.chosen !== chosen || made.phase === 'making',
    };
    // The report shown is the last choice's: dimmed at once, until this run's is there; so is the
    // history, when this run makes another.
    report.classList.add('stale');
    report.setAttribute('aria-busy', 'true');
    if (run.andHistory) dimHistory(true);
    warning.hidden = true;
    save.hidden = true;
    copy.disabled = true;
    phase('running');
    // Every run writes the summary (an empty plovik.cfg: plovik.dat in the current folder), so
    // that the page offers it as soon as it is asked for.
    start.worker.postMessage({
      id, size: file.size, argument: run.month === '' ? null : run.month,
      month: now.getMonth() + 1, day: now.getDate(), summary: true,
    });
    showProgress(run, '読んでいます…');
  }

  // The history of the log that `chosen` names, read afresh: after the report of a new log, or
  // asked for again (一覧を作る) after it was stopped.
  function startHistory(of, now, looksLikeLog, source) {
    const run = current = {
      id: 'h' + ++lastHistory, stage: 'history', chosen: of, now, askedAt: performance.now(),
      read: 0, source: source || newSource(of.file), unreadable: false, looksLikeLog, timer: 0,
    };
    if (made.csvUrl) URL.revokeObjectURL(made.csvUrl);
    Object.assign(made, { chosen: of, at: now, result: null, rows: [], phase: 'making',
      csvUrl: null });
    document.body.dataset.history = 'making';
    showHistory();
    start.worker.postMessage({ id: run.id, history: true });
    showProgress(run, '年月ごとの一覧を作っています…');
    return run;
  }

  // A run that takes a while shows how far it has read, with a stop.
  function showProgress(run, saying) {
    const file = run.chosen.file;
    run.timer = setTimeout(() => {
      if (current !== run) return;
      say(run.looksLikeLog === false ? '⚠ ' + saying + '（下に注意があります）' : saying);
      $('progress').hidden = false;
      const bar = $('bar');
      bar.max = Math.max(file.size, 1);
      const update = () => {
        bar.value = Math.min(run.read, file.size);
        const done = grouped(Math.min(run.read, file.size)) + ' / ' + grouped(file.size) +
          ' バイト';
        bar.setAttribute('aria-valuetext', done);
        $('done').textContent = done;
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

  // What the page knows of the file, above the report: a file that could not be read on, or one
  // that holds no record of the dial-up program's.
  function warn(run) {
    const name = run.chosen.file.name;
    const text = run.unreadable
      ? '⚠ 注意：' + name + ' は選んだあとで変わったか、なくなったため、読めませんでした。' +
        'もう一度選んでください。'
      : run.looksLikeLog === false
        ? '⚠ 注意：' + name + ' は MOSDAK.TEL ではないようです（通信ソフトが書く' +
          '「1996/05/10 07:12:00 00:12:40」の形の記録がありません）。'
        : '';
    warning.textContent = text;
    warning.hidden = !text;
    if (text && current === run && !$('progress').hidden) say('⚠ 読んでいます…（下に注意があります）');
    return text;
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
    shown.text = plain;
  }

  // The report shown as it is now (after a run, or after 中止 put the last one back): the
  // report, what is said of its file, the summary offered when it is asked for.
  function showShown() {
    view.hidden = !shown.result;
    report.classList.remove('stale');
    report.removeAttribute('aria-busy');
    dimHistory(false);
    copy.disabled = !shown.result;
    warning.textContent = shown.note;
    warning.hidden = !shown.note;
    offerSummary();
    if (!shown.result) return;
    const { file } = shown.chosen;
    const at = shown.at;
    $('heading').textContent = whatShown(file.name, monthName(shown.month, at)) + '（' +
      at.getFullYear() + '年' + (at.getMonth() + 1) + '月' + at.getDate() + '日に表示）';
  }

  // plovik.dat offered beside the report while the summary is asked for, as the program writes it
  // with plovik.cfg: at once, since every run writes it (while its history is made too).
  function offerSummary() {
    const written = shown.result && shown.result.written;
    const offered = summaryChoice.checked && Boolean(written) &&
      (!current || current.stage === 'history');
    if (offered && !shown.saveUrl) {
      shown.saveUrl = URL.createObjectURL(
        new Blob([written.bytes], { type: 'application/octet-stream' }));
      save.href = shown.saveUrl;
      save.download = written.name;
      save.textContent = written.name + ' を保存';
    }
    save.hidden = !offered;
  }

  // The chooser names the log shown (or the one being read), with its size.
  function label(file, from) {
    $('chosen').textContent = file
      ? file.name + '（' + grouped(file.size) + ' バイト）' + (from ? '　' + from : '')
      : 'ここに MOSDAK.TEL をドロップ';
    try {
      const files = new DataTransfer();
      if (file) files.items.add(file);
      input.files = files.files;
    } catch (error) {
      // (a browser that cannot give the chooser a file: it stays empty)
    }
  }

  function finish(run, result) {
    current = null;
    stopProgress(run);
    if (shown.saveUrl) URL.revokeObjectURL(shown.saveUrl);
    Object.assign(shown, {
      chosen: run.chosen, month: run.month, at: run.now, result, saveUrl: null,
    });
    show(result.printed);
    shown.note = warn(run);
    showShown();
    const what = whatShown(run.chosen.file.name, monthName(run.month, run.now));
    say((shown.note ? '⚠ ' + what + 'を表示しました（下に注意があります）。' : what + 'を表示しました。') +
      (run.chosen.from ? run.chosen.from : ''));
    result.shownAt = performance.now();  // since the page was opened
    // since the log or the month was given
    result.shownMs = result.shownAt - run.askedAt;
    phase('shown');
    document.body.dataset.runs = String(result.id);
    if (run.unreadable && (run.andHistory || made.chosen === run.chosen)) {
      // The log cannot be read on: its history cannot be made either, and one made before is of
      // the log as it was.
      if (made.csvUrl) URL.revokeObjectURL(made.csvUrl);
      Object.assign(made, { chosen: run.chosen, at: run.now, result: null, rows: [],
        phase: 'failed', csvUrl: null });
      document.body.dataset.history = 'failed';
      showHistory();
      return;
    }
    if (!run.andHistory) return;
    startHistory(run.chosen, run.now, run.looksLikeLog, run.source).said = note.textContent;
  }

  // ---- The history ----------------------------------------------------------------------------

  // The five figures of a month, in the CSV's order after its year and month.
  const FIGURES = [['通話料金', '円'], ['通話時間', '分'], ['課金', '円'], ['ログイン回数', '回'],
    ['早朝ログイン回数', '回']];

  // The rows of the history's CSV (UTF-8, a byte-order mark, CR LF, a header line): each
  // { year, month, figures: [the five] }, in the CSV's order, which is the years' and months'.
  function rowsOf(bytes) {
    const lines = new TextDecoder('utf-8').decode(bytes).split('\r\n').slice(1);
    return lines.filter(line => line !== '').map(line => {
      const [year, month, ...figures] = line.split(',').map(Number);
      return { year, month, figures };
    });
  }

  function finishHistory(run, message) {
    current = null;
    stopProgress(run);
    const failed = message.status !== 0 || !message.history || message.history.unreadable;
    const result = Object.assign({ ms: message.ms }, message.history);
    Object.assign(made, {
      result, rows: failed ? [] : rowsOf(result.csv), phase: failed ? 'failed' : 'shown',
    });
    if (!failed) {
      made.csvUrl = URL.createObjectURL(new Blob([result.csv], { type: 'text/csv' }));
    }
    showHistory();
    // What the status line said of the report, now with the history.
    if (run.said !== undefined && note.textContent === run.said && !failed) {
      say(run.said + '年月ごとの一覧も作りました。');
    } else if (failed) {
      say('⚠ ' + run.chosen.file.name + ' を読めなかったため、年月ごとの一覧を作れませんでした。');
    }
    result.shownAt = performance.now();
    result.shownMs = result.shownAt - run.askedAt;  // since the history was asked for
    document.body.dataset.history = made.phase;
    document.body.dataset.histories = run.id.slice(1);
  }

  // The history dimmed while a run makes another, as the report is.
  function dimHistory(on) {
    historyView.classList.toggle('stale', on);
    if (on) historyView.setAttribute('aria-busy', 'true');
    else historyView.removeAttribute('aria-busy');
  }

  const yearMonth = row => row.year + '年' + row.month + '月';
  const figureText = (value, f) => grouped(value) + FIGURES[f][1];

  // The history as it is now: its log and the months it spans, what it left out, the chart and
  // the table, the CSV offered; or why there is none.
  function showHistory() {
    historyView.hidden = !made.chosen;
    if (!made.chosen) return;
    const rows = made.rows;
    const { file } = made.chosen;
    const spans = rows.length ? '、' + yearMonth(rows[0]) + '〜' + yearMonth(rows[rows.length - 1]) +
      '（' + rows.length + 'か月）' : '';
    $('history-heading').textContent = file.name + spans;
    const stateText = {
      making: '年月ごとの一覧を作っています…',
      stopped: '中止したため、一覧はありません。「一覧を作る」で作り直せます。',
      failed: file.name + ' を読めなかったため、一覧はありません。選んだあとで変わったときは、' +
        'もう一度選んでください。',
      shown: rows.length ? '' : file.name + ' には、年と月の読める記録がありません。',
    }[made.phase] || '';
    $('history-state').textContent = stateText;
    $('history-state').hidden = !stateText;
    $('make').hidden = made.phase !== 'stopped';
    // What the history left out.
    const r = made.result;
    const left = [];
    if (made.phase === 'shown' && r.noMonth > 0) {
      left.push('月の欄が 1〜12 でない記録が ' + grouped(r.noMonth) + ' 件あり、一覧には入っていません。');
    }
    if (made.phase === 'shown' && r.otherYears > 0) {
      left.push('一覧はログに出てくる順に ' + r.yearsKept + ' 年分までです。それより後に出てきた年の記録 ' +
        grouped(r.otherYears) + ' 件は入っていません。');
    }
    $('history-note').textContent = left.length ? '⚠ 注意：' + left.join('') : '';
    $('history-note').hidden = !left.length;
    const any = made.phase === 'shown' && rows.length > 0;
    $('history-shown').hidden = !any;
    csv.hidden = !any;
    if (any) {
      csv.href = made.csvUrl;
      csv.download = file.name.replace(/\.[^.]*$/, '') + '-年月ごとの一覧.csv';
    }
    figureChoice.disabled = !any;
    if (made.tabled !== made.result) {
      table();
      made.tabled = made.result;
    }
    drawChart();
  }

  // The table: each month's five figures, chronologically, each year's total after its months.
  function table() {
    const t = $('history-table');
    for (const body of Array.from(t.tBodies)) body.remove();
    const cell = (tag, text, scope) => {
      const c = document.createElement(tag);
      c.textContent = text;
      if (scope) c.scope = scope;
      return c;
    };
    // A line's head is its year and month; on a narrow screen the year is shown on a line of its
    // own above its months instead (.year-line), and kept on every line for those who hear it.
    const line = (head, figures, kind) => {
      const tr = document.createElement('tr');
      if (kind) tr.className = kind;
      const th = cell('th', '', 'row');
      const year = document.createElement('span');
      year.className = 'year';
      [year.textContent, th.textContent] = head;
      th.prepend(year);
      tr.append(th, ...figures.map(v => cell('td', grouped(v))));
      return tr;
    };
    let body = null;
    let sums = null;
    const close = year => {
      body.append(line([year + '年', ' 計'], sums, 'total'));
      t.append(body);
    };
    made.rows.forEach((row, i) => {
      if (!body || made.rows[i - 1].year !== row.year) {
        if (body) close(made.rows[i - 1].year);
        body = document.createElement('tbody');
        const yearLine = document.createElement('tr');
        yearLine.className = 'year-line';
        yearLine.setAttribute('aria-hidden', 'true');
        const th = cell('th', row.year + '年');
        th.colSpan = 6;
        yearLine.append(th);
        body.append(yearLine);
        sums = [0, 0, 0, 0, 0];
      }
      body.append(line([row.year + '年', row.month + '月'], row.figures, ''));
      row.figures.forEach((v, f) => { sums[f] += v; });
    });
    if (body) close(made.rows[made.rows.length - 1].year);
  }

  // A step of 1, 2 or 5 times a power of ten, the nearest above `rough`.
  function niceStep(rough) {
    const power = 10 ** Math.floor(Math.log10(rough));
    return [1, 2, 5, 10].map(m => m * power).find(step => step >= rough);
  }

  // The chart: a bar for each month of the figure chosen, in plain SVG, drawn to the width of its
  // place (again when that changes, so that its text keeps its size), each year twelve places of
  // which its months fill theirs, the axis in the figure's unit.
  const SVG = 'http://www.w3.org/2000/svg';
  function drawChart() {
    const figure = $('chart');
    const old = figure.querySelector('svg');
    if (old) old.remove();
    const f = Number(figureChoice.value);
    $('chart-title').textContent = '月ごとの' + FIGURES[f][0] + '（' + FIGURES[f][1] + '）';
    const rows = made.rows;
    if (!rows.length || $('history-shown').hidden) return;
    const svg = document.createElementNS(SVG, 'svg');
    const add = (parent, tag, attributes, text) => {
      const e = document.createElementNS(SVG, tag);
      for (const [name, value] of Object.entries(attributes)) e.setAttribute(name, value);
      if (text !== undefined) e.textContent = text;
      parent.append(e);
      return e;
    };
    const width = Math.max(Math.floor(figure.clientWidth), 240);
    const height = 220;
    const values = rows.map(row => row.figures[f]);
    const most = Math.max(0, ...values);
    const least = Math.min(0, ...values);
    const step = niceStep((most - least) / 4 || 1);
    const top = Math.max(Math.ceil(most / step), least === most ? 1 : 0) * step;
    const bottom = Math.floor(least / step) * step;
    const ticks = [];
    for (let v = bottom; v <= top; v += step) ticks.push(v);
    // The axis' labels in 12 px digits, about 7 px each.
    const left = 10 + 7 * Math.max(...ticks.map(v => grouped(v).length));
    const [right, above, below] = [6, 20, 30];
    const plot = { x: left, y: above, w: width - left - right, h: height - above - below };
    const y = v => plot.y + (top - v) / (top - bottom) * plot.h;
    const years = [...new Set(rows.map(row => row.year))];
    const place = plot.w / (years.length * 12);
    svg.setAttribute('viewBox', `0 0 ${width} ${height}`);
    svg.setAttribute('width', '100%');
    svg.setAttribute('role', 'img');
    svg.setAttribute('aria-label', $('chart-title').textContent + 'の棒グラフ。数字は下の表にあります。');
    add(svg, 'text', { x: 0, y: 12, class: 'unit' }, FIGURES[f][1]);
    for (const v of ticks) {
      add(svg, 'line', { x1: plot.x, x2: plot.x + plot.w, y1: y(v), y2: y(v),
        class: v === 0 ? 'zero' : 'grid' });
      add(svg, 'text', { x: plot.x - 4, y: y(v) + 4, 'text-anchor': 'end' }, grouped(v));
    }
    // A year's label where it has room, "1996" about 30 px: every year, or every second...
    const every = Math.ceil(34 / (12 * place));
    years.forEach((year, i) => {
      const x = plot.x + i * 12 * place;
      add(svg, 'line', { x1: x, x2: x, y1: plot.y, y2: plot.y + plot.h + 4, class: 'grid' });
      if (i % every === 0) add(svg, 'text', { x: x + 2, y: height - 10 }, String(year));
    });
    const at = new Map(years.map((year, i) => [year, i]));
    rows.forEach((row, i) => {
      const v = values[i];
      const x = plot.x + (at.get(row.year) * 12 + row.month - 1) * place;
      const bar = add(svg, 'rect', {
        x: x + place * 0.15, width: Math.max(place * 0.7, 0.5), y: Math.min(y(v), y(0)),
        height: Math.abs(y(v) - y(0)), class: 'bar', 'data-value': v,
      });
      add(bar, 'title', {}, yearMonth(row) + ' ' + figureText(v, f));
    });
    figure.append(svg);
  }

  // ---- The controls ---------------------------------------------------------------------------

  function choose(file, from = '') {
    if (!file || input.disabled) return;
    chosen = { file, from };
    label(file, from);
    startRun();
  }

  // What was dropped: a file, several (the one named MOSDAK.TEL, in any case, if there is one),
  // or a folder (the MOSDAK.TEL in it). `dropped` is each file or folder as { file, entry }, taken
  // while the drop lasts.
  const isLog = name => name.toUpperCase() === 'MOSDAK.TEL';
  async function take(dropped) {
    const folders = dropped.filter(d => d.entry && d.entry.isDirectory).map(d => d.entry);
    const files = dropped.filter(d => d.file && !(d.entry && d.entry.isDirectory))
      .map(d => d.file);
    const count = dropped.length;
    const log = files.find(file => isLog(file.name));
    if (log) {
      choose(log, count > 1 ? 'ドロップされた ' + count + ' 個のうち、' + log.name + ' を使いました。'
        : '');
      return;
    }
    let unread = null;  // a folder that the browser would not read
    for (const folder of folders) {
      const inside = await logIn(folder);
      if (inside === false) unread = unread || folder;
      else if (inside) {
        choose(inside, 'フォルダー ' + folder.name + ' の中の ' + inside.name + ' を使いました。');
        return;
      }
    }
    if (files.length) {
      choose(files[0], count > 1 ? 'ドロップされた ' + count + ' 個に MOSDAK.TEL がないため、最初の ' +
        files[0].name + ' を使いました。' : '');
    } else if (unread) {
      say('⚠ このブラウザーでは、フォルダー ' + unread.name + ' の中を読めません。' +
        'フォルダーを開いて、中の MOSDAK.TEL を選ぶか、ドロップしてください。');
    } else if (folders.length) {
      say('⚠ フォルダー ' + folders[0].name + ' の中に MOSDAK.TEL が見つかりません。' +
        'MOSDAK.TEL の入ったフォルダーか、MOSDAK.TEL そのものをドロップしてください。');
    }
  }
  // The file named MOSDAK.TEL in a dropped folder; null when there is none, false when the
  // browser does not read the folder (Chromium, from file://).
  async function logIn(folder) {
    try {
      const reader = folder.createReader();
      for (;;) {
        const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
        if (batch.length === 0) return null;
        const entry = batch.find(e => e.isFile && isLog(e.name));
        if (entry) return await new Promise((resolve, reject) => entry.file(resolve, reject));
      }
    } catch (error) {
      return false;
    }
  }

  // The chooser emptied as it opens, so that choosing the same log again (it grows with every
  // session) runs again; given back the log shown when it is closed without a choice.
  input.addEventListener('click', () => {
    input.value = '';
  });
  input.addEventListener('cancel', () => label(shown.chosen && shown.chosen.file,
    shown.chosen && shown.chosen.from));
  input.addEventListener('change', () => {
    if (input.files[0]) choose(input.files[0]);
  });
  monthChoice.addEventListener('change', () => {
    kept.set('month', monthChoice.value);
    startRun();
  });
  summaryChoice.addEventListener('change', () => {
    kept.set('summary', summaryChoice.checked ? '1' : '');
    offerSummary();
  });
  // 中止: the run ended, and the last report back, with its log and its month; the focus on the
  // chooser. While the history is made, the report stays, and the history is said to be stopped,
  // with a button that makes it again.
  $('stop').addEventListener('click', () => {
    if (current && current.stage === 'history') {
      end();
      Object.assign(made, { phase: 'stopped' });
      document.body.dataset.history = 'stopped';
      showHistory();
      say('年月ごとの一覧を作るのを中止しました。');
      input.focus();
      return;
    }
    end();
    chosen = shown.chosen;
    label(chosen && chosen.file, chosen && chosen.from);
    if (shown.result) monthChoice.value = shown.month;
    kept.set('month', monthChoice.value);
    showShown();
    phase('stopped');
    say(shown.result ? '中止しました。表示は前のまま（' +
      whatShown(shown.chosen.file.name, monthName(shown.month, shown.at)) + '）です。'
      : '中止しました。');
    input.focus();
  });
  $('make').addEventListener('click', () => {
    if (!shown.chosen) return;
    end();
    chosen = shown.chosen;
    startHistory(shown.chosen, new Date(), undefined, null);
  });
  figureChoice.addEventListener('change', () => {
    kept.set('figure', figureChoice.value);
    drawChart();
  });
  // The chart drawn again to the width of its place when that changes.
  let drawn = 0;
  new ResizeObserver(() => {
    const width = $('chart').clientWidth;
    if (width === drawn) return;
    drawn = width;
    drawChart();
  }).observe($('chart'));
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
    say(copied ? 'コピーしました。' : '⚠ コピーできませんでした。表示を選んで、コピーしてください。');
  });

  // A file dropped anywhere on the page is the log; the browser never opens it in the tab.
  document.addEventListener('dragover', event => {
    event.preventDefault();
    if (!input.disabled) drop.classList.add('over');
  });
  document.addEventListener('dragleave', event => {
    if (event.relatedTarget === null) drop.classList.remove('over');
  });
  document.addEventListener('drop', event => {
    event.preventDefault();
    drop.classList.remove('over');
    if (input.disabled) return;
    const items = Array.from(event.dataTransfer.items || []).filter(item => item.kind === 'file');
    take(items.length
      ? items.map(item => ({ file: item.getAsFile(),
        entry: item.webkitGetAsEntry ? item.webkitGetAsEntry() : null }))
      : Array.from(event.dataTransfer.files, file => ({ file, entry: null })));
  });

  // The page is the script's from here: the text that said it was not is gone.
  $('waiting').remove();
  $('app').hidden = false;
  const month = kept.get('month');
  if (month !== null && Array.from(monthChoice.options, o => o.value).includes(month)) {
    monthChoice.value = month;
  }
  summaryChoice.checked = kept.get('summary') === '1';
  const figure = kept.get('figure');
  if (figure !== null && Array.from(figureChoice.options, o => o.value).includes(figure)) {
    figureChoice.value = figure;
  }
  begin(window.plovikStart);
  nameThisMonth(new Date());
})();
