// The page's tests, for tools/test-web: each engine launched once (web/test/browser.js), and in it
// the cases held to the native program (web/test/compare.js), then the page as its users meet it
// (web/test/behaviour.js), from file:// and from a static web server on the loopback.
//   node web/test/test.js   with PAGE (plovik.html), NATIVE (plovik), GENLOG (plovik_genlog),
//   SOURCE_DIR and SCRATCH (a folder for the logs) in the environment, and ENGINES (default: all
//   three).
// Prints a line a case and each engine's figures, then "N passed, N failed"; exits 1 when any
// failed.
'use strict';
const fs = require('fs');
const path = require('path');
const browser = require('./browser');
const { env, tally, check, serve } = require('./common');
const compare = require('./compare');
const behaviour = require('./behaviour');

// A copy of the page whose worker finds no WebAssembly (as where the browser refuses it, in
// Safari's Lockdown Mode), its own script unchanged.
const WORKER_SCRIPT = '<script type="text/plain" id="plovik-worker">';
function withoutWebAssembly(html) {
  const at = html.indexOf(WORKER_SCRIPT);
  if (at < 0) throw new Error(`the page has no ${WORKER_SCRIPT}`);
  const end = at + WORKER_SCRIPT.length;
  return html.slice(0, end) + 'delete self.WebAssembly;\n' + html.slice(end);
}

async function main() {
  const PAGE = path.resolve(env('PAGE'));
  const SCRATCH = path.resolve(env('SCRATCH'));
  fs.mkdirSync(SCRATCH, { recursive: true });
  const html = fs.readFileSync(PAGE, 'utf8');
  const pages = compare.prepare(html, withoutWebAssembly(html));
  behaviour.prepare();
  // The pages beside one another for file:// as on the server: SCRATCH/nowasm/plovik.html...
  for (const [at, { body }] of Object.entries(pages)) {
    if (at === '/plovik.html') continue;
    fs.mkdirSync(path.join(SCRATCH, path.dirname(at)), { recursive: true });
    fs.writeFileSync(path.join(SCRATCH, at), body);
  }
  const server = await serve(pages);
  const urlOf = (where, at) => (where === 'file://'
    ? 'file://' + (at === '/plovik.html' ? PAGE : path.join(SCRATCH, at))
    : server.origin + at);
  const engines = (process.env.ENGINES || browser.ENGINES.join(' ')).split(/[ ,]+/).filter(e => e);
  try {
    for (const engine of engines) {
      const started = Date.now();
      const figures = [];
      let launched = null;
      try {
        launched = await browser.launch(engine);
        console.log(`-- ${engine}: ${await launched.version()}`);
        const t = { engine, browser: launched, server, pages, urlOf, figures };
        await compare.inEngine(t);
        await behaviour.inEngine(t);

        // Opening to the report: a new page, the sample given as soon as it has loaded.
        const fresh = await browser.open(launched, urlOf('file://', '/plovik.html'));
        await browser.setDate(fresh, '2026-05-20 12:00:00');
        const result =
          await browser.runAfter(fresh, () => browser.choose(fresh, compare.logs.sample));
        figures.unshift(`${engine} file://: sample: the report shown ` +
          `${result.shownAt.toFixed(0)} ms after the page was opened (the worker ready at ` +
          `${result.readyAt.toFixed(0)} ms; the run ${result.ms.toFixed(1)} ms)`);
        await fresh.close();
      } catch (error) {
        await check(`${engine}: the browser`, async () => [String(error.stack || error)]);
      } finally {
        if (launched) await launched.close();
      }
      console.log(figures.map(f => '  ' + f).join('\n'));
      console.log(`(${((Date.now() - started) / 1000).toFixed(1)} s in ${engine})`);
    }
  } finally {
    server.server.close();
  }
  console.log(`${tally.passed} passed, ${tally.failed} failed`);
  process.exit(tally.failed ? 1 : 0);
}

main().catch(error => {
  console.error(error);
  process.exit(1);
});
