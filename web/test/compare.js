// plovik.html in each engine (web/test/browser.js: chromium, firefox-esr, WebKit), held to the
// native program. Each case is run in the page as a user makes it (the log chosen or dropped, the
// month picked, the summary ticked, plovik.dat downloaded) and by the native plovik under faketime
// at the same date, in a folder that holds the same log (and an empty plovik.cfg when the summary
// is ticked). Each case must give the same exit status, the same console bytes, the same report on
// the page (its text and colours, as the native bytes read through iconv give them) and the same
// plovik.dat, byte for byte, or none on both sides.
//   In chromium, from file://: one table of cases, and a log changed on the disk after it was
// chosen, which chromium no longer reads (the program's message for a log that cannot be read).
//   In every engine, from file:// and from a static web server on the loopback: the sample at a
// few months, a summary, a drop, a damaged log; the same log chosen again after it grew; a phone's
// and a tablet's width; a page whose worker finds no WebAssembly; no request made by the page or
// a worker beyond the page itself and its worker's script, and every fetch refused; from the
// server, the report copied as text. Then logs of 50,000 and 1,000,000 records and one past 2 GiB,
// with the browser's memory above idle while it reads that one (web/test/memory.js), and another
// log chosen while it does.
//   node web/test/compare.js   with PAGE (plovik.html), NATIVE (plovik), GENLOG (plovik_genlog),
//   SOURCE_DIR and SCRATCH (a folder for the logs) in the environment, and ENGINES (default: all
//   three).
// Prints a line a case and each engine's figures, then "N passed, N failed"; exits 1 when any
// failed.
'use strict';
process.env.TZ = 'UTC';  // the page's local time and faketime's, the same zone
const fs = require('fs');
const http = require('http');
const path = require('path');
const { spawnSync } = require('child_process');
const browser = require('./browser');
const memory = require('./memory');

const env = name => process.env[name] || (() => { throw new Error(name + ' is not set'); })();
const PAGE = path.resolve(env('PAGE'));
const NATIVE = path.resolve(env('NATIVE'));
const GENLOG = path.resolve(env('GENLOG'));
const SOURCE_DIR = path.resolve(env('SOURCE_DIR'));
const SCRATCH = path.resolve(env('SCRATCH'));

let passed = 0;
let failed = 0;
function check(name, problems) {
  if (problems.length === 0) {
    passed++;
    console.log('ok   ' + name);
  } else {
    failed++;
    console.log('FAIL ' + name + '\n       ' + problems.join('\n       '));
  }
}

// ---- The logs ----------------------------------------------------------------------------------

const logs = {};
const sample = fs.readFileSync(path.join(SOURCE_DIR, 'examples/MOSDAK.TEL'));
function log(name, bytes) {
  logs[name] = path.join(SCRATCH, name + '.TEL');
  fs.writeFileSync(logs[name], bytes);
}
function generated(name, ...args) {
  logs[name] = path.join(SCRATCH, name + '.TEL');
  const r = spawnSync(GENLOG, [...args, logs[name]]);
  if (r.status !== 0) throw new Error('plovik_genlog ' + args.join(' ') + ' failed');
}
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

fs.mkdirSync(SCRATCH, { recursive: true });
logs.sample = path.join(SOURCE_DIR, 'examples/MOSDAK.TEL');
generated('chrono', '--records', '5000', '--seed', '7');
generated('shuffled', '--records', '5000', '--seed', '3', '--shuffle');
generated('short', '--records', '40', '--from', '1997/03');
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

// ---- The two runs of a case --------------------------------------------------------------------

// The native program in a folder of its own with the log as MOSDAK.TEL, and plovik.cfg when the
// summary is asked for. Each run is made once for each state of the log (its size and time) and
// kept, with how long it took, for the engines after the first.
const nativeRuns = new Map();
function runNative(logPath, month, summary, date) {
  const { size, mtimeMs } = fs.statSync(logPath);
  const key = JSON.stringify([logPath, size, mtimeMs, month, summary, date]);
  if (!nativeRuns.has(key)) {
    const t = Date.now();
    const result = runNativeNow(logPath, month, summary, date);
    nativeRuns.set(key, { ...result, ms: Date.now() - t });
  }
  return nativeRuns.get(key);
}
function runNativeNow(logPath, month, summary, date) {
  const dir = fs.mkdtempSync(path.join(SCRATCH, 'native-'));
  fs.symlinkSync(logPath, path.join(dir, 'MOSDAK.TEL'));
  if (summary) fs.writeFileSync(path.join(dir, 'plovik.cfg'), '');
  const r = spawnSync('faketime', [date, NATIVE, ...(month === '' ? [] : [month])],
    { cwd: dir, env: { PATH: process.env.PATH, TZ: 'UTC', LANG: 'C' }, maxBuffer: 1 << 20 });
  const dat = path.join(dir, 'plovik.dat');
  const written = fs.existsSync(dat) ? fs.readFileSync(dat) : null;
  fs.rmSync(dir, { recursive: true });
  return { status: r.status, printed: r.stdout, written };
}

// What the page must show for these console bytes: the text that iconv reads from them, each run
// of it with the class of its colour (c31 for ESC [31m), "" where the colours are reset.
function shownFor(bytes) {
  const r = spawnSync('iconv', ['-f', 'CP932', '-t', 'UTF-8'], { input: bytes });
  const text = r.stdout.toString('utf8');
  const runs = [];
  let colour = '';
  for (const piece of text.split(/(\x1b\[[0-9;]*m)/)) {
    const m = /^\x1b\[([0-9;]*)m$/.exec(piece);
    if (m) colour = m[1] === '0' || m[1] === '' ? '' : 'c' + m[1];
    else runs.push([colour, piece]);
  }
  return merged(runs);
}
function merged(runs) {
  const out = [];
  for (const [colour, text] of runs) {
    if (text === '') continue;
    if (out.length && out[out.length - 1][0] === colour) out[out.length - 1][1] += text;
    else out.push([colour, text]);
  }
  return out;
}
const plainText = bytes =>
  spawnSync('iconv', ['-f', 'CP932', '-t', 'UTF-8'], { input: bytes }).stdout.toString('utf8')
    .replace(/\x1b\[[0-9;]*m/g, '');

// The differences between a page's run and the native one.
function differences(page, native, downloaded) {
  const problems = [];
  if (page.status !== native.status) {
    problems.push(`status ${page.status}, native ${native.status}`);
  }
  const printed = Buffer.from(page.printed);
  if (!printed.equals(native.printed)) {
    problems.push('console bytes differ:\n         page:   ' + JSON.stringify(plainText(printed)) +
      '\n         native: ' + JSON.stringify(plainText(native.printed)));
  }
  const want = shownFor(native.printed);
  if (JSON.stringify(merged(page.shown)) !== JSON.stringify(want)) {
    problems.push('the report shown differs: ' + JSON.stringify(merged(page.shown)).slice(0, 300));
  }
  const written = page.written ? Buffer.from(page.written.bytes) : null;
  if ((written === null) !== (native.written === null)) {
    problems.push(`plovik.dat ${written ? 'written' : 'not written'} by the page, ` +
      `${native.written ? 'written' : 'not written'} natively`);
  } else if (written) {
    if (page.written.name !== 'plovik.dat') problems.push('summary named ' + page.written.name);
    if (!written.equals(native.written)) problems.push('plovik.dat differs');
    if (downloaded === undefined) problems.push('plovik.dat was not offered for download');
    else if (!downloaded.equals(native.written)) problems.push('the downloaded plovik.dat differs');
  }
  return problems;
}

// ---- The cases ---------------------------------------------------------------------------------

const MAY = '2026-05-20 12:00:00';
const months = ['', '1', '2', '3', '4', '5', '6', '7', '8', '9', '10', '11', '12'];
// log, how it is given, the month ('' for this month), the summary, the date.
const cases = [
  // Every month that the page offers, on the sample; this month on other days.
  ...months.map(month => ({ log: 'sample', via: 'choose', month, date: MAY })),
  { log: 'sample', via: 'choose', month: '', date: '2026-01-03 09:00:00' },
  { log: 'sample', via: 'choose', month: '', date: '2026-12-31 23:00:00' },
  // The summary, written and downloaded; then on a run that fails (no such month), none.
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

// Makes the page's state the case's and gives the case's run: the log given when it changes, the
// summary ticked or unticked, the month picked (picked again when nothing else changed).
async function pageRun(page, state, c) {
  await browser.setDate(page, c.date);
  const summary = Boolean(c.summary);
  let result;
  const act = async action => { result = await browser.runAfter(page, action); };
  if (state.log !== c.log) {
    // Without a log nothing runs: the month and the summary are set before the first one.
    if (state.log === null) {
      await browser.selectMonth(page, c.month);
      await browser.setSummary(page, summary);
    } else {
      if (state.summary !== summary) await act(() => browser.setSummary(page, summary));
      if (state.month !== c.month) await act(() => browser.selectMonth(page, c.month));
    }
    await act(() => (c.via === 'drop' ? browser.drop : browser.choose)(page, logs[c.log]));
  } else {
    if (state.summary !== summary) await act(() => browser.setSummary(page, summary));
    if (state.month !== c.month || !result) await act(() => browser.selectMonth(page, c.month));
  }
  Object.assign(state, { log: c.log, month: c.month, summary });
  return result;
}

const caseName = c => `${c.log} (${c.via === 'drop' ? 'dropped' : 'chosen'}), ` +
  `${c.month === '' ? 'this month' : 'month ' + c.month}${c.summary ? ', summary' : ''}, ` +
  c.date.slice(0, 10);

// The pages that the server serves, by path: the page, and a copy of it whose worker finds no
// WebAssembly (as where the browser refuses it, in Safari's Lockdown Mode), its own script
// unchanged. The copy is written beside the page's other logs for file://.
const WORKER_SCRIPT = '<script type="text/plain" id="plovik-worker">';
function withoutWebAssembly(page) {
  const at = page.indexOf(WORKER_SCRIPT);
  if (at < 0) throw new Error(`the page has no ${WORKER_SCRIPT}`);
  const end = at + WORKER_SCRIPT.length;
  return page.slice(0, end) + 'delete self.WebAssembly;\n' + page.slice(end);
}
const pages = {};
let noCopy = null;  // why there is no copy without WebAssembly
function makePages() {
  pages['/plovik.html'] = fs.readFileSync(PAGE);
  try {
    pages['/nowasm/plovik.html'] =
      Buffer.from(withoutWebAssembly(pages['/plovik.html'].toString()));
  } catch (error) {
    noCopy = error.message;
    return;
  }
  fs.mkdirSync(path.join(SCRATCH, 'nowasm'), { recursive: true });
  fs.writeFileSync(path.join(SCRATCH, 'nowasm/plovik.html'), pages['/nowasm/plovik.html']);
}
// Where each is opened from: file:// or the server.
const urlOf = (where, origin, page) => (where === 'file://'
  ? 'file://' + (page === '/plovik.html' ? PAGE : path.join(SCRATCH, page))
  : origin + page);

// A static web server on the loopback serving those pages; it records every request.
function serve() {
  const hits = [];
  const server = http.createServer((request, response) => {
    hits.push(request.url);
    if (pages[request.url]) {
      response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      response.end(pages[request.url]);
    } else {
      response.writeHead(404);
      response.end();
    }
  });
  return new Promise(resolve => server.listen(0, '127.0.0.1', () => resolve({ server, hits })));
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

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));
const sizeOf = name => fs.statSync(logs[name]).size.toLocaleString('en');
// A case: what its body finds wrong, or what it threw.
const attempt = async (name, body) => {
  try {
    check(name, await body());
  } catch (error) {
    check(name, [String(error.stack || error)]);
  }
};

// ---- What every engine runs, from file:// and from the server -----------------------------------

// The sample at a few months and dates, a summary downloaded, a log dropped, a damaged one.
const everywhereCases = [
  { log: 'sample', via: 'choose', month: '', date: MAY },
  { log: 'sample', via: 'choose', month: '5', summary: true, date: MAY },
  { log: 'sample', via: 'choose', month: '1', date: '2026-01-03 09:00:00' },
  { log: 'short', via: 'drop', month: '3', summary: true, date: '2026-03-15 12:00:00' },
  { log: 'crruns', via: 'drop', month: '12', date: MAY },
];

async function everywhere(engine, chosen, where, origin, hits) {
  const label = `${engine} ${where}: `;
  const url = urlOf(where, origin, '/plovik.html');
  const asked = hits.length;
  const requests = [];
  const page = await browser.open(chosen, url, requests);
  const state = { log: null, month: '', summary: false };
  // (chromium runs the whole table from file://)
  for (const c of engine === 'chromium' && where === 'file://' ? [] : everywhereCases) {
    await attempt(label + caseName(c), async () => {
      const result = await pageRun(page, state, c);
      return differences(result, runNative(logs[c.log], c.month, c.summary, c.date),
        await browser.download(page));
    });
  }

  // A log that grew after it was chosen (as a log does with every session), chosen again: the
  // report of what it holds now.
  await attempt(label + 'the same log chosen again after it grew', async () => {
    logs.grown = path.join(SCRATCH, `grown-${engine}-${where === 'http' ? 'http' : 'file'}.TEL`);
    fs.writeFileSync(logs.grown, sample);
    await pageRun(page, state, { log: 'grown', via: 'choose', month: '5', date: MAY });
    fs.writeFileSync(logs.grown, Buffer.concat([sample, sample]));
    const result = await browser.runAfter(page, () => browser.choose(page, logs.grown), 3000)
      .catch(() => null);
    if (!result) return ['no run when the same log was chosen again'];
    return differences(result, runNative(logs.grown, '5', false, MAY));
  });

  // No request: none that the driver saw but the page itself and its worker's blob: script, none
  // in the page's resource timing, none at the server but the page, and every fetch refused.
  await attempt(label + 'no request; fetches from the page and from a worker refused', async () => {
    const problems = await probes(page, origin);
    const own = u => u === url || u.startsWith('blob:');
    problems.push(...requests.filter(u => !own(u)).map(u => 'requested ' + u));
    const timed = await page.evaluate(() =>
      performance.getEntriesByType('resource').map(entry => entry.name));
    problems.push(...timed.filter(u => !own(u)).map(u => 'fetched (resource timing) ' + u));
    const atServer = hits.slice(asked).filter(u => !u.startsWith('/probe') && !pages[u]);
    problems.push(...atServer.map(u => 'the server was asked for ' + u));
    return problems;
  });
  await page.close();

  // A phone's width and a tablet's: the report whole, without sideways scrolling.
  for (const [width, height] of [[390, 844], [820, 1180]]) {
    const name = `${width} x ${height}: the report without sideways scrolling`;
    await attempt(label + name, async () => {
      const sized = await browser.open(chosen, url, [], { width, height });
      try {
        await browser.setDate(sized, MAY);
        await browser.selectMonth(sized, '5');
        const result = await browser.runAfter(sized, () => browser.choose(sized, logs.sample));
        const problems = differences(result, runNative(logs.sample, '5', false, MAY));
        const w = await sized.evaluate(() => {
          const report = document.getElementById('report');
          return { page: document.documentElement.scrollWidth,
            view: document.documentElement.clientWidth,
            report: report.scrollWidth, box: report.clientWidth };
        });
        if (w.page > w.view) problems.push(`the page is ${w.page} px wide in ${w.view}`);
        if (w.report > w.box) problems.push(`the report is ${w.report} px wide in ${w.box}`);
        return problems;
      } finally {
        await sized.close();
      }
    });
  }

  // Where the browser refuses WebAssembly: the page says so, and what will do instead.
  await attempt(label + 'no WebAssembly', async () => {
    if (noCopy) return [noCopy];
    const refused = await browser.open(chosen, urlOf(where, origin, '/nowasm/plovik.html'));
    try {
      await browser.setDate(refused, MAY);
      await browser.choose(refused, logs.sample);
      await sleep(1000);  // (the page knows at once; 読んでいます… would show after 300 ms)
      const said = await refused.evaluate(() => Array.from(
        document.querySelectorAll('#note, [role=status], [role=alert]'),
        element => element.textContent).join(' '));
      const plain = /WebAssembly/.test(said) && /plovik\.exe/.test(said) && !/読んでいます/.test(said);
      return plain ? [] : ['the page says: ' + JSON.stringify(said)];
    } finally {
      await refused.close();
    }
  });

  // The report copied as text, from the server (where the clipboard may be written).
  if (where === 'http') {
    const readable = engine !== 'webkit';
    await attempt(label + 'the report copied as text' +
      (readable ? '' : " (the clipboard is not read back in webkit: only the page's note)"),
    async () => {
      const served = await browser.open(chosen, url);
      try {
        await browser.allowClipboard(served, origin);
        await browser.setDate(served, MAY);
        await browser.selectMonth(served, '5');
        await browser.runAfter(served, () => browser.choose(served, logs.sample));
        await served.click('#copy');
        await served.waitForFunction(() => document.getElementById('note').textContent !== '');
        const problems = [];
        const note = await served.$eval('#note', note => note.textContent);
        if (note !== 'コピーしました') {
          problems.push('the page says ' + JSON.stringify(note));
        }
        const copied = await browser.clipboard(served);
        const want = plainText(runNative(logs.sample, '5', false, MAY).printed);
        if (copied !== null && copied !== want) {
          problems.push('copied: ' + JSON.stringify(copied).slice(0, 200));
        }
        return problems;
      } finally {
        await served.close();
      }
    });
  }
}

// ---- The large logs ----------------------------------------------------------------------------

// Above this, the browser's memory on the log past 2 GiB fails the test: twice the aim of 256 MiB
// above idle, a guard against reading it whole, not a measure (the figure is printed).
const MEMORY_GUARD = 512 * 2 ** 20;

// A lifetime's 50,000 records, a million and the log past 2 GiB, each compared and timed; the
// browser's memory while it reads the last; then a new choice while the page reads it again.
async function large(engine, chosen, where, origin, figures) {
  const label = `${engine} ${where}: `;
  const page = await browser.open(chosen, urlOf(where, origin, '/plovik.html'));
  const state = { log: null, month: '', summary: false };
  let bigMs = null;
  let used = null;
  for (const [name, via] of [['lifetime', 'drop'], ['million', 'drop'], ['big', 'choose']]) {
    const full = { log: name, via, month: '5', date: MAY };
    await attempt(label + caseName(full), async () => {
      const watch = name === 'big' ? memory.watch(browser.rootPid(chosen)) : null;
      let result;
      try {
        result = await pageRun(page, state, full);
      } finally {
        if (watch) used = watch.stop();
      }
      const native = runNative(logs[name], full.month, false, full.date);
      let figure = `${label}${name} (${sizeOf(name)} bytes): the run ` +
        `${result.ms.toFixed(0)} ms in the worker, shown ${result.shownMs.toFixed(0)} ms after ` +
        `it was given; native ${native.ms} ms`;
      const problems = differences(result, native, undefined);
      if (watch) {
        bigMs = problems.length ? null : result.shownMs;
        figure += `; memory above idle: ${memory.mib(used.above)} in ${used.process}, ` +
          `${memory.mib(used.totalAbove)} in all the browser's processes`;
      }
      figures.push(figure);
      return problems;
    });
  }
  if (bigMs !== null) {
    check(label + `memory on 2 GiB within ${memory.mib(MEMORY_GUARD)} above idle`,
      used.totalAbove > MEMORY_GUARD ? [`${memory.mib(used.totalAbove)} above idle`] : []);
  }

  // Another log chosen while the page reads the one past 2 GiB (run again by a new month): its
  // report comes at once, not after the large one's. "At once": within 2 s, and within half the
  // time that the large one took alone (a run of it takes 3 s or more in every engine here, and
  // from 5 to 11 s on a loaded machine, where one run may take half the time of the one before).
  await attempt(label + 'a new choice during a run of 2 GiB', async () => {
    if (bigMs === null) return ['no run of 2 GiB to hold it to'];
    await browser.selectMonth(page, '4');
    await sleep(500);
    const t = Date.now();
    const result = await browser.runAfter(page, () => browser.choose(page, logs.sample));
    const waited = Date.now() - t;
    const problems = differences(result, runNative(logs.sample, '4', false, MAY));
    if (waited > Math.min(2000, (bigMs - 500) / 2)) {
      problems.push(`its report came ${waited} ms after the choice; the 2 GiB alone took ` +
        `${bigMs.toFixed(0)} ms`);
    }
    return problems;
  });
  await page.close();
}

// ---- The whole table, in chromium --------------------------------------------------------------

async function table(chosen) {
  const label = 'chromium file://: ';
  const page = await browser.open(chosen, 'file://' + PAGE);
  const state = { log: null, month: '', summary: false };
  for (const c of cases) {
    await attempt(label + caseName(c), async () => {
      const result = await pageRun(page, state, c);
      return differences(result, runNative(logs[c.log], c.month, c.summary, c.date),
        await browser.download(page));
    });
  }

  // A log changed on the disk after it was chosen: chromium no longer reads it, and the run says
  // so as the program says a log that cannot be read.
  await attempt(label + 'changed (chosen, then written again), month 5', async () => {
    logs.changed = path.join(SCRATCH, 'changed.TEL');
    fs.writeFileSync(logs.changed, sample);
    await pageRun(page, state, { log: 'changed', via: 'choose', month: '5', date: MAY });
    fs.writeFileSync(logs.changed, Buffer.concat([sample, sample]));
    const result = await browser.runAfter(page, () => browser.selectMonth(page, '5'));
    const banner = runNative(logs.sample, '5', false, MAY).printed;
    const want = Buffer.concat([banner.subarray(0, banner.indexOf(0x0a) + 1),
      spawnSync('iconv', ['-f', 'UTF-8', '-t', 'CP932'],
        { input: '\x1b[31mMOSDAK.TELが読めません！\x1b[0m\n' }).stdout]);
    const problems = [];
    if (result.status !== 1) problems.push('status ' + result.status);
    if (!Buffer.from(result.printed).equals(want)) {
      problems.push('printed ' + JSON.stringify(plainText(Buffer.from(result.printed))));
    }
    return problems;
  });
  await page.close();
}

// ---- The engines -------------------------------------------------------------------------------

async function main() {
  makePages();
  // The large logs: a lifetime's 50,000 records, 1,000,000 records, and a log past 2 GiB (the
  // sample, a hole of NUL bytes to a record 64 MiB beyond 2^31, so that the worker's reads start
  // past it, and the sample again), whose second pass reads to the end.
  generated('lifetime', '--records', '50000');
  generated('million', '--records', '1000000');
  {
    logs.big = path.join(SCRATCH, 'big.TEL');
    const at = Math.ceil((2 ** 31 + 2 ** 26) / 56) * 56;
    const fd = fs.openSync(logs.big, 'w');
    fs.writeSync(fd, sample, 0, sample.length, 0);
    fs.writeSync(fd, sample, 0, sample.length, at);
    fs.closeSync(fd);
  }
  const { server, hits } = await serve();
  const origin = `http://127.0.0.1:${server.address().port}`;
  const engines = (process.env.ENGINES || browser.ENGINES.join(' ')).split(/[ ,]+/).filter(e => e);
  try {
    for (const engine of engines) {
      const started = Date.now();
      const chosen = await browser.launch(engine);
      const figures = [];
      try {
        console.log(`-- ${engine}: ${await chosen.version()}`);
        if (engine === 'chromium') await table(chosen);
        for (const where of ['file://', 'http']) {
          await everywhere(engine, chosen, where, origin, hits);
        }
        await large(engine, chosen, 'file://', origin, figures);
        // WebKit reads a File differently from file:// and from a server.
        if (engine === 'webkit') await large(engine, chosen, 'http', origin, figures);

        // Opening to the report: a new page, the sample given as soon as it has loaded.
        const fresh = await browser.open(chosen, 'file://' + PAGE);
        await browser.setDate(fresh, MAY);
        const result = await browser.runAfter(fresh, () => browser.choose(fresh, logs.sample));
        figures.unshift(`${engine} file://: sample: the report shown ` +
          `${result.shownAt.toFixed(0)} ms after the page was opened (the worker ready at ` +
          `${result.readyAt.toFixed(0)} ms; the run ${result.ms.toFixed(1)} ms)`);
        await fresh.close();
      } catch (error) {
        check(`${engine}: the browser`, [String(error.stack || error)]);
      } finally {
        await chosen.close();
      }
      console.log(figures.map(f => '  ' + f).join('\n'));
      console.log(`(${((Date.now() - started) / 1000).toFixed(1)} s in ${engine})`);
    }
  } finally {
    server.close();
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

main().catch(error => {
  console.error(error);
  process.exit(1);
});
