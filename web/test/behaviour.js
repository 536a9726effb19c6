// plovik.html as its users meet it, beyond the reports that web/test/compare.js holds to the
// native program's, from file://. In every engine: the report on phones from 320 to 430 px wide,
// a tablet and a computer (text of 12 px at least, no sideways scrolling, a line too long for the
// width wrapped with the rest of it indented, lines whole where they fit, a Japanese font that
// draws 通 in two columns); what the page says of the file (changed since it was chosen, several
// files dropped, a file that is no log, said while the run goes on), 中止 (the last report back,
// the focus on the chooser), a page without WebAssembly, the month, the summary and the chart's
// figure kept for the next visit, and the progress bar's name and value. In chromium and Firefox,
// the print, through their PDF (the report, then its history). In chromium besides: a folder
// dropped; the accessibility tree; the page with scripts off; the newest choice winning during a
// long run, its history stopped and made again, and month after month on a million records; the
// chooser opened from the drop area; a copy that failed; controls for a finger and the contrast
// of the text, light and dark.
// web/test/test.js runs it: prepare() once, then inEngine() in each engine.
'use strict';
const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');
const browser = require('./browser');
const {
  env, sleep, check, MAY, runNative, plainText, differences, sampleLog, bigLog, PHONES, TABLET,
  DESKTOP, historyNative, historyDifferences, tableFor,
} = require('./common');

const files = {};
const at = name => path.join(env('SCRATCH'), name);
function prepare() {
  const sample = fs.readFileSync(sampleLog());
  const write = (name, bytes) => {
    files[name] = at(name);
    fs.writeFileSync(files[name], bytes);
    return files[name];
  };
  write('empty.TEL', Buffer.alloc(0));
  write('picture.png',
    Buffer.concat([Buffer.from('89504e470d0a1a0a', 'hex'), Buffer.alloc(4000, 7)]));
  write('crsfirst.TEL', Buffer.concat([Buffer.alloc(200000, 0x0d), sample]));
  // A folder holding a MOSDAK.TEL, one holding none; a log in lower case beside a README.
  fs.mkdirSync(at('afolder'), { recursive: true });
  fs.copyFileSync(sampleLog(), path.join(at('afolder'), 'MOSDAK.TEL'));
  files.folder = at('afolder');
  fs.mkdirSync(at('nolog'), { recursive: true });
  fs.writeFileSync(path.join(at('nolog'), 'notes.txt'), 'notes');
  files.nolog = at('nolog');
  write('mosdak.tel', sample);
  // 4 GiB of NUL bytes (a hole: nothing on the disk), which holds no record.
  files.zeros = at('zeros.TEL');
  if (!fs.existsSync(files.zeros)) fs.truncateSync(write('zeros.TEL', ''), 2 ** 32);
  files.big = bigLog(at('big.TEL'));
}

const same = (result, log, month) => differences(result, runNative(log, month));

// What the page shows of the last choice: where it is, its status line, the note above the
// report, whether the progress is shown, the runs shown so far, the focus, the history's phase.
const state = page => page.evaluate(() => ({
  phase: document.body.dataset.phase,
  status: document.getElementById('note').textContent,
  warning: document.getElementById('warning').hidden ? ''
    : document.getElementById('warning').textContent,
  progress: !document.getElementById('progress').hidden,
  bar: [document.getElementById('bar').getAttribute('aria-label'),
    document.getElementById('bar').getAttribute('aria-valuetext')],
  chosen: document.getElementById('chosen').textContent,
  reportShown: !document.getElementById('report-view').hidden &&
    !document.getElementById('report').classList.contains('stale'),
  month: document.getElementById('month').value,
  focus: document.activeElement && document.activeElement.id,
  runs: Number(document.body.dataset.runs || 0),
  history: document.body.dataset.history,
}));

async function opened(t, viewport) {
  const page = await browser.open(t.browser, t.urlOf('file://', '/plovik.html'), [], viewport);
  await browser.setDate(page, MAY);
  await browser.selectMonth(page, '5');
  await browser.setSummary(page, false);
  return page;
}

// ---- Screens -----------------------------------------------------------------------------------

// In the page: what is wrong with the report at this width. Its text at 12 px at least; nothing
// wider than the page or the report; each of its lines one line on the screen where `whole`,
// otherwise a line that wraps has the rest of it indented; and its font one with Japanese in two
// columns (通 as wide as two of the report's digits; where there is no Japanese font, every engine
// draws it in one, as an empty box or its code).
function layoutProblems(whole) {
  const problems = [];
  const root = document.documentElement;
  const report = document.getElementById('report');
  const style = getComputedStyle(report);
  const px = parseFloat(style.fontSize);
  if (px < 12) problems.push(`the report's text is ${px} px`);
  if (root.scrollWidth > root.clientWidth) {
    problems.push(`the page is ${root.scrollWidth} px wide in ${root.clientWidth}`);
  }
  if (report.scrollWidth > report.clientWidth) {
    problems.push(`the report is ${report.scrollWidth} px wide in ${report.clientWidth}`);
  }
  const width = text => {
    const span = document.createElement('span');
    span.textContent = text;
    report.append(span);
    const w = span.getBoundingClientRect().width;
    span.remove();
    return w;
  };
  const [kanji, digits] = [width('通通通通通通通通通通'), width('00000000000000000000')];
  if (Math.abs(kanji - digits) > 1) {
    problems.push(`通 takes ${(kanji / 10).toFixed(1)} px, two of the report's digits ` +
      `${(digits / 10).toFixed(1)}: its font draws no Japanese (fonts: ${style.fontFamily}; on Debian, ` +
      'fonts-ipafont-gothic has one)');
  }
  // Each line of the report (between its line ends): its boxes on the screen, by their top.
  const texts = [];
  for (const walker = document.createTreeWalker(report, NodeFilter.SHOW_TEXT); walker.nextNode();) {
    texts.push(walker.currentNode);
  }
  const point = offset => {
    for (const node of texts) {
      if (offset <= node.length) return [node, offset];
      offset -= node.length;
    }
    return [texts[texts.length - 1], texts[texts.length - 1].length];
  };
  const all = texts.map(node => node.data).join('');
  const indent = 1.5 * px;  // (2em asked; a little less for the rounding of each engine)
  let from = 0;
  let wrapped = 0;
  for (const line of all.split('\n')) {
    const to = from + line.length;
    if (line.trim() !== '') {
      const range = document.createRange();
      range.setStart(...point(from));
      range.setEnd(...point(to));
      const rows = new Map();
      for (const rect of range.getClientRects()) {
        if (rect.width === 0) continue;
        const top = Math.round(rect.top / 4);
        rows.set(top, Math.min(rows.has(top) ? rows.get(top) : Infinity, rect.left));
      }
      const lefts = [...rows.keys()].sort((a, b) => a - b).map(top => rows.get(top));
      if (lefts.length > 1) {
        wrapped++;
        if (whole) problems.push(`"${line}" wraps`);
        if (lefts.slice(1).some(left => left < lefts[0] + indent)) {
          problems.push(`"${line}" wraps without its rest indented`);
        }
      }
    }
    from = to + 1;
  }
  return { problems, wrapped };
}

async function screens(t) {
  const phones = PHONES.map(p => p[0]).join(', ');
  await check(`${t.engine} file://: the report on phones (${phones} px), a tablet and a computer`,
    async () => {
    const [first, ...rest] = [...PHONES, TABLET, DESKTOP];
    const page = await opened(t, { width: first[0], height: first[1] });
    try {
      const problems = same(await browser.runAfter(page, () => browser.choose(page, files.sample)),
        files.sample, '5');
      let wrapped = 0;
      for (const [width, height] of [first, ...rest]) {
        if (width !== first[0]) await browser.resize(page, { width, height });
        await page.evaluate(() => new Promise(resolve =>
          requestAnimationFrame(() => requestAnimationFrame(resolve))));
        const found = await page.evaluate(layoutProblems, width >= TABLET[0]);
        if (width <= 390) wrapped += found.wrapped;
        problems.push(...found.problems.map(p => `${width} x ${height}: ${p}`));
      }
      // (the sample's May has lines longer than a phone of 390 px holds at 12 px and more)
      if (wrapped === 0) problems.push('no line wrapped on a phone: the case shows nothing');
      return problems;
    } finally {
      await page.close();
    }
  });
}

// ---- The file --------------------------------------------------------------------------------

// What changes a log after it is chosen: it grows (a session ends), it is cut, it is written
// again at its size. The file was last written a minute before, as a log is (WebKit sees a change
// only when the file's time changes in whole seconds).
const changes = [
  ['grew', log => fs.appendFileSync(log, fs.readFileSync(sampleLog()).subarray(0, 560))],
  ['was cut', log => fs.truncateSync(log, 56 * 300)],
  ['was written again at its size', log => {
    const bytes = fs.readFileSync(log);
    bytes[56 * 10 + 1] = 0x30;  // a year of 1096, whose records are in no month of the report
    fs.writeFileSync(log, bytes);
  }],
];

async function theFile(t) {
  const label = `${t.engine} file://: `;
  const page = await opened(t);
  const errors = browser.errors(page);
  try {
    // Changed since it was chosen: the same note in every engine, or the report of what the file
    // holds now; never the old reading as the new.
    for (const [what, change] of changes) {
      await check(label + `a log that ${what} since it was chosen, then another month`,
        async () => {
        const log = at(`changed-${t.engine}-${what.split(' ').pop()}.TEL`);
        fs.copyFileSync(sampleLog(), log);
        const before = new Date(Date.now() - 60000);
        fs.utimesSync(log, before, before);
        await browser.setDate(page, MAY);
        await browser.runAfter(page, () => browser.choose(page, log));
        change(log);
        const result = await browser.runAfter(page, () => browser.selectMonth(page, '6'));
        const now = await state(page);
        const problems = [];
        const noted = /選んだあとで変わったか、なくなった/.test(now.warning) &&
          /もう一度選んでください/.test(now.warning) && /注意/.test(now.status);
        if (noted) {
          const banner = runNative(sampleLog(), '6').printed;
          const unreadable = Buffer.concat([banner.subarray(0, banner.indexOf(0x0a) + 1),
            spawnSync('iconv', ['-f', 'UTF-8', '-t', 'CP932'],
              { input: '\x1b[31mMOSDAK.TELが読めません！\x1b[0m\n' }).stdout]);
          if (result.status !== 1 || !Buffer.from(result.printed).equals(unreadable)) {
            problems.push('noted, but printed ' +
              JSON.stringify(plainText(Buffer.from(result.printed))));
          }
          // (nor the history of the log as it was)
          if (now.history !== 'failed') problems.push('noted, but the history is ' + now.history);
        } else {
          const fresh = differences(result, runNative(log, '6'));
          if (fresh.length) {
            problems.push('no note, and not the report of the log as it is now: ' + fresh[0],
              'the note: ' + JSON.stringify(now.warning));
          }
        }
        await browser.runAfter(page, () => browser.selectMonth(page, '5'));
        return problems;
      });
    }

    // Several files dropped: the one named MOSDAK.TEL (in any case), said.
    await check(label + 'a README and mosdak.tel dropped together', async () => {
      const result = await browser.runAfter(page,
        () => browser.drop(page, path.join(env('SOURCE_DIR'), 'README.md'), files['mosdak.tel']));
      const now = await state(page);
      const problems = same(result, files['mosdak.tel'], '5');
      if (!/2 個のうち、mosdak\.tel を使いました/.test(now.status)) {
        problems.push('the page says ' + JSON.stringify(now.status));
      }
      return problems;
    });

    // A file that is no log: said as soon as the page has its first bytes, while the run goes on
    // with 中止 at hand; then 中止: the last report back, with its log and its month, and the
    // focus on the chooser. The bar has a name and says how far in bytes.
    await check(label + 'a file of 4 GiB that is no log: the note while it is read, then 中止',
      async () => {
        await browser.choose(page, files.zeros);
        await browser.waitFor(page, () => !document.getElementById('warning').hidden &&
          !document.getElementById('progress').hidden);
        const during = await state(page);
        const problems = [];
        if (during.phase !== 'running' || !/MOSDAK\.TEL ではないよう/.test(during.warning)) {
          problems.push('while it is read: ' + JSON.stringify(during));
        }
        if (during.bar[0] !== 'ログの読み込み' ||
            !/^[\d,]+ \/ 4,294,967,296 バイト$/.test(during.bar[1])) {
          problems.push('the progress bar: ' + JSON.stringify(during.bar));
        }
        await browser.click(page, '#stop');
        const stopped = await state(page);
        if (stopped.phase !== 'stopped' || !stopped.reportShown || stopped.progress ||
            stopped.status !== '中止しました。表示は前のまま（mosdak.tel の 5月）です。' ||
            !stopped.chosen.startsWith('mosdak.tel（') || stopped.focus !== 'log' ||
            stopped.warning !== '') {
          problems.push('after 中止: ' + JSON.stringify(stopped));
        }
        // The next choice reads the log shown, not the one stopped.
        const result = await browser.runAfter(page, () => browser.selectMonth(page, '4'), 5000);
        problems.push(...same(result, files['mosdak.tel'], '4'));
        await browser.runAfter(page, () => browser.selectMonth(page, '5'));
        return problems;
      });

    // Files that are no log, and logs that are: the note above the report, or none.
    const notes = [
      ['an empty file', files['empty.TEL'], true],
      ['a PNG', files['picture.png'], true],
      ['200,000 CRs before the records', files['crsfirst.TEL'], false],
    ];
    await check(label + 'the note: ' + notes.map(([name]) => name).join(', '), async () => {
      const problems = [];
      for (const [name, log, noted] of notes) {
        const result = await browser.runAfter(page, () => browser.choose(page, log));
        const { warning } = await state(page);
        problems.push(...same(result, log, '5').map(p => `${name}: ${p}`));
        if (noted !== /MOSDAK\.TEL ではないよう/.test(warning)) {
          problems.push(`${name}: the note ${JSON.stringify(warning)}`);
        }
      }
      return problems;
    });
    await check(label + 'no error in the page through all of the above', async () => errors);
  } finally {
    await page.close();
  }

  // The month, the summary choice and the history's figure, kept for the next visit; nothing of
  // the log.
  await check(label + "the month, the summary choice and the chart's figure kept for the next " +
    'visit', async () => {
    const first = await opened(t);
    await browser.selectMonth(first, '7');
    await browser.setSummary(first, true);
    await first.select('#figure', '2');
    await first.close();
    const next = await browser.open(t.browser, t.urlOf('file://', '/plovik.html'));
    try {
      const kept = await next.evaluate(() => ({
        month: document.getElementById('month').value,
        summary: document.getElementById('summary').checked,
        figure: document.getElementById('figure').value,
        keys: Object.keys(localStorage).sort(),
      }));
      const problems = [];
      if (kept.month !== '7' || !kept.summary || kept.figure !== '2') {
        problems.push('kept: ' + JSON.stringify(kept));
      }
      if (kept.keys.some(key => !['plovik.month', 'plovik.summary', 'plovik.figure']
        .includes(key))) {
        problems.push('stored: ' + kept.keys.join(', '));
      }
      return problems;
    } finally {
      await browser.selectMonth(next, '');
      await browser.setSummary(next, false);
      await next.select('#figure', '0');
      await next.close();
    }
  });

  // Where the browser refuses WebAssembly (a worker without it, as in Safari's Lockdown Mode):
  // what will do instead, said once, and no control that would say it again.
  await check(label + 'no WebAssembly', async () => {
    const refused = await browser.open(t.browser, t.urlOf('file://', '/nowasm/plovik.html'));
    try {
      await browser.waitFor(refused, () => document.body.dataset.phase === 'failed');
      const said = await refused.evaluate(() => ({
        status: document.getElementById('note').textContent,
        off: ['log', 'month', 'summary'].filter(id => document.getElementById(id).disabled),
      }));
      const problems = [];
      for (const want of [/WebAssembly が使えない/, /ロックダウンモード/, /ほかのブラウザー/,
        /Windows なら zip の plovik\.exe/, /Mac や Linux なら plovik コマンド/]) {
        if (!want.test(said.status)) problems.push(`the page says ${JSON.stringify(said.status)}`);
      }
      if (said.off.length !== 3) problems.push('controls still on: ' + JSON.stringify(said.off));
      return [...new Set(problems)];
    } finally {
      await refused.close();
    }
  });
}

// ---- The print ---------------------------------------------------------------------------------

// The print: the engine's PDF of the page on A4 (chromium's over CDP, Firefox's over BiDi; WebKit's
// driver has no command to print), read back as text (pdftotext) and drawn (pdftoppm, into
// SCRATCH, to be looked at). The report alone on the first page, under its log, month and date,
// in colours that print on white (chromium, under print media); then the history, from a page of
// its own: its heading, the note on the report, its chart and its table.
async function print(t) {
  await check(`${t.engine} file://: the print (A4, through its PDF): the report, then its history`,
    async () => {
    const page = await opened(t);
    try {
      const before = await browser.historiesSoFar(page);
      const result = await browser.runAfter(page, () => browser.choose(page, files.sample));
      const problems = same(result, files.sample, '5');
      await browser.historySince(page, before);
      const pdf = at(`print-${t.engine}.pdf`);
      fs.writeFileSync(pdf, await page.pdf({ format: 'A4' }));
      const pages = (...range) => spawnSync('pdftotext', ['-layout', ...range, pdf, '-']).stdout
        .toString('utf8');
      const text = pages();
      const report = plainText(runNative(files.sample, '5').printed).split('\n')
        .map(line => line.trim()).filter(line => line);
      const lines = pages('-f', '1', '-l', '1').split('\n').map(line => line.trim())
        .filter(line => line);
      if (lines[0] !== 'MOSDAK.TEL の 5月（2026年5月20日に表示）') {
        problems.push('the heading: ' + JSON.stringify(lines[0]));
      }
      // (Firefox's PDF gives the banner's half-width middle dots, ･, as ·)
      const squeezed = s => s.replace(/\s+/g, '').replace(/[･·]/g, '･');
      if (squeezed(lines.slice(1).join('')) !== squeezed(report.join(''))) {
        problems.push('the first page is not the report alone: ' +
          JSON.stringify(lines).slice(0, 400));
      }
      const history = squeezed(pages('-f', '2'));
      const table = tableFor(historyNative(files.sample).csv).map(line => line.join(''));
      for (const want of ['年月ごとの一覧', 'MOSDAK.TEL、1996年1月〜1996年12月（12か月）',
        '月ごとの通話料金（円）', 'すべての年の5月を合わせた数字', ...table]) {
        if (!history.includes(squeezed(want))) problems.push('the history lacks ' + want);
      }
      if ((text.match(/\f/g) || []).length !== 2) problems.push('not two pages');
      // Drawn: white paper, no console background, and each colour of the report dark enough.
      spawnSync('pdftoppm', ['-r', '50', '-png', '-singlefile', pdf, at(`print-${t.engine}`)]);
      spawnSync('pdftoppm', ['-r', '50', '-png', '-f', '2', '-singlefile', pdf,
        at(`print-${t.engine}-history`)]);
      if (t.engine !== 'chromium') return problems;
      const colours = await page.$$eval('#report span', spans => spans.map(s => s.className));
      await page.emulateMediaType('print');
      const inks = await page.evaluate(() => {
        const rgb = element => getComputedStyle(element).color.match(/[\d.]+/g).map(Number);
        const lum = ([r, g, b]) => [r, g, b].map(c => {
          const s = c / 255;
          return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
        }).reduce((sum, c, i) => sum + c * [0.2126, 0.7152, 0.0722][i], 0);
        const report = document.getElementById('report');
        return {
          background: getComputedStyle(report).backgroundColor,
          low: Array.from(report.querySelectorAll('span'), span =>
            [span.className, 1.05 / (lum(rgb(span)) + 0.05)]).filter(([, ratio]) => ratio < 4.5),
        };
      });
      await page.emulateMediaType(null);
      if (!/^rgb\(255, 255, 255\)$/.test(inks.background)) {
        problems.push('the report printed on ' + inks.background);
      }
      problems.push(...inks.low.map(([c, ratio]) =>
        `${c || 'plain'} text at ${ratio.toFixed(2)}:1`));
      if (!colours.includes('c31')) problems.push('no colour in the report to print');
      return problems;
    } finally {
      await page.close();
    }
  });
}

// ---- In chromium alone -------------------------------------------------------------------------

async function chromiumAlone(t) {
  const page = await opened(t);
  const errors = browser.errors(page);
  try {
    // A folder dropped: from a server, the MOSDAK.TEL in it (and none in one without); from
    // file://, where chromium reads no folder, what to do instead.
    await check('chromium: a folder dropped: the MOSDAK.TEL in it, said (http); one without ' +
      '(http); one from file://', async () => {
      const served = await browser.open(t.browser, t.urlOf('http', '/plovik.html'));
      const problems = [];
      try {
        await browser.setDate(served, MAY);
        await browser.selectMonth(served, '5');
        const result = await browser.runAfter(served, () => browser.drop(served, files.folder));
        problems.push(...same(result, files.sample, '5'));
        const found = await state(served);
        if (!/フォルダー afolder の中の MOSDAK\.TEL を使いました/.test(found.status)) {
          problems.push('the page says ' + JSON.stringify(found.status));
        }
        await browser.drop(served, files.nolog);
        await sleep(300);
        const none = await state(served);
        if (none.runs !== found.runs ||
            !/nolog の中に MOSDAK\.TEL が見つかりません/.test(none.status)) {
          problems.push('a folder without: ' + JSON.stringify(none));
        }
      } finally {
        await served.close();
      }
      const before = await state(page);
      await browser.drop(page, files.folder);
      await sleep(300);
      const refused = await state(page);
      if (refused.runs !== before.runs ||
          !/フォルダー afolder の中を読めません。フォルダーを開いて、中の MOSDAK\.TEL を選ぶか/
            .test(refused.status)) {
        problems.push('from file://: ' + JSON.stringify(refused));
      }
      return problems;
    });

    await check('chromium file://: the chooser in the accessibility tree, chosen, again, cancelled',
      async () => {
        const chooser = async () => {
          const tree = await page.accessibility.snapshot({ interestingOnly: true });
          const found = [];
          const walk = node => {
            if (node.name === 'ログを選ぶ' && node.role === 'button') found.push(node);
            (node.children || []).forEach(walk);
          };
          walk(tree);
          return found[0] || {};
        };
        const problems = [];
        // Through the browser's own dialog, as a user: the same log chosen again runs again; a
        // dialog closed without a choice leaves the chooser naming the log shown.
        const dialog = async answer => {
          const opened = page.waitForFileChooser({ timeout: 5000 });
          await page.click('#drop');
          const fileChooser = await opened;
          await (answer ? fileChooser.accept([answer]) : fileChooser.cancel());
        };
        await browser.runAfter(page, () => dialog(files.sample));
        await browser.runAfter(page, () => dialog(files.sample), 5000)
          .catch(() => problems.push('the same log chosen again made no run'));
        await dialog(null);
        await sleep(200);
        const node = await chooser();
        if (node.value !== 'MOSDAK.TEL' || !/^MOSDAK\.TEL（43,680 バイト）/.test(node.description)) {
          problems.push('the chooser: ' + JSON.stringify(node));
        }
        return problems;
      });

    await check('chromium file://: a click on the drop area, or Enter or Space on the chooser, ' +
      'opens the chooser', async () => {
      const problems = [];
      for (const [selector, key] of [['#drop', null], ['#chosen', null], ['#log', 'Enter'],
        ['#log', 'Space']]) {
        if (!await browser.chooserOpens(page, selector, key)) {
          problems.push(`${key || 'a click'} on ${selector} opened no chooser`);
        }
      }
      return problems;
    });

    await check('chromium file://: a long run shows its progress and 中止; a new choice wins',
      async () => {
        const before = (await state(page)).runs;
        await browser.choose(page, files.big);
        await browser.waitFor(page, () => !document.getElementById('progress').hidden);
        const during = await state(page);
        const problems = [];
        if (!/^[\d,]+ \/ 2,214,636,200 バイト$/.test(during.bar[1])) {
          problems.push('progress: ' + JSON.stringify(during.bar));
        }
        if (!/読んでいます/.test(during.status)) problems.push('status: ' + during.status);
        const t0 = Date.now();
        const result = await browser.runAfter(page, () => browser.choose(page, files.sample),
          10000);
        problems.push(...same(result, files.sample, '5'));
        const after = await state(page);
        if (after.runs !== before + 2) problems.push(`runs ${before} then ${after.runs}`);
        if (after.progress) problems.push('the progress still shown');
        console.log(`       (the sample's report ${Date.now() - t0} ms after it was chosen ` +
          'during the run of 2 GiB)');
        return problems;
      });

    // The history of a long log, made after its report: its progress and 中止 (the report stays,
    // and 一覧を作る makes the history again), then a new log chosen while it is made again, whose
    // report and history come.
    await check('chromium file://: a long history: its progress, 中止, 一覧を作る, a new choice wins',
      async () => {
        const problems = [];
        const made = () => page.evaluate(() => ({
          phase: document.body.dataset.history,
          state: document.getElementById('history-state').textContent,
          make: !document.getElementById('make').hidden,
        }));
        await browser.runAfter(page, () => browser.choose(page, files.big), 120000);
        await browser.waitFor(page, () => document.body.dataset.history === 'making' &&
          !document.getElementById('progress').hidden);
        const during = await state(page);
        if (!/^年月ごとの一覧を作っています/.test(during.status) || !during.reportShown) {
          problems.push('while it is made: ' + JSON.stringify(during));
        }
        await browser.click(page, '#stop');
        const [stopped, history] = [await state(page), await made()];
        if (stopped.status !== '年月ごとの一覧を作るのを中止しました。' || !stopped.reportShown ||
            stopped.progress || stopped.focus !== 'log' || stopped.runs !== during.runs ||
            history.phase !== 'stopped' || !history.make || !/中止したため/.test(history.state)) {
          problems.push('after 中止: ' + JSON.stringify([stopped, history]));
        }
        await browser.click(page, '#make');
        await browser.waitFor(page, () => document.body.dataset.history === 'making');
        const shown = await browser.historyAfter(page, () => browser.choose(page, files.sample));
        problems.push(...same(await browser.shownNow(page), files.sample, '5'),
          ...historyDifferences(shown, historyNative(files.sample)));
        return problems;
      });

    await check("chromium file://: month after month on a million records: the last one's report",
      async () => {
        const million = at('million.TEL');
        await browser.runAfter(page, () => browser.drop(page, million));
        const t0 = Date.now();
        for (let month = 1; month <= 11; month++) await browser.selectMonth(page, String(month));
        await browser.waitFor(page, () => document.body.dataset.phase === 'shown');
        console.log(`       (month 11's report ${Date.now() - t0} ms after the first of 11 ` +
          'choices)');
        const result = await browser.shownNow(page);
        const problems = same(result, million, '11');
        await browser.selectMonth(page, '5');
        await browser.waitFor(page, () => document.body.dataset.phase === 'shown');
        return problems;
      });

    await check('chromium file://: a copy that failed says so', async () => {
      await page.evaluate(() => {
        navigator.clipboard.writeText = () => Promise.reject(new Error('refused'));
        document.execCommand = () => false;
      });
      await browser.click(page, '#copy');
      await browser.waitFor(page, () => document.getElementById('note').textContent !== '');
      const { status } = await state(page);
      return /コピーできませんでした/.test(status) ? [] : ['the page says ' + status];
    });
    await check('chromium file://: no error in the page through all of the above',
      async () => errors);
  } finally {
    await page.close();
  }

  // Scripts off: the page says so in Japanese, and shows no control.
  await check('chromium file://: scripts off', async () => {
    const off = await t.browser.newPage();
    try {
      await off.setJavaScriptEnabled(false);
      await off.goto(t.urlOf('file://', '/plovik.html'), { waitUntil: 'load' });
      return await off.$$eval('.blocked, #app', elements => elements
        .map(e => [e.id || 'noscript', e.getClientRects().length > 0, e.textContent])
        .filter(([id, seen, text]) => (id === 'noscript'
          ? !seen || !/JavaScript がオフ/.test(text) : seen))
        .map(([id, seen]) => `${id} ${seen ? 'shown' : 'not shown'}`));
    } finally {
      await off.close();
    }
  });

  // A phone and a tablet, light and dark, with a finger's pointer: every control at least 44 px
  // high, and text of a contrast of 4.5:1 at least.
  for (const [width, height] of [PHONES[2], TABLET]) {
    for (const dark of [false, true]) {
      await check(`chromium file://: ${width} x ${height}, ${dark ? 'dark' : 'light'}, ` +
        "a finger's pointer", async () => {
        const sized = await browser.open(t.browser, t.urlOf('file://', '/plovik.html'));
        try {
          // (a finger's pointer loads the page again: the clock and the month after it)
          await browser.view(sized, { width, height, coarse: true, dark });
          await browser.setDate(sized, MAY);
          await browser.selectMonth(sized, '5');
          const result = await browser.runAfter(sized, () => browser.choose(sized, files.sample));
          return same(result, files.sample, '5').concat(await sized.evaluate(touchProblems));
        } finally {
          await sized.close();
        }
      });
    }
  }
}

// In the page: the controls lower than 44 px, and the text whose contrast with what lies behind
// it is below 4.5:1.
function touchProblems() {
  const problems = [];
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

// ---- In each engine ----------------------------------------------------------------------------

async function inEngine(t) {
  files.sample = sampleLog();
  await screens(t);
  await theFile(t);
  if (t.engine !== 'webkit') await print(t);
  if (t.engine === 'chromium') await chromiumAlone(t);
}

module.exports = { prepare, inEngine };
