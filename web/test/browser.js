// What the tests and the benchmark of plovik.html share, in each of three engines: Debian's
// chromium and firefox-esr, started headless by puppeteer-core (over CDP and over WebDriver BiDi;
// it never downloads a browser of its own), and WebKit, the MiniBrowser of WebKitGTK driven by
// Debian's WebKitWebDriver (web/test/webdriver.js, which gives the same page methods); the page
// opened with a clock that the test sets; a log handed to it as a user hands it (the file chooser,
// or a drop); the run that each change makes, and the history after a new log's report, waited for
// and read back as the page shows them; the downloads (the summary, the history's CSV), and the
// copied text. A case that goes through these runs in every engine.
//
// Where the engines differ, and what is done in each:
//   the clock     set before the page's scripts run (chromium, firefox), or once the page has
//                 loaded (webkit: WebDriver has no script before the page's; the page reads the
//                 clock at each run, never before the first);
//   a drop        the browser's own drag and drop of the file (chromium, Input.dispatchDragEvent);
//                 elsewhere a drop event built in the page, its DataTransfer holding the File
//                 that a file input of the test's own was given, as a drop from a file manager
//                 holds it;
//   the download  saved by the browser into a folder of the test's (chromium, firefox); in
//                 webkit the bytes of the Blob behind the link, which the page made, and the
//                 link's download name (the MiniBrowser would ask where to save it);
//   the clipboard read back by navigator.clipboard (chromium, with the permission; firefox, by
//                 its testing preference); webkit's is not read;
//   requests      the driver's record of every request (chromium; firefox over http); webkit's
//                 are not seen. compare.js also counts what its server is asked and what the
//                 page's resource timing lists, in every engine.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');
const { launchWebKit } = require('./webdriver');

const ENGINES = ['chromium', 'firefox', 'webkit'];
const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';
const FIREFOX = process.env.FIREFOX || '/usr/bin/firefox-esr';

// Each browser's engine, its browser context (firefox's, which saves downloads), and the folder
// that downloads go to.
const launched = new WeakMap();
const stateOf = browserOrPage => launched.get(
  typeof browserOrPage.browser === 'function' ? browserOrPage.browser() : browserOrPage);
const engine = browserOrPage => stateOf(browserOrPage).engine;

// Folders of the test's own (downloads, frames), removed as the process ends.
const folders = [];
process.on('exit', () => {
  for (const folder of folders) fs.rmSync(folder, { recursive: true, force: true });
});
function folder(prefix) {
  folders.push(fs.mkdtempSync(path.join(os.tmpdir(), prefix)));
  return folders[folders.length - 1];
}

async function launch(name = 'chromium') {
  const downloads = folder('plovik-downloads-');
  let browser;
  let context = null;
  if (name === 'chromium') {
    browser = await puppeteer.launch({
      executablePath: CHROMIUM,
      headless: true,
      // Root has no user namespace sandbox here; the page is our own.
      args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [],
      downloadBehavior: { policy: 'allow', downloadPath: downloads },
    });
  } else if (name === 'firefox') {
    browser = await puppeteer.launch({
      browser: 'firefox',
      executablePath: FIREFOX,
      headless: true,
      // navigator.clipboard.readText without the paste prompt, for the copy's test.
      extraPrefsFirefox: { 'dom.events.testing.asyncClipboard': true },
    });
    context = await browser.createBrowserContext(
      { downloadBehavior: { policy: 'allow', downloadPath: downloads } });
  } else if (name === 'webkit') {
    browser = await launchWebKit();
  } else {
    throw new Error(`no engine ${name} (${ENGINES.join(', ')})`);
  }
  launched.set(browser, { engine: name, context, downloads });
  return browser;
}

// The browser's processes: the root of them, whose descendants are the rest.
const rootPid = browser => browser.process().pid;

// The page's clock: `new Date()` and Date.now() give window.plovikTestNow ([year, month 1-12, day,
// hour], local time) once it is set, and the real time before. Everything else of Date is the
// browser's own.
function fakeClock() {
  const RealDate = Date;
  const fake = () => {
    const now = window.plovikTestNow;
    return now ? new RealDate(now[0], now[1] - 1, now[2], now[3]).getTime() : RealDate.now();
  };
  window.Date = class extends RealDate {
    constructor(...args) {
      if (args.length === 0) super(fake());
      else super(...args);
    }
    static now() {
      return fake();
    }
  };
}

// Each Blob URL that the page makes, with its Blob, so that the test reads what a link holds.
function keepBlobs() {
  const make = URL.createObjectURL;
  window.plovikTestBlobs = new Map();
  URL.createObjectURL = blob => {
    const url = make.call(URL, blob);
    window.plovikTestBlobs.set(url, blob);
    return url;
  };
}

// A page of the test's own that holds `url` in a frame of that size, for a viewport narrower than
// a window of the engine can be (webkit's MiniBrowser: 447 px, its toolbar's width). Its URL.
function framed(url, { width, height }) {
  const file = path.join(folder('plovik-frame-'), 'frame.html');
  fs.writeFileSync(file, '<!DOCTYPE html><style>body { margin: 0 } iframe { border: 0; ' +
    `display: block }</style><iframe src="${url}" width="${width}" height="${height}"></iframe>`);
  return 'file://' + file;
}

// Opens the page at `url`, in a viewport of `viewport` ({ width, height }) when it is given.
// `requests` gets every URL that the page or its worker asks for, where the driver tells (see
// above).
async function open(browser, url, requests = [], viewport = null) {
  const state = stateOf(browser);
  const page = await (state.context || browser).newPage();
  page.on('request', request => requests.push(request.url()));
  page.on('pageerror', error => {
    // (firefox gives its console's notes of what the policy blocked as errors: the tests' probes)
    if (!error.message.startsWith('Content-Security-Policy:')) {
      console.error('page error: ' + error.message);
    }
  });
  if (state.engine === 'webkit') {
    let frame = false;
    if (viewport) {
      try {
        await page.setViewport(viewport);
      } catch (error) {
        frame = true;
      }
    }
    await page.goto(frame ? framed(url, viewport) : url, { waitUntil: 'load' });
    if (frame) await page.enterFrame('iframe');
    await page.evaluate(fakeClock);
    await page.evaluate(keepBlobs);
  } else {
    if (viewport) await page.setViewport(viewport);
    await page.evaluateOnNewDocument(fakeClock);
    await page.goto(url, { waitUntil: 'load' });
  }
  return page;
}

async function setDate(page, date) {
  // date: 'YYYY-MM-DD HH:MM:SS', as faketime takes it
  const [y, m, d, h] = date.split(/[- :]/).map(Number);
  await page.evaluate(now => {
    window.plovikTestNow = now;
  }, [y, m, d, h]);
}

const runsSoFar = page => page.evaluate(() => Number(document.body.dataset.runs || 0));

// The last run as the page shows it: what the worker gave, the report shown (each run of text with
// its colour class), and the summary where the page offers it (beside the report), else null.
function shownNow(page) {
  return page.evaluate(() => {
    const r = window.plovik.result;
    const offered = !document.getElementById('save').hidden;
    return {
      status: r.status,
      printed: Array.from(r.printed),
      written: offered && r.written
        ? { name: r.written.name, bytes: Array.from(r.written.bytes) } : null,
      ms: r.ms,
      shownMs: r.shownMs,
      shownAt: r.shownAt,
      readyAt: window.plovik.start.readyAt,
      shown: Array.from(document.getElementById('report').children,
        span => [span.className, span.textContent]),
      text: window.plovik.text,
    };
  });
}

// Does `action` and waits for the one run that it makes; gives that run as the page has it.
async function runAfter(page, action, timeout = 120000) {
  const before = await runsSoFar(page);
  await action();
  await page.waitForFunction(n => Number(document.body.dataset.runs || 0) > n,
    { timeout, polling: 5 }, before);
  return shownNow(page);
}

// The log's history as the page shows it: what the worker gave (its phase, its CSV's bytes, its
// times), the table (each line's head and figures), the figure chosen and the chart's bars (their
// values, heights and places on the screen), and how far the page scrolls sideways, if at all.
function historyNow(page) {
  return page.evaluate(() => {
    const h = window.plovik.history;
    const r = h.result || {};
    const root = document.documentElement;
    const wide = document.querySelector('#history-view .wide');
    return {
      phase: h.phase,
      csv: r.csv ? Array.from(r.csv) : null,
      ms: r.ms,
      shownMs: r.shownMs,
      note: document.getElementById('history-note').hidden ? ''
        : document.getElementById('history-note').textContent,
      table: Array.from(document.querySelectorAll('#history-table tbody tr:not(.year-line)'),
        tr => Array.from(tr.cells, cell => cell.textContent)),
      figure: Number(document.getElementById('figure').value),
      bars: Array.from(document.querySelectorAll('#chart rect.bar'), rect => {
        const box = rect.getBoundingClientRect();
        return { value: Number(rect.getAttribute('data-value')), height: box.height,
          left: box.left, right: box.right };
      }),
      width: root.clientWidth,
      scrolls: [root.scrollWidth > root.clientWidth ? `the page ${root.scrollWidth} px wide` : '',
        wide.scrollWidth > wide.clientWidth ? `the table ${wide.scrollWidth} px wide` : '']
        .filter(s => s).join(', '),
    };
  });
}

const historiesSoFar = page => page.evaluate(() => Number(document.body.dataset.histories || 0));
// Waits for a history shown after the `before`-th, and gives it.
async function historySince(page, before, timeout = 120000) {
  await page.waitForFunction(n => Number(document.body.dataset.histories || 0) > n,
    { timeout, polling: 5 }, before);
  return historyNow(page);
}
// Does `action` and waits for the history that it makes (after the report of a new log).
async function historyAfter(page, action, timeout) {
  const before = await historiesSoFar(page);
  await action();
  return historySince(page, before, timeout);
}

// The log given through the file chooser, emptied first as a click on it empties it.
async function choose(page, path) {
  await page.$eval('#log', input => {
    input.value = '';
  });
  const input = await page.$('#log');
  await input.uploadFile(path);
}

// Files of the disk in the page, as a file input of the test's own (none of the page's) holds
// them; its selector.
async function fileInPage(page, ...paths) {
  await page.evaluate(() => {
    if (document.getElementById('plovik-test-file')) return;
    const input = document.createElement('input');
    input.type = 'file';
    input.id = 'plovik-test-file';
    input.multiple = true;
    input.hidden = true;
    document.body.append(input);
  });
  // (emptied first: webkit's driver adds to what a multiple input holds)
  await page.$eval('#plovik-test-file', input => {
    input.value = '';
  });
  const input = await page.$('#plovik-test-file');
  await input.uploadFile(...paths);
  return '#plovik-test-file';
}

// Files dragged onto the page and dropped together, as from a file manager (in chromium a folder
// too).
async function drop(page, ...paths) {
  if (engine(page) === 'chromium') {
    // (where the mouse can reach it: a download's link may have scrolled the page)
    await page.$eval('#drop', area => area.scrollIntoView());
    const box = await (await page.$('#drop')).boundingBox();
    const point = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    const data = { items: [], files: paths, dragOperationsMask: 1 };
    await page.mouse.dragEnter(point, data);
    await page.mouse.dragOver(point, data);
    await page.mouse.drop(point, data);
    return;
  }
  const input = await fileInPage(page, ...paths);
  await page.evaluate(input => {
    const data = new DataTransfer();
    for (const file of document.querySelector(input).files) data.items.add(file);
    const target = document.getElementById('drop');
    for (const type of ['dragenter', 'dragover', 'drop']) {
      const init = { dataTransfer: data, bubbles: true, cancelable: true };
      target.dispatchEvent(new DragEvent(type, init));
    }
  }, input);
}

async function selectMonth(page, month) {
  await page.select('#month', month);
}

async function setSummary(page, on) {
  const checked = await page.$eval('#summary', box => box.checked);
  if (checked !== on) await page.click('#summary');
}

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

// Clicks the page's link `selector` that saves a file named `want` (plovik.dat, or the history's
// CSV) and gives the file that the browser saved (in webkit, the bytes that the link holds);
// undefined when the page offers none.
async function download(page, selector = '#save', want = 'plovik.dat') {
  if (await page.$eval(selector, a => a.hidden)) return undefined;
  const { downloads } = stateOf(page);
  if (engine(page) === 'webkit') {
    const [name, bytes] = await page.$eval(selector, async a => [a.download,
      Array.from(new Uint8Array(await window.plovikTestBlobs.get(a.href).arrayBuffer()))]);
    if (name !== want) throw new Error('the link saves ' + name);
    return Buffer.from(bytes);
  }
  for (const name of fs.readdirSync(downloads)) fs.rmSync(path.join(downloads, name));
  await page.click(selector);
  // Saved once it is there under its own name alone (chromium and firefox write a partial file
  // beside it first) and its size holds.
  let size = -1;
  for (const end = Date.now() + 10000; Date.now() < end; await sleep(20)) {
    const saved = fs.readdirSync(downloads);
    if (saved.length !== 1 || saved[0] !== want) continue;
    const now = fs.statSync(path.join(downloads, saved[0])).size;
    if (now > 0 && now === size) return fs.readFileSync(path.join(downloads, saved[0]));
    size = now;
  }
  throw new Error('no download; saved: ' + fs.readdirSync(downloads).join(', '));
}

// Lets the page at `origin` write the clipboard and the test read it (chromium's permissions).
async function allowClipboard(page, origin) {
  if (engine(page) !== 'chromium') return;
  await page.browser().defaultBrowserContext().overridePermissions(origin,
    ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
}

// The clipboard's text, or null where the test cannot read it (webkit).
async function clipboard(page) {
  if (engine(page) === 'webkit') return null;
  return page.evaluate(() => navigator.clipboard.readText());
}

// ---- What the tests of the page's behaviour use besides ----------------------------------------

// The page's uncaught errors from now on, as they come.
function errors(page) {
  const seen = [];
  page.on('pageerror', error => seen.push(error.message));
  return seen;
}

// `fn(...args)` in the page; its value.
const evaluate = (page, fn, ...args) => page.evaluate(fn, ...args);
const click = (page, selector) => page.click(selector);
// Waits until `fn(arg)` in the page is true.
const waitFor = (page, fn, arg, timeout = 30000) =>
  page.waitForFunction(fn, { timeout, polling: 20 }, arg);

// Whether the file chooser opens when the page's element `selector` is clicked, or when it has
// the focus and `key` is pressed.
async function chooserOpens(page, selector, key = null) {
  const opened = page.waitForFileChooser({ timeout: 2000 }).then(chooser => chooser.cancel(),
    () => false);
  if (key) {
    await page.focus(selector);
    await page.keyboard.press(key);
  } else {
    await page.click(selector);
  }
  return (await opened) !== false;
}

// The page's viewport made `width` x `height` (in webkit, the frame's size when the page is in a
// frame: see open).
async function resize(page, { width, height }) {
  if (engine(page) === 'webkit' && page.frame) await page.resizeFrame(width, height);
  else await page.setViewport({ width, height });
}

// In chromium: the viewport `width` x `height`, a finger's pointer (coarse) or a mouse's, the
// light or the dark scheme.
async function view(page, { width, height, coarse = false, dark = false }) {
  await page.setViewport({ width, height, isMobile: coarse, hasTouch: coarse });
  await page.emulateMediaFeatures(
    [{ name: 'prefers-color-scheme', value: dark ? 'dark' : 'light' }]);
}

module.exports = {
  ENGINES, launch, engine, rootPid, open, setDate, shownNow, runAfter, historyNow, historiesSoFar,
  historySince, historyAfter, choose, drop, fileInPage,
  selectMonth, setSummary, download, allowClipboard, clipboard,
  errors, evaluate, click, waitFor, chooserOpens, resize, view,
};
