// What the page's tests (web/test/compare.js, web/test/behaviour.js) and its benchmark
// (web/test/bench.js) share: the environment they are given, the cases' outcomes, the native runs
// and histories that the page is held to, the logs, the static web server on the loopback, and the
// widths of phones and tablets.
'use strict';
process.env.TZ = 'UTC';  // the page's local time and faketime's, the same zone
const fs = require('fs');
const http = require('http');
const path = require('path');
const { spawnSync } = require('child_process');

// A variable of the environment that must be set.
const env = name => process.env[name] || (() => { throw new Error(name + ' is not set'); })();

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

// ---- The cases' outcomes -----------------------------------------------------------------------

const tally = { passed: 0, failed: 0 };
// A case's outcome: what its body found wrong (a list), or what it threw; one line printed.
async function check(name, body) {
  let problems;
  try {
    problems = await body();
  } catch (error) {
    problems = [String(error.stack || error)];
  }
  if (problems.length === 0) {
    tally.passed++;
    console.log('ok   ' + name);
  } else {
    tally.failed++;
    console.log('FAIL ' + name + '\n       ' + problems.join('\n       '));
  }
}

// ---- The native program ------------------------------------------------------------------------

const MAY = '2026-05-20 12:00:00';

// The native program in a folder of its own with the log as MOSDAK.TEL, and plovik.cfg when the
// summary is asked for, under faketime at `date`. Each run is made once for each state of the log
// (its size and time) and kept, with how long it took, for the engines after the first.
const nativeRuns = new Map();
function runNative(logPath, month, summary = false, date = MAY) {
  const { size, mtimeMs } = fs.statSync(logPath);
  const key = JSON.stringify([logPath, size, mtimeMs, month, summary, date]);
  if (!nativeRuns.has(key)) {
    const t = Date.now();
    const dir = fs.mkdtempSync(path.join(env('SCRATCH'), 'native-'));
    fs.symlinkSync(path.resolve(logPath), path.join(dir, 'MOSDAK.TEL'));
    if (summary) fs.writeFileSync(path.join(dir, 'plovik.cfg'), '');
    const args = [date, path.resolve(env('NATIVE')), ...(month === '' ? [] : [month])];
    const r = spawnSync('faketime', args,
      { cwd: dir, env: { PATH: process.env.PATH, TZ: 'UTC', LANG: 'C' }, maxBuffer: 1 << 20 });
    const dat = path.join(dir, 'plovik.dat');
    const written = fs.existsSync(dat) ? fs.readFileSync(dat) : null;
    fs.rmSync(dir, { recursive: true });
    nativeRuns.set(key, { status: r.status, printed: r.stdout, written, ms: Date.now() - t });
  }
  return nativeRuns.get(key);
}

const utf8 = bytes =>
  spawnSync('iconv', ['-f', 'CP932', '-t', 'UTF-8'], { input: bytes }).stdout.toString('utf8');
const plainText = bytes => utf8(bytes).replace(/\x1b\[[0-9;]*m/g, '');

// Runs of text and colour, [class, text], the neighbours of one colour joined.
function merged(runs) {
  const out = [];
  for (const [colour, text] of runs) {
    if (text === '') continue;
    if (out.length && out[out.length - 1][0] === colour) out[out.length - 1][1] += text;
    else out.push([colour, text]);
  }
  return out;
}
// What the page must show for these console bytes: the text that iconv reads from them, each run
// of it with the class of its colour (c31 for ESC [31m), "" where the colours are reset.
function shownFor(bytes) {
  const runs = [];
  let colour = '';
  for (const piece of utf8(bytes).split(/(\x1b\[[0-9;]*m)/)) {
    const m = /^\x1b\[([0-9;]*)m$/.exec(piece);
    if (m) colour = m[1] === '0' || m[1] === '' ? '' : 'c' + m[1];
    else runs.push([colour, piece]);
  }
  return merged(runs);
}

// The differences between a page's run (web/test/browser.js, runAfter) and the native one: the
// status, the console bytes, the report shown, and the summary: offered by the page (and saved
// from it, `downloaded`, when given) with the native bytes where the native run wrote one, and
// not offered where it did not.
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
    problems.push(`plovik.dat ${written ? 'offered' : 'not offered'} by the page, ` +
      `${native.written ? 'written' : 'not written'} natively`);
  } else if (written) {
    if (page.written.name !== 'plovik.dat') problems.push('summary named ' + page.written.name);
    if (!written.equals(native.written)) problems.push('plovik.dat differs');
    if (downloaded !== undefined && !downloaded.equals(native.written)) {
      problems.push('the saved plovik.dat differs');
    }
  }
  return problems;
}

// ---- The history ------------------------------------------------------------------------------

// The native history of a log (plovik_history): its status and its CSV's bytes, made once for each
// state of the log and kept, with how long it took.
const nativeHistories = new Map();
function historyNative(logPath) {
  const { size, mtimeMs } = fs.statSync(logPath);
  const key = JSON.stringify([logPath, size, mtimeMs]);
  if (!nativeHistories.has(key)) {
    const t = Date.now();
    const r = spawnSync(path.resolve(env('HISTORY')), [path.resolve(logPath)],
      { env: { PATH: process.env.PATH, LANG: 'C' }, maxBuffer: 1 << 24 });
    nativeHistories.set(key, { status: r.status, csv: r.stdout, ms: Date.now() - t });
  }
  return nativeHistories.get(key);
}

// A number as the page writes it: its digits in groups of three, parted by commas.
const grouped = n => (n < 0 ? '-' : '') + String(Math.abs(n)).replace(/\B(?=(\d{3})+$)/g, ',');

// The months of a history's CSV: [year, month, ...the five figures], after its byte-order mark and
// its header line.
const csvMonths = csv => csv.toString('utf8').replace(/^\ufeff/, '').split('\r\n').slice(1)
  .filter(line => line !== '').map(line => line.split(',').map(Number));

// What the page's table must show for a CSV: a line for each month, and each year's total after
// its months, [head, ...the five figures], as the page writes them.
function tableFor(csv) {
  const lines = [];
  let sums = null;
  const months = csvMonths(csv);
  months.forEach(([year, month, ...figures], i) => {
    if (i === 0 || months[i - 1][0] !== year) sums = [0, 0, 0, 0, 0];
    lines.push([`${year}年${month}月`, ...figures.map(grouped)]);
    figures.forEach((v, f) => { sums[f] += v; });
    if (i === months.length - 1 || months[i + 1][0] !== year) {
      lines.push([`${year}年 計`, ...sums.map(grouped)]);
    }
  });
  return lines;
}

// What is wrong with the page's chart (web/test/browser.js, historyNow) for the native CSV: a bar
// for each month, in order, of the figure chosen, each as high as its value makes it, within the
// screen's width.
function chartDifferences(page, native) {
  const want = csvMonths(native.csv).map(m => m[2 + page.figure]);
  const problems = [];
  const values = page.bars.map(bar => bar.value);
  if (JSON.stringify(values) !== JSON.stringify(want)) {
    problems.push(`${values.length} bars of ${JSON.stringify(values).slice(0, 120)}, ` +
      `for ${want.length} months of ${JSON.stringify(want).slice(0, 120)}`);
  }
  // Each bar's height over its value, the same for all (to the pixel that each may be rounded).
  const tallest = page.bars.reduce((a, b) => (Math.abs(b.value) > Math.abs(a.value) ? b : a),
    { value: 0, height: 0 });
  const scale = tallest.value ? tallest.height / Math.abs(tallest.value) : 0;
  for (const bar of page.bars) {
    if (Math.abs(bar.height - Math.abs(bar.value) * scale) > 1) {
      problems.push(`the bar of ${bar.value} is ${bar.height.toFixed(1)} px high`);
      break;
    }
  }
  const off = page.bars.filter(bar => bar.left < 0 || bar.right > page.width);
  if (off.length) problems.push(`${off.length} bars off the screen of ${page.width} px`);
  if (page.scrolls) problems.push('the page scrolls sideways: ' + page.scrolls);
  return problems;
}

// The differences between the page's history (web/test/browser.js, historyNow) and the native
// one: its CSV, and the one saved from the page (`saved`, when given), byte for byte; its table;
// its chart.
function historyDifferences(page, native, saved) {
  const problems = [];
  if (native.status !== 0) problems.push('plovik_history gave status ' + native.status);
  if (page.phase !== 'shown') problems.push('the history is ' + page.phase);
  const csv = page.csv ? Buffer.from(page.csv) : Buffer.alloc(0);
  if (!csv.equals(native.csv)) {
    const shown = bytes => JSON.stringify(bytes.toString()).slice(0, 300);
    problems.push(`the CSV differs:\n         page:   ${shown(csv)}\n         native: ` +
      shown(native.csv));
  }
  if (saved !== undefined && !saved.equals(native.csv)) problems.push('the saved CSV differs');
  const want = tableFor(native.csv);
  if (JSON.stringify(page.table) !== JSON.stringify(want)) {
    const at = want.findIndex((line, i) => JSON.stringify(line) !== JSON.stringify(page.table[i]));
    problems.push(`the table differs at its line ${at}: ${JSON.stringify(page.table[at])}, ` +
      `not ${JSON.stringify(want[at])} (${page.table.length} lines for ${want.length})`);
  }
  return problems.concat(chartDifferences(page, native));
}

// ---- The logs ----------------------------------------------------------------------------------

const sampleLog = () => path.join(env('SOURCE_DIR'), 'examples/MOSDAK.TEL');
// A log past 2 GiB at `at`, made once: the sample, a hole of NUL bytes to a record 64 MiB beyond
// 2^31 (so that reads start past it), and the sample again, whose second pass reads to the end.
function bigLog(at) {
  if (!fs.existsSync(at)) {
    const sample = fs.readFileSync(sampleLog());
    const fd = fs.openSync(at, 'w');
    fs.writeSync(fd, sample, 0, sample.length, 0);
    fs.writeSync(fd, sample, 0, sample.length, Math.ceil((2 ** 31 + 2 ** 26) / 56) * 56);
    fs.closeSync(fd);
  }
  return at;
}
// A log of plovik_genlog's, made once.
function generatedLog(at, ...args) {
  if (!fs.existsSync(at)) {
    const r = spawnSync(path.resolve(env('GENLOG')), [...args, at]);
    if (r.status !== 0) throw new Error('plovik_genlog ' + args.join(' ') + ' failed');
  }
  return at;
}

// ---- The web server ----------------------------------------------------------------------------

// A static web server on the loopback: `pages` maps a path to { body, headers } (beside a
// Content-Type of text/html). Every request is recorded in `hits`. Resolves to { server, hits,
// origin }.
function serve(pages) {
  const hits = [];
  const server = http.createServer((request, response) => {
    hits.push(request.url);
    const page = pages[request.url];
    if (page) {
      response.writeHead(200,
        { 'Content-Type': 'text/html; charset=utf-8', ...(page.headers || {}) });
      response.end(typeof page.body === 'function' ? page.body() : page.body);
    } else {
      response.writeHead(404);
      response.end();
    }
  });
  return new Promise(resolve => server.listen(0, '127.0.0.1', () =>
    resolve({ server, hits, origin: `http://127.0.0.1:${server.address().port}` })));
}

// ---- Screens -----------------------------------------------------------------------------------

// Phones from the narrowest in use to the largest, and a tablet; a computer's screen.
const PHONES = [[320, 640], [360, 780], [390, 844], [430, 932]];
const TABLET = [820, 1180];
const DESKTOP = [1280, 900];

module.exports = {
  env, sleep, tally, check, MAY, runNative, plainText, shownFor, merged, differences, sampleLog,
  bigLog, generatedLog, serve, PHONES, TABLET, DESKTOP, historyNative, historyDifferences,
  chartDifferences, tableFor,
};
