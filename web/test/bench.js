// The page's figures, for bench/run: plovik.html in each engine (web/test/browser.js), as a user
// meets it, beside the engine's own floor. Figures only: nothing here passes or fails on a time.
//   node web/test/bench.js PAGE SAMPLE LOG... [--big LOG] [--runs N] [--big-runs N]
//        [--engines "chromium firefox webkit"]
// Prints one line a figure, "ENGINE NAME MEDIAN_MS" (the median of N runs, after one to warm up):
//   ENGINE from FILE_OR_HTTP  where the page was opened: file://, or a server on the loopback
//                          where the page gives no report from file:// (NOTE says why)
//   ENGINE open MS         from opening the page (a new tab) to the report on the sample, given as
//                          soon as the page has loaded
//   ENGINE drop:LOG MS     from dropping LOG (month 5) to its report
//   ENGINE run:LOG MS      that report's run in the worker
//   ENGINE history:LOG MS  the history that the page makes of LOG after its report, its run in
//                          the worker
//   ENGINE shown:LOG MS    from the history asked for to the history shown, its table and chart
//   ENGINE floor:LOG MS    the engine alone reading LOG as the page reads it for its worker
//                          (web/test/floor.js), nothing done with the bytes: the floor, as `cat`
//                          is the native program's
// A figure that could not be had is "-" and a note on a line of its own ("ENGINE note TEXT").
// The --big LOG (past 2 GiB) is run --big-runs times (default 3).
'use strict';
const fs = require('fs');
const path = require('path');
const browser = require('./browser');
const { readLikeThePage } = require('./floor');
const { serve } = require('./common');

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 ? args.splice(at, 2)[1] : fallback;
};
const runs = Number(option('--runs', 15));
const bigRuns = Number(option('--big-runs', 3));
const bigArg = option('--big', null);
const bigLog = bigArg && path.resolve(bigArg);
const engines = option('--engines', browser.ENGINES.join(' ')).split(/[ ,]+/).filter(e => e);
const [page, sample, ...logs] = args.map(a => path.resolve(a));

const median = values => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

// The floor of one log, in the page's milliseconds, or the name of the error that stopped it.
async function floor(tab, log) {
  const input = await browser.fileInPage(tab, log);
  return tab.evaluate(`(${readLikeThePage})(document.querySelector(${JSON.stringify(input)})` +
    '.files[0], window.plovik.window)');
}

async function measure(engine, origin) {
  const out = (name, ms) =>
    console.log(`${engine} ${name} ${typeof ms === 'number' ? ms.toFixed(2) : '-'}`);
  const chosen = await browser.launch(engine);
  try {
    // From file://, unless the page gives no report there.
    let url = 'file://' + page;
    {
      const tab = await browser.open(chosen, url);
      const result = await browser.runAfter(tab, () => browser.choose(tab, sample));
      await tab.close();
      if (result.status !== 0) {
        console.log(`${engine} note from file:// the page says ` +
          JSON.stringify(result.text.split('\n').filter(l => l).pop()) + '; opened from http');
        url = origin + '/plovik.html';
      }
    }
    console.log(`${engine} from ${url.startsWith('file:') ? 'file://' : 'http'}`);
    // Opened to the report: each in a new tab, after one to warm the browser up.
    const opened = [];
    for (let i = 0; i <= runs; i++) {
      const tab = await browser.open(chosen, url);
      const result = await browser.runAfter(tab, () => browser.choose(tab, sample));
      if (i > 0) opened.push(result.shownAt);
      await tab.close();
    }
    out('open', median(opened));
    // Dropped to the report, and the floors: one tab, each log again and again.
    const tab = await browser.open(chosen, url);
    await browser.selectMonth(tab, '5');
    for (const log of [...logs, ...(bigLog ? [bigLog] : [])]) {
      const n = log === bigLog ? bigRuns : runs;
      const [shown, run, history, historyShown] = [[], [], [], []];
      for (let i = 0; i <= n; i++) {
        const before = await browser.historiesSoFar(tab);
        const result = await browser.runAfter(tab, () => browser.drop(tab, log), 600000);
        const made = await browser.historySince(tab, before, 600000);
        if (i > 0) {
          shown.push(result.shownMs);
          run.push(result.ms);
          history.push(made.ms);
          historyShown.push(made.shownMs);
        }
      }
      out('drop:' + log, median(shown));
      out('run:' + log, median(run));
      out('history:' + log, median(history));
      out('shown:' + log, median(historyShown));
      const times = [];
      let failed = null;
      for (let i = 0; i <= n && failed === null; i++) {
        const ms = await floor(tab, log);
        if (typeof ms !== 'number') failed = ms;
        else if (i > 0) times.push(ms);
      }
      out('floor:' + log, failed === null ? median(times) : null);
      if (failed !== null) console.log(`${engine} note floor:${log}: ${failed}`);
    }
  } finally {
    await chosen.close();
  }
}

async function main() {
  // A static web server on the loopback serving the page alone.
  const { server, origin } = await serve({ '/plovik.html': { body: () => fs.readFileSync(page) } });
  try {
    for (const engine of engines) {
      try {
        await measure(engine, origin);
      } catch (error) {
        console.log(`${engine} note not measured: ${String(error.message).split('\n')[0]}`);
      }
    }
  } finally {
    server.close();
  }
}

main().catch(error => {
  console.error(error);
  process.exit(1);
});
