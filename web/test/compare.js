// plovik.html in Debian's chromium, held to the native program: one table of cases, each run in
// the page as a user makes it (the log chosen or dropped, the month picked, the summary ticked,
// plovik.dat downloaded) and by the native plovik under faketime at the same date, in a folder
// that holds the same log (and an empty plovik.cfg when the summary is ticked). Each case must
// give the same exit status, the same console bytes, the same report on the page (its text and
// colours, as the native bytes read through iconv give them) and the same plovik.dat, byte for
// byte, or none on both sides. Then: a log of 1,000,000 records and one past 2 GiB; a log changed
// on the disk after it was chosen, which the browser no longer reads (the program's message for a
// log that cannot be read); the page opened from a static web server, its report copied as text;
// and no request made, by the page or by its worker, from file:// or from the server, beyond the
// page itself and its worker's script.
//   node web/test/compare.js   with PAGE (plovik.html), NATIVE (plovik), GENLOG (plovik_genlog),
//   SOURCE_DIR and SCRATCH (a folder for the logs) in the environment.
// Prints a line a case and the figures, then "N passed, N failed"; exits 1 when any failed.
'use strict';
process.env.TZ = 'UTC';  // the page's local time and faketime's, the same zone
const fs = require('fs');
const http = require('http');
const path = require('path');
const { spawnSync } = require('child_process');
const browser = require('./browser');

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
// summary is asked for.
function runNative(logPath, month, summary, date) {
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

// ---- Downloads ---------------------------------------------------------------------------------

const downloads = path.join(SCRATCH, 'downloads');
let downloadDone = null;
async function allowDownloads(chromium) {
  fs.mkdirSync(downloads, { recursive: true });
  const session = await chromium.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior',
    { behavior: 'allow', downloadPath: downloads, eventsEnabled: true });
  session.on('Browser.downloadProgress', event => {
    if (event.state === 'completed' && downloadDone) downloadDone();
  });
}
// Clicks the page's link to plovik.dat and gives the file that the browser saved.
async function download(page) {
  if (await page.$eval('#download', a => a.hidden)) return undefined;
  for (const name of fs.readdirSync(downloads)) fs.rmSync(path.join(downloads, name));
  const done = new Promise(resolve => { downloadDone = resolve; });
  await page.click('#download');
  const late = new Promise((_, fail) => setTimeout(() => fail(new Error('no download')), 10000));
  await Promise.race([done, late]);
  const saved = fs.readdirSync(downloads);
  if (saved.length !== 1 || saved[0] !== 'plovik.dat') {
    throw new Error('downloaded: ' + saved.join(', '));
  }
  return fs.readFileSync(path.join(downloads, saved[0]));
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

// A static web server on the loopback, serving plovik.html alone; it counts every request.
function serve() {
  const hits = [];
  const server = http.createServer((request, response) => {
    hits.push(request.url);
    if (request.url === '/plovik.html') {
      response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      response.end(fs.readFileSync(PAGE));
    } else {
      response.writeHead(404);
      response.end();
    }
  });
  return new Promise(resolve => server.listen(0, '127.0.0.1', () => resolve({ server, hits })));
}

// Whether a fetch from the page, and from its worker, to the loopback server is refused.
async function probes(page, url) {
  const tryFetch = u => fetch(u).then(() => 'fetched', e => 'refused: ' + e.name);
  const fromPage = await page.evaluate(tryFetch, url + '/probe-page');
  const worker = page.workers()[0];
  const fromWorker = worker ? await worker.evaluate(tryFetch, url + '/probe-worker') : 'no worker';
  return [fromPage, fromWorker];
}

async function main() {
  const started = Date.now();
  const chromium = await browser.launch();
  const { server, hits } = await serve();
  const origin = `http://127.0.0.1:${server.address().port}`;
  try {
    await allowDownloads(chromium);

    // From file://, the table.
    const fileUrl = 'file://' + PAGE;
    const requests = [];
    const page = await browser.open(chromium, fileUrl, requests);
    const state = { log: null, month: '', summary: false };
    for (const c of cases) {
      const name = caseName(c);
      try {
        const result = await pageRun(page, state, c);
        const native = runNative(logs[c.log], c.month, c.summary, c.date);
        check(name, differences(result, native, await download(page)));
      } catch (error) {
        check(name, [String(error.stack || error)]);
      }
    }

    // The big logs: a lifetime's 50,000 records, 1,000,000 records, and a log past 2 GiB (the
    // sample, a hole of NUL bytes to a record 64 MiB beyond 2^31, so that the worker's reads
    // start past it, and the sample again), whose second pass reads to the end.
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
    const figures = [];
    for (const [name, via] of [['lifetime', 'drop'], ['million', 'drop'], ['big', 'choose']]) {
      const full = { log: name, via, month: '5', date: MAY };
      try {
        const result = await pageRun(page, state, full);
        const t = Date.now();
        const native = runNative(logs[name], full.month, false, full.date);
        const size = fs.statSync(logs[name]).size.toLocaleString('en');
        figures.push(`${name} (${size} bytes): the run ${result.ms.toFixed(0)} ms in the worker, ` +
          `shown ${result.shownMs.toFixed(0)} ms after it was given; native ${Date.now() - t} ms`);
        check(caseName(full), differences(result, native, undefined));
      } catch (error) {
        check(caseName(full), [String(error.stack || error)]);
      }
    }

    // A log changed on the disk after it was chosen: the browser no longer reads it, and the run
    // says so as the program says a log that cannot be read.
    {
      const name = 'changed (chosen, then written again), month 5';
      try {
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
        check(name, problems);
      } catch (error) {
        check(name, [String(error.stack || error)]);
      }
    }

    // No request from file:// but the page and its worker's script, and none that the page or
    // the worker may make.
    {
      const [fromPage, fromWorker] = await probes(page, origin);
      const others = requests.filter(u => u !== fileUrl && !u.startsWith('blob:'));
      const problems = others.map(u => 'requested ' + u);
      if (!fromPage.startsWith('refused')) problems.push('a fetch from the page was not refused');
      if (!fromWorker.startsWith('refused')) problems.push('the worker fetched: ' + fromWorker);
      check('file://: no request but the page and its worker, fetches refused', problems);
    }
    await page.close();

    // From a static web server: the sample, its report copied as text.
    {
      const problems = [];
      const served = await browser.open(chromium, origin + '/plovik.html');
      const context = chromium.defaultBrowserContext();
      await context.overridePermissions(origin,
        ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
      await browser.setDate(served, MAY);
      await browser.selectMonth(served, '5');
      const result = await browser.runAfter(served, () => browser.choose(served, logs.sample));
      problems.push(...differences(result, runNative(logs.sample, '5', false, MAY)));
      await served.click('#copy');
      await served.waitForFunction(() => document.getElementById('note').textContent !== '');
      const copied = await served.evaluate(() => navigator.clipboard.readText());
      if (copied !== plainText(runNative(logs.sample, '5', false, MAY).printed)) {
        problems.push('copied: ' + JSON.stringify(copied).slice(0, 200));
      }
      const [fromPage, fromWorker] = await probes(served, origin);
      if (!fromPage.startsWith('refused')) problems.push('a fetch from the page was not refused');
      if (!fromWorker.startsWith('refused')) problems.push('the worker fetched: ' + fromWorker);
      const asked = hits.filter(u => u !== '/plovik.html');
      if (asked.length) problems.push('the server was asked for ' + asked.join(', '));
      check('a static web server: the report, copied as text; no request but the page', problems);
      await served.close();
    }

    // Opening to the report: a new page, the sample given as soon as it has loaded.
    {
      const fresh = await browser.open(chromium, fileUrl);
      await browser.setDate(fresh, MAY);
      const result = await browser.runAfter(fresh, () => browser.choose(fresh, logs.sample));
      figures.unshift(`sample: the report shown ${result.shownAt.toFixed(0)} ms after the page ` +
        `was opened (the worker ready at ${result.readyAt.toFixed(0)} ms; the run ` +
        `${result.ms.toFixed(1)} ms)`);
      await fresh.close();
    }
    console.log(figures.map(f => '  ' + f).join('\n'));
  } finally {
    server.close();
    await chromium.close();
  }
  console.log(`(${((Date.now() - started) / 1000).toFixed(1)} s in chromium)`);
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

main().catch(error => {
  console.error(error);
  process.exit(1);
});
