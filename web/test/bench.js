// The page's figures, for bench/run: plovik.html in Debian's chromium, headless, as a user meets
// it. Figures only: nothing here passes or fails on a time.
//   node web/test/bench.js PAGE SAMPLE LOG... [--runs N]
// Prints one line a figure, "name median_ms": `open` the time from opening the page (a new tab) to
// the report on the sample, given as soon as the page has loaded; then for each LOG `drop:LOG`,
// the time from dropping it to its report: this month on the sample, month 5 on the logs, the
// date the browser's; and `floor:LOG`, the browser alone reading LOG as the page reads it
// (web/test/floor.js), nothing done with the bytes.
'use strict';
const path = require('path');
const browser = require('./browser');
const { readLikeThePage } = require('./floor');

const args = process.argv.slice(2);
const at = args.indexOf('--runs');
const runs = at >= 0 ? Number(args.splice(at, 2)[1]) : 15;
const [page, sample, ...logs] = args.map(a => path.resolve(a));

const median = values => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

async function main() {
  const chromium = await browser.launch();
  try {
    const url = 'file://' + page;
    // Opened to the report: each in a new tab, after one to warm the browser up.
    const opened = [];
    for (let i = 0; i <= runs; i++) {
      const tab = await browser.open(chromium, url);
      const result = await browser.runAfter(tab, () => browser.choose(tab, sample));
      if (i > 0) opened.push(result.shownAt);
      await tab.close();
    }
    console.log(`open ${median(opened).toFixed(2)}`);
    // Dropped to the report: one tab, each log dropped again and again.
    const tab = await browser.open(chromium, url);
    await browser.selectMonth(tab, '5');
    for (const log of logs) {
      const shown = [];
      for (let i = 0; i <= runs; i++) {
        const result = await browser.runAfter(tab, () => browser.drop(tab, log));
        if (i > 0) shown.push(result.shownMs);
      }
      console.log(`drop:${log} ${median(shown).toFixed(2)}`);
      // The floor, from a chooser of its own beside the page's.
      await tab.evaluate(() => {
        const input = document.createElement('input');
        input.type = 'file';
        input.id = 'floor-file';
        input.hidden = true;
        document.body.append(input);
      });
      await (await tab.$('#floor-file')).uploadFile(log);
      const floors = [];
      for (let i = 0; i <= runs; i++) {
        const ms = await tab.evaluate(`(${readLikeThePage})(document.getElementById('floor-file')
          .files[0])`);
        if (typeof ms !== 'number') throw new Error('the floor: ' + ms);
        if (i > 0) floors.push(ms);
      }
      await tab.evaluate(() => document.getElementById('floor-file').remove());
      console.log(`floor:${log} ${median(floors).toFixed(2)}`);
    }
  } finally {
    await chromium.close();
  }
}

main().catch(error => {
  console.error(error);
  process.exit(1);
});
