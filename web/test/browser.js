// What the test and the benchmark of plovik.html share: Debian's chromium, started headless by
// puppeteer-core (which never downloads a browser of its own); the page opened with a clock that
// the test sets; a log handed to it as a user hands it (the file chooser, or a drop); and the run
// that each change makes, waited for and read back as the page shows it.
'use strict';
const puppeteer = require('puppeteer-core');

const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';

async function launch() {
  return puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    // Root has no user namespace sandbox here; the page is our own.
    args: process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [],
  });
}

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

// Opens the page at `url`. `requests` gets every URL that the page or its worker asks for.
async function open(browser, url, requests = []) {
  const page = await browser.newPage();
  page.on('request', request => requests.push(request.url()));
  page.on('pageerror', error => console.error('page error: ' + error.message));
  await page.evaluateOnNewDocument(fakeClock);
  await page.goto(url, { waitUntil: 'load' });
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

// Does `action` and waits for the one run that it makes; gives that run as the page has it.
async function runAfter(page, action, timeout = 120000) {
  const before = await runsSoFar(page);
  await action();
  await page.waitForFunction(n => Number(document.body.dataset.runs || 0) > n,
    { timeout, polling: 5 }, before);
  return page.evaluate(() => {
    const r = window.plovik.result;
    return {
      status: r.status,
      printed: Array.from(r.printed),
      written: r.written && { name: r.written.name, bytes: Array.from(r.written.bytes) },
      ms: r.ms,
      shownMs: r.shownMs,
      shownAt: r.shownAt,
      readyAt: window.plovik.start.readyAt,
      // The report as shown: each run of text with its colour class.
      shown: Array.from(document.getElementById('report').children,
        span => [span.className, span.textContent]),
      text: window.plovik.text,
    };
  });
}

// The log given through the file chooser.
async function choose(page, path) {
  const input = await page.$('#log');
  await input.uploadFile(path);
}

// The log dragged onto the page and dropped, as from a file manager.
async function drop(page, path) {
  const box = await (await page.$('#drop')).boundingBox();
  const point = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  const data = { items: [], files: [path], dragOperationsMask: 1 };
  await page.mouse.dragEnter(point, data);
  await page.mouse.dragOver(point, data);
  await page.mouse.drop(point, data);
}

async function selectMonth(page, month) {
  await page.select('#month', month);
}

async function setSummary(page, on) {
  const checked = await page.$eval('#summary', box => box.checked);
  if (checked !== on) await page.click('#summary');
  return checked !== on;  // whether it made a run
}

// ---- What the tests of the page's behaviour use besides ----------------------------------------

// Opens the page at `url` in a browser without WebAssembly, as where it is refused (Safari's
// Lockdown Mode): the page's window has none from before its scripts run.
async function openWithoutWasm(browser, url) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(() => {
    delete window.WebAssembly;
  });
  await page.evaluateOnNewDocument(fakeClock);
  await page.goto(url, { waitUntil: 'load' });
  return page;
}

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

// The page's viewport: `width` x `height`, a finger's pointer (coarse) or a mouse's, the light or
// the dark scheme.
async function view(page, { width, height, coarse = false, dark = false }) {
  await page.setViewport({ width, height, isMobile: coarse, hasTouch: coarse });
  await page.emulateMediaFeatures(
    [{ name: 'prefers-color-scheme', value: dark ? 'dark' : 'light' }]);
}

module.exports = {
  launch, open, setDate, runAfter, choose, drop, selectMonth, setSummary,
  openWithoutWasm, errors, evaluate, click, waitFor, chooserOpens, view,
};
