// WebKit for the page's tests: Debian's WebKitWebDriver, driving the MiniBrowser of WebKitGTK on
// a display of its own (xvfb-run), spoken to in plain HTTP on the loopback as the W3C WebDriver
// protocol has it. What it gives is the part of puppeteer's Browser, Page and ElementHandle that
// web/test/browser.js and the tests use, with the same names and meaning, so that a case written
// for chromium runs here as it is:
//   browser: newPage(), close(), version(), process() (xvfb-run, the root of the browser's
//            processes)
//   page:    browser(), goto(url), evaluate(fn, ...args), $(selector), $eval(selector, fn,
//            ...args), $$eval(selector, fn, ...args), click(selector), select(selector, value),
//            waitForFunction(fn, options, ...args), setViewport({ width, height }),
//            screenshot({ path }), workers() (none: WebDriver reaches no worker), on() (no
//            events), close(); and its own enterFrame(selector), after which the page is that
//            frame's document, and resizeFrame(width, height)
//   element: uploadFile(...paths), click(), evaluate(fn, ...args)
// A page is a window of the one session; each command goes to its window. Scripts run in the page
// as puppeteer's do: a function's text and its arguments as JSON, its result (awaited) as JSON.
'use strict';
const { spawn } = require('child_process');
const net = require('net');

const MINIBROWSER = process.env.MINIBROWSER ||
  '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';  // the key of an element in WebDriver's JSON

const freePort = () => new Promise((resolve, reject) => {
  const server = net.createServer();
  server.on('error', reject);
  server.listen(0, '127.0.0.1', () => {
    const { port } = server.address();
    server.close(() => resolve(port));
  });
});
const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

// A function's text (or an expression's) as a script that WebDriver's "execute async script"
// runs: called with the arguments, its value awaited and handed back, or what it threw. The text
// goes into the script itself: the page's policy allows no eval of text inside the page.
const functionText = fn => (typeof fn === 'function' ? fn.toString() : `() => (${fn})`);
function script(text, args) {
  return {
    script: `const done = arguments[arguments.length - 1];
      const args = Array.prototype.slice.call(arguments, 0, -1);
      Promise.resolve().then(() => (${text})(...args)).then(
        value => done({ value: value === undefined ? null : value }),
        error => done({ error: String((error && error.message) || error) }));`,
    args,
  };
}

class WebKitBrowser {
  constructor(child, origin) {
    this.child = child;
    this.origin = origin;
    this.session = null;
    this.first = null;  // the session's first window, which no page is
    this.current = null;  // the window (and frame) that commands go to
  }

  async send(method, path, body) {
    const response = await fetch(this.origin + path, {
      method,
      headers: { 'Content-Type': 'application/json; charset=utf-8' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await response.json();
    if (!response.ok) {
      const { error, message } = answer.value || {};
      throw new Error(`WebDriver ${method} ${path}: ${error}: ${message}`);
    }
    return answer.value;
  }

  command(method, path, body) {
    return this.send(method, `/session/${this.session}${path}`, body);
  }

  // Commands go to this window, and into this frame of it (an element's id) or none.
  async to(handle, frame = null) {
    const where = handle + ' ' + frame;
    if (this.current !== where) {
      await this.command('POST', '/window', { handle });  // to its top, out of any frame
      if (frame) await this.command('POST', '/frame', { id: { [ELEMENT]: frame } });
      this.current = where;
    }
  }

  async newPage() {
    // Each page a window of its own; the session's first window stays open, and with it the
    // session, while pages close.
    await this.to(this.first);
    const { handle } = await this.command('POST', '/window/new', { type: 'window' });
    await this.to(handle);
    return new WebKitPage(this, handle);
  }

  async version() {
    return 'MiniBrowser ' + this.browserVersion;
  }

  process() {
    return this.child;
  }

  async close() {
    try {
      if (this.session) await this.send('DELETE', `/session/${this.session}`);
    } finally {
      try {
        process.kill(-this.child.pid, 'SIGTERM');  // xvfb-run's group: the display, the driver
      } catch (error) {
        if (error.code !== 'ESRCH') throw error;
      }
    }
  }
}

class WebKitPage {
  constructor(browser, handle) {
    this.owner = browser;
    this.handle = handle;
    this.frame = null;
  }

  browser() {
    return this.owner;
  }

  async command(method, path, body) {
    await this.owner.to(this.handle, this.frame);
    return this.owner.command(method, path, body);
  }

  // From now on the page is the document of that frame of it: its scripts and elements.
  async enterFrame(selector) {
    const frame = await this.$(selector);
    if (!frame) throw new Error('no frame ' + selector);
    this.frame = frame.id;
  }

  // The frame that the page is (enterFrame) made `width` x `height`.
  async resizeFrame(width, height) {
    const frame = this.frame;
    this.frame = null;
    try {
      await this.evaluate((width, height) => {
        const element = document.querySelector('iframe');
        element.width = width;
        element.height = height;
      }, width, height);
    } finally {
      this.frame = frame;
    }
  }

  on() {
    return this;
  }

  workers() {
    return [];
  }

  async goto(url) {
    await this.command('POST', '/url', { url });
  }

  evaluate(fn, ...args) {
    return this.run(functionText(fn), args);
  }

  async run(text, args) {
    const answer = await this.command('POST', '/execute/async', script(text, args));
    if (answer.error !== undefined) throw new Error('in the page: ' + answer.error);
    return answer.value;
  }

  async $(selector) {
    const found =
      await this.command('POST', '/elements', { using: 'css selector', value: selector });
    return found.length ? new WebKitElement(this, found[0][ELEMENT]) : null;
  }

  $eval(selector, fn, ...args) {
    return this.run(`(selector, ...args) => {
      const element = document.querySelector(selector);
      if (!element) throw new Error('no element ' + selector);
      return (${functionText(fn)})(element, ...args);
    }`, [selector, ...args]);
  }

  $$eval(selector, fn, ...args) {
    return this.run(`(selector, ...args) =>
      (${functionText(fn)})(Array.from(document.querySelectorAll(selector)), ...args)`,
    [selector, ...args]);
  }

  // A PNG of the window (of the frame's page, the window's whole); written to `path` when given.
  async screenshot({ path } = {}) {
    // (after the page has been painted: two frames)
    await this.evaluate(() => new Promise(resolve =>
      requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const png = Buffer.from(await this.command('GET', '/screenshot'), 'base64');
    if (path) require('fs').writeFileSync(path, png);
    return png;
  }

  async click(selector) {
    const element = await this.$(selector);
    if (!element) throw new Error('no element ' + selector);
    await element.click();
  }

  // As puppeteer's: the option of that value selected, and input and change sent.
  select(selector, value) {
    return this.evaluate((selector, value) => {
      const select = document.querySelector(selector);
      for (const option of select.options) option.selected = option.value === value;
      select.dispatchEvent(new Event('input', { bubbles: true }));
      select.dispatchEvent(new Event('change', { bubbles: true }));
    }, selector, value);
  }

  // Polled in the page every `polling` ms until it gives a true value, which it returns.
  waitForFunction(fn, { timeout = 30000, polling = 100 } = {}, ...args) {
    return this.run(`async (timeout, polling, ...args) => {
      const end = performance.now() + timeout;
      for (;;) {
        const value = await (${functionText(fn)})(...args);
        if (value) return value;
        if (performance.now() > end) throw new Error('waited ' + timeout + ' ms');
        await new Promise(resolve => setTimeout(resolve, polling));
      }
    }`, [timeout, typeof polling === 'number' ? polling : 16, ...args]);
  }

  // The window made the size that gives the page this viewport.
  async setViewport({ width, height }) {
    let rect = { width, height };
    for (let i = 0; i < 3; i++) {
      await this.command('POST', '/window/rect', rect);
      const [inner, outer] = await this.evaluate(() =>
        [[innerWidth, innerHeight], [outerWidth, outerHeight]]);
      if (inner[0] === width && inner[1] === height) return;
      rect = { width: outer[0] + width - inner[0], height: outer[1] + height - inner[1] };
    }
    throw new Error(`WebKit gives no viewport of ${width} x ${height}`);
  }

  async close() {
    await this.command('DELETE', '/window');
    this.owner.current = null;
    await this.owner.to(this.owner.first);  // (commands need an open window)
  }
}

class WebKitElement {
  constructor(page, id) {
    this.page = page;
    this.id = id;
  }

  // A file input given the files, as a user chooses them; the page gets its change event.
  uploadFile(...paths) {
    return this.page.command('POST', `/element/${this.id}/value`, { text: paths.join('\n') });
  }

  click() {
    return this.page.command('POST', `/element/${this.id}/click`, {});
  }

  evaluate(fn, ...args) {
    return this.page.evaluate(fn, { [ELEMENT]: this.id }, ...args);
  }
}

// Starts the driver on a display of its own and a session of the MiniBrowser in it.
async function launchWebKit() {
  const port = await freePort();
  // A process group of its own, so that the display and the driver end with it.
  const child = spawn('xvfb-run', ['-a', 'WebKitWebDriver', '--port=' + port],
    { stdio: ['ignore', 'ignore', 'inherit'], detached: true });
  const browser = new WebKitBrowser(child, `http://127.0.0.1:${port}`);
  const started = Date.now();
  for (;;) {
    try {
      await browser.send('GET', '/status');
      break;
    } catch (error) {
      if (child.exitCode !== null || Date.now() - started > 30000) {
        await browser.close();
        throw new Error('WebKitWebDriver did not start: ' + error.message);
      }
      await sleep(50);
    }
  }
  try {
    const session = await browser.send('POST', '/session', {
      capabilities: {
        alwaysMatch: {
          'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation'] },
        },
      },
    });
    browser.session = session.sessionId;
    browser.browserVersion = session.capabilities.browserVersion;
    browser.first = await browser.command('GET', '/window');
    // A script may wait as long as a run may take (waitForFunction has its own timeout).
    await browser.command('POST', '/timeouts', { script: 600000 });
  } catch (error) {
    await browser.close();
    throw error;
  }
  return browser;
}

module.exports = { launchWebKit };
