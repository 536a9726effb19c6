// plovik.html as its users meet it, beyond the reports that web/test/compare.js holds to the
// native program's: the newest choice wins (a choice during a long run, eleven months chosen one
// after another on a million records, the run stopped with 中止, the same log chosen again after
// it grew; no error in the page through them), the chooser opened from the drop area, what the
// page says below the report (a log changed since it was chosen, a file that is no log), a page
// without WebAssembly, a copy that failed, and the page on a phone and a tablet (no sideways
// scrolling, controls a finger can hit, the contrast of its text), in chromium from file://.
//   node web/test/behaviour.js   with PAGE, NATIVE, SOURCE_DIR and SCRATCH in the environment
//   (compare.js's, whose logs of a million records and past 2 GiB it takes from SCRATCH; the
//   latter is made again when it is not there).
// Prints a line a case, then "N passed, N failed"; exits 1 when any failed.
'use strict';
process.env.TZ = 'UTC';
const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');
const browser = require('./browser');

const env = name => process.env[name] || (() => { throw new Error(name + ' is not set'); })();
const PAGE = path.resolve(env('PAGE'));
const NATIVE = path.resolve(env('NATIVE'));
const SOURCE_DIR = path.resolve(env('SOURCE_DIR'));
const SCRATCH = path.resolve(env('SCRATCH'));
const URL = 'file://' + PAGE;
const MAY = '2026-05-20 12:00:00';

let passed = 0;
let failed = 0;
async function check(name, test) {
  let problems;
  try {
    problems = await test();
  } catch (error) {
    problems = [String(error.stack || error)];
  }
  if (problems.length === 0) {
    passed++;
    console.log('ok   ' + name);
  } else {
    failed++;
    console.log('FAIL ' + name + '\n       ' + problems.join('\n       '));
  }
}

const SAMPLE = path.join(SOURCE_DIR, 'examples/MOSDAK.TEL');
const sample = fs.readFileSync(SAMPLE);
const file = (name, bytes) => {
  const at = path.join(SCRATCH, name);
  fs.writeFileSync(at, bytes);
  return at;
};
const big = path.join(SCRATCH, 'big.TEL');
if (!fs.existsSync(big)) {  // the sample, a hole of NUL bytes past 2 GiB, the sample again
  const fd = fs.openSync(big, 'w');
  fs.writeSync(fd, sample, 0, sample.length, 0);
  fs.writeSync(fd, sample, 0, sample.length, Math.ceil((2 ** 31 + 2 ** 26) / 56) * 56);
  fs.closeSync(fd);
}

// The native program's console bytes for this log and month, at MAY.
function native(log, month) {
  const dir = fs.mkdtempSync(path.join(SCRATCH, 'native-'));
  fs.copyFileSync(log, path.join(dir, 'MOSDAK.TEL'));
  const r = spawnSync('faketime', [MAY, NATIVE, month],
    { cwd: dir, env: { PATH: process.env.PATH, TZ: 'UTC', LANG: 'C' } });
  fs.rmSync(dir, { recursive: true });
  return r.stdout;
}
const same = (result, log, month) =>
  (Buffer.from(result.printed).equals(native(log, month)) ? [] : ['not the native report']);

// What the page shows of the last choice: where it is, its status line, the note below the
// report, whether the progress is shown, the runs shown so far.
const state = page => browser.evaluate(page, () => ({
  phase: document.body.dataset.phase,
  status: document.getElementById('note').textContent,
  warning: document.getElementById('warning').hidden ? ''
    : document.getElementById('warning').textContent,
  progress: !document.getElementById('progress').hidden,
  done: document.getElementById('done').textContent,
  reportShown: !document.getElementById('report').hidden,
  runs: Number(document.body.dataset.runs || 0),
}));
const progressShown = page => browser.waitFor(page,
  () => !document.getElementById('progress').hidden);

async function opened(chromium, view) {
  const page = await browser.open(chromium, URL);
  if (view) await browser.view(page, view);
  await browser.setDate(page, MAY);
  await browser.selectMonth(page, '5');
  return page;
}

async function main() {
  const started = Date.now();
  const chromium = await browser.launch();
  try {
    const page = await opened(chromium);
    const pageErrors = browser.errors(page);

    await check('the same log chosen again after it grew runs again', async () => {
      const log = file('growing.TEL', sample.subarray(0, 56 * 300));
      const first = await browser.runAfter(page, () => browser.choose(page, log));
      const problems = same(first, log, '5');
      fs.appendFileSync(log, sample.subarray(56 * 300));
      const again = await browser.runAfter(page, () => browser.choose(page, log), 10000);
      return problems.concat(same(again, log, '5'));
    });

    await check('a click on the drop area, or Enter or Space on the chooser, opens the chooser',
      async () => {
        const problems = [];
        for (const [selector, key] of [['#drop', null], ['#chosen', null], ['#log', 'Enter'],
          ['#log', 'Space']]) {
          if (!await browser.chooserOpens(page, selector, key)) {
            problems.push(`${key || 'a click'} on ${selector} opened no chooser`);
          }
        }
        return problems;
      });

    await check('a long run shows its progress and 中止; a new choice during it wins', async () => {
      const before = (await state(page)).runs;
      await browser.choose(page, big);
      await progressShown(page);
      const during = await state(page);
      const problems = [];
      if (!/^[\d,]+ \/ 2,214,636,200 バイト$/.test(during.done)) {
        problems.push('progress: ' + JSON.stringify(during.done));
      }
      if (!/読んでいます/.test(during.status)) problems.push('status: ' + during.status);
      const t = Date.now();
      const result = await browser.runAfter(page, () => browser.choose(page, SAMPLE), 10000);
      problems.push(...same(result, SAMPLE, '5'));
      const after = await state(page);
      if (after.runs !== before + 2) problems.push(`runs ${before} then ${after.runs}`);
      if (after.progress) problems.push('the progress still shown');
      console.log(`       (the sample's report ${Date.now() - t} ms after it was chosen ` +
        'during the run of 2 GiB)');
      return problems;
    });

    await check('month after month during runs of a million records: the last one\'s report',
      async () => {
        const million = path.join(SCRATCH, 'million.TEL');
        if (!fs.existsSync(million)) return ['no log of a million records (compare.js makes it)'];
        await browser.runAfter(page, () => browser.drop(page, million));
        const t = Date.now();
        for (let month = 1; month <= 11; month++) await browser.selectMonth(page, String(month));
        await browser.waitFor(page, () => document.body.dataset.phase === 'shown');
        console.log(`       (month 11's report ${Date.now() - t} ms after the first of 11 ` +
          'choices)');
        const printed = await browser.evaluate(page,
          () => Array.from(window.plovik.result.printed));
        const problems = same({ printed }, million, '11');
        await browser.selectMonth(page, '5');
        await browser.waitFor(page, () => document.body.dataset.phase === 'shown');
        return problems;
      });

    await check('中止 stops a long run; a choice after it runs', async () => {
      const before = (await state(page)).runs;
      await browser.choose(page, big);
      await progressShown(page);
      await browser.click(page, '#stop');
      const stopped = await state(page);
      const problems = [];
      if (stopped.phase !== 'stopped' || stopped.status !== '中止しました。' ||
          stopped.reportShown || stopped.progress) {
        problems.push('after 中止: ' + JSON.stringify(stopped));
      }
      await new Promise(resolve => setTimeout(resolve, 300));
      if ((await state(page)).runs !== before) problems.push('the stopped run was shown');
      const result = await browser.runAfter(page, () => browser.choose(page, SAMPLE), 10000);
      problems.push(...same(result, SAMPLE, '5'));
      return problems;
    });

    // Below the program's own message, a note of what the page knows of the file. A file is no
    // log when its first window holds no record as the dial-up program writes it.
    const notes = [
      ['the sample', SAMPLE, ''],
      ['200,000 CRs before the records', file('crsfirst.TEL', Buffer.concat(
        [Buffer.alloc(200000, 0x0d), sample])), ''],
      ['months written " 5"', file('spaced.TEL', Buffer.from(
        sample.toString('latin1').replace(/^(\d{4})\/0/gm, '$1/ '), 'latin1')), ''],
      ['an empty file', file('empty.TEL', Buffer.alloc(0)), 'ではないよう'],
      ['a PNG', file('picture.png', Buffer.concat([Buffer.from('89504e470d0a1a0a', 'hex'),
        Buffer.alloc(4000, 7)])), 'ではないよう'],
      ['a README', path.join(SOURCE_DIR, 'README.md'), 'ではないよう'],
    ];
    for (const [name, log, want] of notes) {
      await check(`the note below the report: ${name}`, async () => {
        const result = await browser.runAfter(page, () => browser.choose(page, log));
        const now = await state(page);
        const problems = same(result, log, '5');
        if (want === '' ? now.warning !== '' : !now.warning.includes(want)) {
          problems.push('the note: ' + JSON.stringify(now.warning));
        }
        return problems;
      });
    }
    await check('the note below the report: a log changed since it was chosen', async () => {
      const log = file('changed.TEL', sample);
      await browser.runAfter(page, () => browser.choose(page, log));
      fs.writeFileSync(log, Buffer.concat([sample, sample]));
      await browser.runAfter(page, () => browser.selectMonth(page, '6'));
      const { warning, status } = await state(page);
      return /もう一度選んでください/.test(warning) && /注意/.test(status) ? []
        : ['the note: ' + JSON.stringify(warning) + ', the status: ' + JSON.stringify(status)];
    });

    await check('a copy that failed says so', async () => {
      await browser.evaluate(page, () => {
        navigator.clipboard.writeText = () => Promise.reject(new Error('refused'));
        document.execCommand = () => false;
      });
      await browser.click(page, '#copy');
      await browser.waitFor(page, () => document.getElementById('note').textContent !== '');
      const { status } = await state(page);
      return /コピーできませんでした/.test(status) ? [] : ['the page says ' + status];
    });
    await check('no error in the page through all of the above', async () => pageErrors);
    await page.close();

    await check('no WebAssembly: the page says why, and what will do', async () => {
      const refused = await browser.openWithoutWasm(chromium, URL);
      await browser.choose(refused, SAMPLE);
      const now = await state(refused);
      await refused.close();
      return /WebAssembly が使えない/.test(now.status) && /plovik\.exe/.test(now.status) &&
        /ロックダウンモード/.test(now.status) && now.phase === 'failed'
        ? [] : ['the page says ' + JSON.stringify(now)];
    });

    // A phone and a tablet, light and dark: the report whole without sideways scrolling, every
    // control at least 44 px high for a finger, and text of a contrast of 4.5:1 at least.
    for (const [width, height] of [[390, 844], [820, 1180]]) {
      for (const dark of [false, true]) {
        const name = `${width} x ${height}, ${dark ? 'dark' : 'light'}, a finger's pointer`;
        await check(name, async () => {
          const sized = await opened(chromium, { width, height, coarse: true, dark });
          const result = await browser.runAfter(sized, () => browser.choose(sized, SAMPLE));
          const problems = same(result, SAMPLE, '5');
          problems.push(...await browser.evaluate(sized, layoutProblems));
          await sized.close();
          return problems;
        });
      }
    }
  } finally {
    await chromium.close();
  }
  console.log(`(${((Date.now() - started) / 1000).toFixed(1)} s in chromium)`);
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

// In the page: what is wider than the page or the report, the controls lower than 44 px, and the
// text whose contrast with what lies behind it is below 4.5:1.
function layoutProblems() {
  const problems = [];
  const root = document.documentElement;
  if (root.scrollWidth > root.clientWidth) {
    problems.push(`the page is ${root.scrollWidth} px wide in ${root.clientWidth}`);
  }
  const report = document.getElementById('report');
  if (report.scrollWidth > report.clientWidth) {
    problems.push(`the report is ${report.scrollWidth} px wide in ${report.clientWidth}`);
  }
  for (const control of document.querySelectorAll('.choose, select, button, .controls label')) {
    const height = control.getBoundingClientRect().height;
    if (control.offsetParent && height < 44) {
      problems.push(`${control.id || control.textContent.trim()} is ${height} px high`);
    }
  }
  // Colours as [r, g, b, alpha]; the colour behind an element, its own or its parents'.
  const rgba = text => (text.match(/[\d.]+/g) || []).map(Number).concat([1]).slice(0, 4);
  const luminance = ([r, g, b]) => [r, g, b].map(c => {
    const s = c / 255;
    return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  }).reduce((sum, c, i) => sum + c * [0.2126, 0.7152, 0.0722][i], 0);
  const behind = element => {
    for (let e = element; e; e = e.parentElement) {
      const colour = rgba(getComputedStyle(e).backgroundColor);
      if (colour[3] > 0) return colour;
    }
    const dark = matchMedia('(prefers-color-scheme: dark)').matches;
    return dark ? [18, 18, 18, 1] : [255, 255, 255, 1];
  };
  const texts = document.querySelectorAll('h1, p, label, span, a, button, select, footer, pre');
  for (const element of texts) {
    if (!element.offsetParent || element.textContent.trim() === '' || element.disabled) continue;
    const [a, b] = [luminance(rgba(getComputedStyle(element).color)), luminance(behind(element))];
    const ratio = (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
    if (ratio < 4.5) {
      problems.push(`${element.id || element.className || element.tagName} ` +
        `"${element.textContent.trim().slice(0, 20)}": contrast ${ratio.toFixed(2)}`);
    }
  }
  return problems;
}

main().catch(error => {
  console.error(error);
  process.exit(1);
});
