// plovik.html held to the native program, in each engine (web/test/browser.js: chromium,
// firefox-esr, WebKit). Each case is run in the page as a user makes it (the log chosen or
// dropped, the month picked, the summary ticked and plovik.dat saved) and by the native plovik
// under faketime at the same date, in a folder that holds the same log (and an empty plovik.cfg
// when the summary is ticked). Each case must give the same exit status, the same console bytes,
// the same report on the page (its text and colours, as the native bytes read through iconv give
// them) and the same plovik.dat, offered by the page and saved from it byte for byte, or none on
// both sides.
//   In chromium, from file://: one table of cases.
//   In every engine, from file:// and from a static web server on the loopback: the sample at a
// few months, a summary, a drop, a damaged log; the same log chosen again after it grew; no
// request made by the page or a worker beyond the page itself and its worker's script, and every
// fetch refused; from the server, the report copied as text, the page served with the headers
// that a server may add, and under a server's policy that forbids its scripts. The log's history
// (年月ごとの一覧) held to plovik_history's, on a phone of 390 px: its CSV, saved too, byte for
// byte, its table, its chart of each figure. Then logs of 50,000 and 1,000,000 records and one
// past 2 GiB, each report and history held to the native ones, with the browser's memory above
// idle while it reads that one (web/test/memory.js), and another log chosen while it does.
// web/test/test.js runs it: prepare() once, then inEngine() in each engine.
'use strict';
const fs = require('fs');
const path = require('path');
const browser = require('./browser');
const memory = require('./memory');
const {
  env, sleep, check, MAY, runNative, plainText, differences, sampleLog, bigLog, generatedLog,
  historyNative, historyDifferences, chartDifferences,
} = require('./common');

// ---- The logs ----------------------------------------------------------------------------------

const logs = {};
function log(name, bytes) {
  logs[name] = path.join(env('SCRATCH'), name + '.TEL');
  fs.writeFileSync(logs[name], bytes);
}
const generated = (name, ...args) => {
  logs[name] = generatedLog(path.join(env('SCRATCH'), name + '.TEL'), ...args);
};
// Bytes from a fixed generator, the same on every run.
function noise(size, seed) {
  const bytes = Buffer.alloc(size);
  let x = seed;
  for (let i = 0; i < size; i++) {
    x = (Math.imul(x, 1103515245) + 12345) >>> 0;
    bytes[i] = x >>> 24;
  }
  return bytes;
}
const crs = n => Buffer.alloc(n, 0x0d);
function everyNth(bytes, n, insert) {
  const parts = [];
  for (let at = 0; at < bytes.length; at += n) parts.push(bytes.subarray(at, at + n), insert);
  return Buffer.concat(parts);
}

function makeLogs() {
  const sample = fs.readFileSync(sampleLog());
  logs.sample = sampleLog();
  generated('chrono', '--records', '5000', '--seed', '7');
  generated('shuffled', '--records', '5000', '--seed', '3', '--shuffle');
  generated('short', '--records', '40', '--from', '1997/03');
  generated('years', '--years', '5', '--seed', '11', '--from', '1995/04');
  // Damaged, as logs reach users: cut short inside a record; CR LF rewritten to LF; a Ctrl-Z in a
  // record and Ctrl-Z padding; runs of CRs; months written " 5"; random bytes; NUL bytes; 200,000
  // CRs, across the reader's buffer, before the records; and an empty file.
  log('cut', sample.subarray(0, sample.length - 23));
  log('lf', Buffer.from(sample.filter(b => b !== 0x0d)));
  {
    const z = Buffer.concat([sample, Buffer.alloc(100, 0x1a)]);
    z[300 * 56 + 5] = 0x1a;
    log('ctrlz', z);
  }
  log('crruns', everyNth(sample, 1000, crs(50)));
  log('spaced', Buffer.from(sample.toString('latin1').replace(/^(\d{4})\/0/gm, '$1/ '), 'latin1'));
  log('random', noise(65536, 1));
  log('nul', Buffer.alloc(4096));
  log('crsfirst', Buffer.concat([crs(200000), sample]));
  log('empty', Buffer.alloc(0));
  // The large logs: a lifetime's 50,000 records, 1,000,000 records, and a log past 2 GiB.
  generated('lifetime', '--records', '50000');
  generated('million', '--records', '1000000');
  logs.big = bigLog(path.join(env('SCRATCH'), 'big.TEL'));
}

// ---- The cases ---------------------------------------------------------------------------------

const months = ['', '1', '2', '3', '4', '5', '6', '7', '8', '9', '10', '11', '12'];
// log, how it is given, the month ('' for this month), the summary, the date.
const cases = [
  // Every month that the page offers, on the sample; this month on other days.
  ...months.map(month => ({ log: 'sample', via: 'choose', month, date: MAY })),
  { log: 'sample', via: 'choose', month: '', date: '2026-01-03 09:00:00' },
  { log: 'sample', via: 'choose', month: '', date: '2026-12-31 23:00:00' },
  // The summary ticked after the report is shown: offered at once, with no run; then written with
  // each run, and on a run that fails (no such month), none.
  { log: 'sample', via: 'choose', month: '5', date: MAY },
  { log: 'sample', via: 'choose', month: '5', summary: true, date: MAY },
  { log: 'sample', via: 'choose', month: '', summary: true, date: '2026-02-10 08:00:00' },
  { log: 'short', via: 'drop', month: '7', summary: true, date: MAY },
  { log: 'short', via: 'drop', month: '3', summary: true, date: '2026-03-15 12:00:00' },
  // Generated logs, dropped: the months in blocks over several years, and shuffled.
  ...['', '1', '6', '12'].map(month => ({ log: 'chrono', via: 'drop', month, date: MAY })),
  { log: 'chrono', via: 'drop', month: '2', summary: true, date: MAY },
  ...['', '4', '9'].map(month => ({ log: 'shuffled', via: 'drop', month, date: MAY })),
  { log: 'shuffled', via: 'drop', month: '11', summary: true, date: MAY },
  // Damaged logs.
  ...['cut', 'lf', 'ctrlz', 'crruns', 'spaced', 'random', 'nul', 'crsfirst', 'empty']
    .flatMap(name => [
      { log: name, via: 'drop', month: '5', date: MAY },
      { log: name, via: 'drop', month: '12', summary: true, date: MAY },
    ]),
];

// Makes the page's state the case's and gives the case's run: the summary ticked or unticked
// (which makes no run: the page offers the summary of the report shown at once), the log given
// when it changes, the month picked (picked again when nothing else changed, so that it runs).
async function pageRun(page, state, c) {
  const summary = Boolean(c.summary);
  const onlySummary = state.log === c.log && state.month === c.month && state.date === c.date &&
    state.summary !== summary;
  await browser.setDate(page, c.date);
  await browser.setSummary(page, summary);  // (the page may open with it ticked: kept from before)
  let result;
  const act = async action => { result = await browser.runAfter(page, action); };
  if (onlySummary) {
    result = await browser.shownNow(page);
  } else if (state.log !== c.log) {
    // Without a log nothing runs: the month is set before the first one.
    if (state.log === null) await browser.selectMonth(page, c.month);
    else if (state.month !== c.month) await act(() => browser.selectMonth(page, c.month));
    await act(() => (c.via === 'drop' ? browser.drop : browser.choose)(page, logs[c.log]));
  } else {
    await act(() => browser.selectMonth(page, c.month));
  }
  Object.assign(state, { log: c.log, month: c.month, summary, date: c.date });
  return result;
}
const fresh = () => ({ log: null, month: '', summary: false, date: null });

const caseName = c => `${c.log} (${c.via === 'drop' ? 'dropped' : 'chosen'}), ` +
  `${c.month === '' ? 'this month' : 'month ' + c.month}${c.summary ? ', summary' : ''}, ` +
  c.date.slice(0, 10);

// A case of the table, its run held to the native one, and the plovik.dat saved from the page.
const held = (page, state, c, label) => check(label + caseName(c), async () => {
  const result = await pageRun(page, state, c);
  return differences(result, runNative(logs[c.log], c.month, c.summary, c.date),
    await browser.download(page));
});

// ---- The pages served --------------------------------------------------------------------------

// The page's own policy, from its <meta>, which a server may send as its header too.
const ownPolicy = html => /http-equiv="Content-Security-Policy" content="([^"]*)"/.exec(html)[1];
// Headers that a server may add: its own copy of the page's policy (with frame-ancestors, which
// only a header can give), and the usual ones for a static site.
const serverHeaders = html => ({
  'Content-Security-Policy': ownPolicy(html) + "; frame-ancestors 'none'",
  'X-Content-Type-Options': 'nosniff',
  'Referrer-Policy': 'no-referrer',
  'X-Frame-Options': 'DENY',
  'Permissions-Policy': 'camera=(), microphone=(), geolocation=()',
  'Cross-Origin-Opener-Policy': 'same-origin',
  'Cross-Origin-Embedder-Policy': 'require-corp',
  'Cross-Origin-Resource-Policy': 'same-origin',
  'Cache-Control': 'no-cache',
});
// The paths that the test's server serves: the page, the page with a server's headers, the page
// under a server's policy that allows scripts from its own files only (none of the page's), and a
// copy whose worker finds no WebAssembly (web/test/behaviour.js).
function pages(html, withoutWasm) {
  return {
    '/plovik.html': { body: html },
    '/headers/plovik.html': { body: html, headers: serverHeaders(html) },
    '/strict/plovik.html':
      { body: html, headers: { 'Content-Security-Policy': "default-src 'self'" } },
    '/nowasm/plovik.html': { body: withoutWasm },
  };
}

// Whether a fetch to the loopback server is refused: from the page, from a worker made as the page
// makes its own (from a blob: URL of the page, under the page's policy), and from the page's own
// worker where the driver reaches it (chromium's).
async function probes(page, url) {
  const tryFetch = u => fetch(u).then(() => 'fetched', e => 'refused: ' + e.name);
  const found = { page: await page.evaluate(tryFetch, url + '/probe-page') };
  found['a worker of the page'] = await page.evaluate(u => new Promise(resolve => {
    const source = `fetch(${JSON.stringify(u)})` +
      ".then(() => postMessage('fetched'), e => postMessage('refused: ' + e.name))";
    const worker = new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
    worker.onmessage = event => {
      resolve(event.data);
      worker.terminate();
    };
    worker.onerror = event => resolve('the worker did not start: ' + event.message);
  }), url + '/probe-blob-worker');
  const worker = browser.engine(page) === 'chromium' && page.workers()[0];
  if (worker) found["the page's worker"] = await worker.evaluate(tryFetch, url + '/probe-worker');
  return Object.entries(found).filter(([, outcome]) => !outcome.startsWith('refused'))
    .map(([from, outcome]) => `a fetch from ${from}: ${outcome}`);
}

const sizeOf = name => fs.statSync(logs[name]).size.toLocaleString('en');

// ---- What every engine runs, from file:// and from the server -----------------------------------

// The sample at a few months and dates, a summary, a log dropped, a damaged one.
const everywhereCases = [
  { log: 'sample', via: 'choose', month: '', date: MAY },
  { log: 'sample', via: 'choose', month: '5', summary: true, date: MAY },
  { log: 'sample', via: 'choose', month: '1', date: '2026-01-03 09:00:00' },
  { log: 'short', via: 'drop', month: '3', summary: true, date: '2026-03-15 12:00:00' },
  { log: 'crruns', via: 'drop', month: '12', date: MAY },
];

async function everywhere(t, where) {
  const label = `${t.engine} ${where}: `;
  const url = t.urlOf(where, '/plovik.html');
  const asked = t.server.hits.length;
  const requests = [];
  const page = await browser.open(t.browser, url, requests);
  const state = fresh();
  // (chromium runs the whole table from file://)
  for (const c of t.engine === 'chromium' && where === 'file://' ? [] : everywhereCases) {
    await held(page, state, c, label);
  }

  // A log that grew after it was chosen (as a log does with every session), chosen again: the
  // report of what it holds now.
  await check(label + 'the same log chosen again after it grew', async () => {
    logs.grown = path.join(env('SCRATCH'),
      `grown-${t.engine}-${where === 'http' ? 'http' : 'file'}.TEL`);
    const sample = fs.readFileSync(sampleLog());
    fs.writeFileSync(logs.grown, sample);
    await pageRun(page, state, { log: 'grown', via: 'choose', month: '5', date: MAY });
    fs.writeFileSync(logs.grown, Buffer.concat([sample, sample]));
    const result = await browser.runAfter(page, () => browser.choose(page, logs.grown), 3000)
      .catch(() => null);
    if (!result) return ['no run when the same log was chosen again'];
    return differences(result, runNative(logs.grown, '5'));
  });

  // No request: none that the driver saw but the page itself and its worker's blob: script, none
  // in the page's resource timing, none at the server but the pages, and every fetch refused.
  await check(label + 'no request; fetches from the page and from a worker refused', async () => {
    const problems = await probes(page, t.server.origin);
    const own = u => u === url || u.startsWith('blob:');
    problems.push(...requests.filter(u => !own(u)).map(u => 'requested ' + u));
    const timed = await page.evaluate(() =>
      performance.getEntriesByType('resource').map(entry => entry.name));
    problems.push(...timed.filter(u => !own(u)).map(u => 'fetched (resource timing) ' + u));
    const atServer = t.server.hits.slice(asked)
      .filter(u => !u.startsWith('/probe') && !t.pages[u]);
    problems.push(...atServer.map(u => 'the server was asked for ' + u));
    return problems;
  });
  await page.close();
  if (where !== 'http') return;

  // The report copied as text, from the server (where the clipboard may be written).
  const readable = t.engine !== 'webkit';
  await check(label + 'the report copied as text' +
    (readable ? '' : " (the clipboard is not read back in webkit: only the page's note)"),
  async () => {
    const served = await browser.open(t.browser, url);
    try {
      await browser.allowClipboard(served, t.server.origin);
      await browser.setDate(served, MAY);
      await browser.selectMonth(served, '5');
      await browser.runAfter(served, () => browser.choose(served, logs.sample));
      await served.click('#copy');
      await served.waitForFunction(() => document.getElementById('note').textContent !== '');
      const problems = [];
      const note = await served.$eval('#note', note => note.textContent);
      if (note !== 'コピーしました。') problems.push('the page says ' + JSON.stringify(note));
      const copied = await browser.clipboard(served);
      const want = plainText(runNative(logs.sample, '5').printed);
      if (copied !== null && copied !== want) {
        problems.push('copied: ' + JSON.stringify(copied).slice(0, 200));
      }
      return problems;
    } finally {
      await served.close();
    }
  });

  // The headers that a server may add: the page works as from disk.
  await check(label + 'served with the headers a server may add: ' +
    Object.keys(t.pages['/headers/plovik.html'].headers).join(', '), async () => {
    const served = await browser.open(t.browser, t.urlOf('http', '/headers/plovik.html'));
    try {
      await browser.setDate(served, MAY);
      await browser.selectMonth(served, '5');
      await browser.setSummary(served, true);
      const result = await browser.runAfter(served, () => browser.choose(served, logs.sample));
      return differences(result, runNative(logs.sample, '5', true), await browser.download(served));
    } finally {
      await browser.setSummary(served, false);
      await served.close();
    }
  });

  // A server's policy that forbids the page's own scripts: the page says in Japanese what it
  // needs, and shows no control that would do nothing.
  await check(label + "under a server's Content-Security-Policy: default-src 'self'", async () => {
    const strict = await browser.open(t.browser, t.urlOf('http', '/strict/plovik.html'));
    try {
      return await strict.evaluate(() => {
        const seen = element => Boolean(element && element.getClientRects().length);
        const waiting = document.getElementById('waiting');
        const problems = [];
        if (!seen(waiting) || !/Content-Security-Policy/.test(waiting.textContent) ||
            !/JavaScript と WebAssembly が必要/.test(waiting.textContent)) {
          problems.push('the page says ' + JSON.stringify(waiting && waiting.textContent));
        }
        for (const id of ['app', 'log', 'month']) {
          if (seen(document.getElementById(id))) problems.push(`#${id} is shown`);
        }
        return problems;
      });
    } finally {
      await strict.close();
    }
  });
}

// ---- The history -------------------------------------------------------------------------------

// The name of a log's history as the page saves it.
const csvName = name => path.basename(logs[name]).replace(/\.[^.]*$/, '') + '-年月ごとの一覧.csv';

// On a phone of 390 px, from file://: the history of the sample and of a generated log of several
// years, its table and its CSV (saved too) held to plovik_history's, and its chart of each of the
// five figures: a bar a month, each as high as its figure, none off the screen.
async function histories(t) {
  const label = `${t.engine} file://: `;
  const page = await browser.open(t.browser, t.urlOf('file://', '/plovik.html'), [],
    { width: 390, height: 844 });
  await browser.setDate(page, MAY);
  try {
    for (const [name, via] of [['sample', 'choose'], ['years', 'drop']]) {
      await check(label + `the history of ${name} at 390 px: the table, the CSV saved, the chart ` +
        'of each figure', async () => {
        await page.select('#figure', '0');
        const shown = await browser.historyAfter(page,
          () => (via === 'drop' ? browser.drop : browser.choose)(page, logs[name]));
        const native = historyNative(logs[name]);
        const problems = historyDifferences(shown, native,
          await browser.download(page, '#csv', csvName(name)));
        for (const figure of ['1', '2', '3', '4']) {
          await page.select('#figure', figure);
          const drawn = await browser.historyNow(page);
          problems.push(...chartDifferences(drawn, native).map(p => `figure ${figure}: ${p}`));
        }
        return problems;
      });
    }
  } finally {
    await page.select('#figure', '0');
    await page.close();
  }
}

// ---- The large logs ----------------------------------------------------------------------------

// Above this, the browser's memory on the log past 2 GiB fails the test: twice the aim of 256 MiB
// above idle, a guard against reading it whole, not a measure (the figure is printed).
const MEMORY_GUARD = 512 * 2 ** 20;

// A lifetime's 50,000 records, a million and the log past 2 GiB, each compared and timed; the
// browser's memory while it reads the last; then a new choice while the page reads it again.
async function large(t, where) {
  const label = `${t.engine} ${where}: `;
  const page = await browser.open(t.browser, t.urlOf(where, '/plovik.html'));
  const state = fresh();
  let bigMs = null;
  let used = null;
  let withHistory = null;
  // (the history is read as the report is: WebKit's other reading, from a server, is the report's)
  const andHistory = where === 'file://';
  for (const [name, via] of [['lifetime', 'drop'], ['million', 'drop'], ['big', 'choose']]) {
    const full = { log: name, via, month: '5', date: MAY };
    // The report, then the history that the page makes after it: each held to the native one.
    await check(label + caseName(full) + (andHistory ? ', then its history' : ''), async () => {
      // (the browser's memory while it makes the report, and while it makes both)
      const root = browser.rootPid(t.browser);
      const watches = name === 'big' ? [memory.watch(root), memory.watch(root)] : null;
      const before = await browser.historiesSoFar(page);
      let result;
      let history;
      try {
        result = await pageRun(page, state, full);
        if (watches) used = watches[0].stop();
        if (andHistory) history = await browser.historySince(page, before);
      } finally {
        if (watches) withHistory = watches[1].stop();
      }
      const native = runNative(logs[name], full.month, false, full.date);
      const figures = [`${label}${name} (${sizeOf(name)} bytes): the run ` +
        `${result.ms.toFixed(0)} ms in the worker, shown ${result.shownMs.toFixed(0)} ms after ` +
        `it was given; native ${native.ms} ms`];
      const problems = differences(result, native);
      if (andHistory) {
        const nativeHistory = historyNative(logs[name]);
        figures.push(`the history ${history.ms.toFixed(0)} ms in the worker ` +
          `(${(history.ms / result.ms).toFixed(2)} times the run), shown ` +
          `${history.shownMs.toFixed(0)} ms after it was asked for; native ` +
          `${nativeHistory.ms} ms`);
        problems.push(...historyDifferences(history, nativeHistory).map(p => 'history: ' + p));
      }
      if (watches) {
        bigMs = problems.length ? null : result.shownMs;
        figures.push(`memory above idle: the run ${memory.mib(used.above)} in ${used.process}, ` +
          `${memory.mib(used.totalAbove)} in all the browser's processes` + (andHistory
          ? `; with the history ${memory.mib(withHistory.above)} in ${withHistory.process}, ` +
            `${memory.mib(withHistory.totalAbove)} in all` : ''));
      }
      t.figures.push(figures.join('\n    '));
      return problems;
    });
  }
  if (bigMs !== null) {
    await check(label + `memory on 2 GiB${andHistory ? ', the run and its history,' : ''} within ` +
      `${memory.mib(MEMORY_GUARD)} above idle`, async () => [used, withHistory]
      .filter(u => u.totalAbove > MEMORY_GUARD).map(u => `${memory.mib(u.totalAbove)} above idle`));
  }

  // Another log chosen while the page reads the one past 2 GiB (run again by a new month): its
  // report comes at once, not after the large one's. "At once": within 2 s, and within half the
  // time that the large one took alone (a run of it takes 2 s or more in every engine here, and
  // from 5 to 11 s on a loaded machine, where one run may take half the time of the one before).
  await check(label + 'a new choice during a run of 2 GiB', async () => {
    if (bigMs === null) return ['no run of 2 GiB to hold it to'];
    await browser.selectMonth(page, '4');
    await sleep(500);
    const t0 = Date.now();
    const result = await browser.runAfter(page, () => browser.choose(page, logs.sample));
    const waited = Date.now() - t0;
    const problems = differences(result, runNative(logs.sample, '4'));
    if (waited > Math.min(2000, (bigMs - 500) / 2)) {
      problems.push(`its report came ${waited} ms after the choice; the 2 GiB alone took ` +
        `${bigMs.toFixed(0)} ms`);
    }
    return problems;
  });
  await page.close();
}

// ---- The whole table, in chromium --------------------------------------------------------------

async function table(t) {
  const page = await browser.open(t.browser, t.urlOf('file://', '/plovik.html'));
  const state = fresh();
  for (const c of cases) await held(page, state, c, 'chromium file://: ');
  await browser.setSummary(page, false);
  await page.close();
}

// ---- In each engine ----------------------------------------------------------------------------

// The logs made, and the pages that the server serves.
function prepare(html, withoutWasm) {
  makeLogs();
  return pages(html, withoutWasm);
}

// `t`: { engine, browser, server ({ hits, origin }), pages, urlOf(where, path), figures }.
async function inEngine(t) {
  if (t.engine === 'chromium') await table(t);
  for (const where of ['file://', 'http']) await everywhere(t, where);
  await histories(t);
  await large(t, 'file://');
  // WebKit reads a File differently from file:// and from a server.
  if (t.engine === 'webkit') await large(t, 'http');
}

module.exports = { prepare, inEngine, logs };
