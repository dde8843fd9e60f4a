// The browser engines the page is checked in, behind one small interface, so that one set of
// checks (engines.test.mjs) runs in each: Debian's Chromium (headless) and Firefox ESR (headed,
// under the X server run.sh starts: headless Firefox has no WebGL here) driven by puppeteer-core,
// and WebKitGTK's browser driven over WebDriver by selenium-webdriver. Each is a phone held
// upright: 390 x 844 CSS pixels at a pixel ratio of 3 (WebKitGTK's window on a screen of that
// size at a scale of 3, which run.sh sets up).
//
// Contract: launchEngine(name) resolves to a browser with open(url) and close(); open() resolves
// to a tab of that browser, whose storage a later tab shares. A tab offers:
//   goto(url), reload(), back()    navigate; resolve once the page has loaded
//   evaluate(fn, ...args)          fn's result in the page (fn may be async; args are JSON)
//   waitFor(fn, {timeout, what})   until fn() in the page is truthy
//   swipe(points, {stepMs})        one finger down at points[0], moved through the rest, lifted
//   hide(), show()                 the page hidden (another tab in front, the window minimised)
//   screenshot()                   a PNG of the page at device pixels, as a Buffer
//   close()
// What a page says on its console and its uncaught errors are recorded by the page itself (the
// recorder the checks' copy of the build carries, see recorder), so that every engine reports
// them alike; saidSoFar() reads what the tabs opened so far recorded.
import {spawn} from 'node:child_process';
import {mkdtempSync, rmSync} from 'node:fs';
import net from 'node:net';
import {tmpdir} from 'node:os';
import path from 'node:path';

import puppeteer from 'puppeteer-core';
import {Builder} from 'selenium-webdriver';

import {launch as launchChromium, phone} from './phone.mjs';

export const engines = ['chromium', 'firefox', 'webkit'];

// Put first in the checks' copy of index.html: keeps every console line and every uncaught
// error of the page in window.popfieldSaid, before any other script of the page runs.
export const recorder = `<script>
  (() => {
    const said = window.popfieldSaid = [];
    for (const type of ['log', 'info', 'warn', 'error']) {
      const real = console[type];
      console[type] = function(...args) {
        said.push({type, text: args.map(String).join(' ')});
        return real.apply(this, args);
      };
    }
    addEventListener('error', (event) => said.push({type: 'pageerror', text: String(event.message)}));
    addEventListener('unhandledrejection',
                     (event) => said.push({type: 'pageerror', text: String(event.reason)}));
  })();
</script>`;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// POPFIELD_WEB_DEBUG=1: each step of the WebDriver session on standard error, with its time.
const debug = process.env.POPFIELD_WEB_DEBUG ?
    (...what) => console.error(`engines: ${new Date().toISOString()}`, ...what) : () => {};
// Fails with `what` when `promise` has not settled within `ms`: a step of a browser that hangs
// is a failure to read, not a test that waits until ctest's own limit.
const within = (promise, ms, what) => {
  let timer;
  const late = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} took more than ${ms / 1000} s`)), ms);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
};

// One tab's shared part: what its pages recorded, read before each navigation.
class Tab {
  constructor() {
    this.said = [];
  }

  async collect() {
    try {
      const said = await this.evaluate(() => (window.popfieldSaid ?? []).splice(0));
      this.said.push(...said);
    } catch {
      // A page that is gone or not yet there has nothing to read.
    }
  }

  async waitFor(fn, {timeout = 60000, what = 'the condition', args = []} = {}) {
    const deadline = Date.now() + timeout;
    for (;;) {
      let value;
      try {
        value = await this.evaluate(fn, ...args);
      } catch {
        value = undefined;  // the page between two documents
      }
      if (value) return value;
      if (Date.now() > deadline) throw new Error(`${what} did not come within ${timeout / 1000} s`);
      await sleep(100);
    }
  }
}

class PuppeteerTab extends Tab {
  constructor(browser, page) {
    super();
    this.browser = browser;
    this.page = page;
    this.other = null;
  }

  async goto(url) {
    await this.collect();
    await this.page.goto(url, {waitUntil: 'load'});
  }

  async reload() {
    await this.collect();
    await this.page.reload({waitUntil: 'load'});
  }

  async back() {
    await this.collect();
    await this.page.goBack({waitUntil: 'load'});
  }

  evaluate(fn, ...args) {
    return this.page.evaluate(fn, ...args);
  }

  async swipe(points, {stepMs = 16} = {}) {
    const touch = this.page.touchscreen;
    await touch.touchStart(...points[0]);
    for (const point of points.slice(1)) {
      await sleep(stepMs);
      await touch.touchMove(...point);
    }
    await sleep(stepMs);
    await touch.touchEnd();
  }

  async hide() {
    this.other = await this.browser.newPage();
    await this.other.bringToFront();
  }

  async show() {
    await this.page.bringToFront();
    await this.other?.close();
    this.other = null;
  }

  async screenshot() {
    return Buffer.from(await this.page.screenshot());
  }

  async close() {
    await this.collect();
    await this.page.close();
  }
}

class PuppeteerBrowser {
  constructor(browser, close) {
    this.browser = browser;
    this.closeBrowser = close;
    this.tabs = [];
  }

  async open(url) {
    const page = await this.browser.newPage();
    await page.setViewport(phone);
    const tab = new PuppeteerTab(this.browser, page);
    this.tabs.push(tab);
    if (url) await tab.goto(url);
    return tab;
  }

  saidSoFar() {
    return this.tabs.flatMap((tab) => tab.said);
  }

  close() {
    return this.closeBrowser();
  }
}

async function launchFirefox() {
  const profile = mkdtempSync(path.join(tmpdir(), 'popfield-firefox-'));
  const x = await xServer('1280x1024x24');
  const browser = await puppeteer.launch({
    env: {...process.env, DISPLAY: x.display},
    browser: 'firefox',
    executablePath: process.env.POPFIELD_FIREFOX || '/usr/bin/firefox-esr',
    headless: false,
    userDataDir: profile,
    extraPrefsFirefox: {
      // The page's sounds start from a touch as on a phone; no sound card is needed for it.
      'media.autoplay.default': 5,
      'media.volume_scale': '0.0',
    },
  });
  return new PuppeteerBrowser(browser, async () => {
    await browser.close();
    await x.close();
    rmSync(profile, {recursive: true, force: true});
  });
}

// An X server of its own for a headed browser, `size` its screen ("WxHxDEPTH"): resolves to
// {display, close()}. Xvfb picks a free display number itself and says which.
async function xServer(size) {
  const x = spawn('Xvfb', ['-displayfd', '1', '-screen', '0', size, '-nolisten', 'tcp'],
                  {stdio: ['ignore', 'pipe', 'ignore']});
  const exited = new Promise((resolve) => x.on('exit', resolve));
  const display = await new Promise((resolve, reject) => {
    let out = '';
    x.stdout.on('data', (chunk) => {
      out += chunk;
      if (out.includes('\n')) resolve(`:${out.trim()}`);
    });
    x.on('exit', () => reject(new Error('Xvfb did not start (package xvfb)')));
  });
  return {
    display,
    close: async () => {
      if (x.exitCode === null) x.kill();
      await exited;
    },
  };
}

// A free loopback port for the WebDriver server.
const freePort = () => new Promise((resolve, reject) => {
  const server = net.createServer();
  server.unref();
  server.on('error', reject);
  server.listen(0, '127.0.0.1', () => {
    const {port} = server.address();
    server.close(() => resolve(port));
  });
});

class WebDriverTab extends Tab {
  constructor(browser, handle) {
    super();
    this.browser = browser;
    this.handle = handle;
  }

  get driver() {
    return this.browser.driver;
  }

  step(what, command, ms) {
    return this.browser.step(what, command, ms);
  }

  // Every command goes to this tab's window.
  async focus() {
    if (this.browser.current !== this.handle) {
      await this.step('switching windows', () => this.driver.switchTo().window(this.handle));
      this.browser.current = this.handle;
    }
  }

  async goto(url) {
    await this.collect();
    await this.focus();
    debug('get', url);
    await this.step(`loading ${url}`, () => this.driver.get(url), 90000);
    debug('loaded', url);
  }

  async reload() {
    await this.collect();
    await this.focus();
    debug('refresh');
    await this.step('reloading', () => this.driver.navigate().refresh(), 90000);
    debug('refreshed');
  }

  async back() {
    await this.collect();
    await this.focus();
    debug('back');
    await this.step('going back', () => this.driver.navigate().back(), 90000);
    debug('went back');
  }

  async evaluate(fn, ...args) {
    await this.focus();
    const result = await this.step('a script in the page', () => this.driver.executeAsyncScript(
        `const done = arguments[arguments.length - 1];
         const args = JSON.parse(arguments[0]);
         Promise.resolve().then(() => (${fn}).apply(null, args)).then(
             (value) => done(JSON.stringify({value: value === undefined ? null : value})),
             (error) => done(JSON.stringify({error: String(error && error.stack || error)})));`,
        JSON.stringify(args)));
    const {value, error} = JSON.parse(result);
    if (error !== undefined) throw new Error(`in the page: ${error}`);
    return value;
  }

  // WebKitGTK's driver takes a touch pointer; its browser, a desktop one, delivers it to the
  // page as the mouse (pointer events of type mouse), as a phone's WebKit delivers a finger's
  // pointer events.
  async swipe(points, {stepMs = 16} = {}) {
    await this.focus();
    const [x0, y0] = points[0].map(Math.round);
    const actions = [{type: 'pointerMove', x: x0, y: y0, duration: 0}, {type: 'pointerDown', button: 0}];
    for (const [x, y] of points.slice(1))
      actions.push({type: 'pointerMove', x: Math.round(x), y: Math.round(y), duration: stepMs});
    actions.push({type: 'pause', duration: stepMs}, {type: 'pointerUp', button: 0});
    await this.step('a touch', () => this.browser.perform(
        [{type: 'pointer', id: 'finger', parameters: {pointerType: 'touch'}, actions}]));
  }

  async hide() {
    await this.focus();
    await this.step('minimising the window', () => this.driver.manage().window().minimize());
  }

  async show() {
    await this.focus();
    await this.browser.shape();
  }

  async screenshot() {
    await this.focus();
    return Buffer.from(await this.step('a screenshot', () => this.driver.takeScreenshot()), 'base64');
  }

  // The page unloaded, as a closed tab's is (its lock and its storage let go); the window is
  // kept for the next tab: WebKitGTK's browser opens windows beside its first at a desktop size
  // of their own, and a closed one's page lingers.
  async close() {
    await this.collect();
    await this.focus();
    // Left by the page itself, without waiting for the blank page's load: WebKitGTK's driver
    // at times never reports that load done after the game's page.
    debug('leave');
    await this.step('leaving the page', () => this.driver.executeScript(
        'setTimeout(() => location.replace("about:blank"), 0);'));
    await this.step('the page going', () => this.driver.wait(
        async () => (await this.driver.getCurrentUrl()) === 'about:blank', 30000,
        'the closed tab\'s page did not go'), 40000);
    debug('left');
    this.browser.spare.push(this.handle);
  }
}

class WebDriverBrowser {
  constructor(server, driver) {
    this.server = server;
    this.driver = driver;
    this.current = null;
    this.tabs = [];
    this.spare = [];  // windows of closed tabs, blank, for the next
    this.first = true;  // the session's first window, not yet a tab
    this.broken = null;  // the command that got no answer
  }

  // One command of the session, failed when it has no answer within `ms`. WebKitGTK's driver at
  // times never answers a command (a script in the page, seen most); the session's later
  // commands would queue behind it, so from then on each fails at once and the checks end
  // instead of sitting until ctest's limit.
  async step(what, command, ms = 30000) {
    if (this.broken) throw new Error(`WebKitGTK's driver stopped answering (${this.broken})`);
    try {
      return await within(command(), ms, what);
    } catch (error) {
      if (/took more than/.test(error.message)) {
        this.broken = what;
        debug('no answer:', what);
      }
      throw error;
    }
  }

  // The window as the phone's screen: the whole X screen, which is the phone's.
  async shape() {
    await this.step('shaping the window', () => this.driver.manage().window().setRect(
        {x: 0, y: 0, width: phone.width, height: phone.height}));
  }

  async perform(actions) {
    const {Command, Name} = await import('selenium-webdriver/lib/command.js');
    await this.driver.execute(new Command(Name.ACTIONS).setParameter('actions', actions));
    await this.driver.execute(new Command(Name.CLEAR_ACTIONS));
  }

  async open(url) {
    let handle;
    if (this.first) {
      this.first = false;
      handle = await this.step('the first window', () => this.driver.getWindowHandle());
    } else if (this.spare.length) {
      handle = this.spare.pop();
      await this.step('switching windows', () => this.driver.switchTo().window(handle));
    } else {
      await this.step('a new window', () => this.driver.switchTo().newWindow('window'));
      handle = await this.step('the new window', () => this.driver.getWindowHandle());
    }
    this.current = handle;
    await this.shape();
    const tab = new WebDriverTab(this, handle);
    this.tabs.push(tab);
    if (url) await tab.goto(url);
    return tab;
  }

  saidSoFar() {
    return this.tabs.flatMap((tab) => tab.said);
  }

  // The session ended within a limit; then the driver and the browser it started (its own
  // process group) are stopped whatever they are doing.
  async close() {
    try {
      if (!this.broken) await within(this.driver.quit(), 20000, 'ending the WebDriver session');
    } catch (error) {
      debug('quit:', String(error));
    } finally {
      try {
        process.kill(-this.server.pid, 'SIGKILL');
      } catch {
        this.server.kill('SIGKILL');
      }
    }
  }
}

const display = (x) => x.display;

// The driver on a free port, answering: resolves to {server, port, exited}. The port is free
// when asked for, but another program may take it before the driver does (the driver then exits
// at once): it is tried again on another, three times.
async function startDriver(x, ratio) {
  for (let attempt = 1; ; ++attempt) {
    const port = await freePort();
    // Its own process group, so that the browser it starts stops with it (see close()).
    // Its standard error (and its browser's) reaches ours through a pipe of this process, not
    // our own descriptor: a driver or a browser outliving the checks never holds the test run's
    // output open (ctest would wait on it past its limit).
    const server = spawn(process.env.POPFIELD_WEBKIT_DRIVER || 'WebKitWebDriver', [`--port=${port}`], {
      stdio: ['ignore', 'ignore', 'pipe'],
      detached: true,
      env: {...process.env, DISPLAY: x.display, GDK_SCALE: String(ratio)},
    });
    server.stderr.on('data', (chunk) => process.stderr.write(chunk));
    // Nor does it outlive them: stopped with its browser when this process ends, however.
    const stop = () => {
      try {
        process.kill(-server.pid, 'SIGKILL');
      } catch {
        // Gone already.
      }
    };
    process.on('exit', stop);
    server.on('exit', () => process.off('exit', stop));
    const exited = new Promise((resolve) => server.on('exit', resolve));
    server.on('error', () => {});
    // Until the server answers; a request it takes and never answers is a failed one.
    const deadline = Date.now() + 20000;
    for (;;) {
      const up = await fetch(`http://127.0.0.1:${port}/status`, {signal: AbortSignal.timeout(2000)})
                     .then((r) => r.ok, () => false);
      if (up) return {server, port, exited};
      if (server.exitCode !== null || server.signalCode !== null || Date.now() > deadline) break;
      await sleep(100);
    }
    server.kill('SIGKILL');
    await exited;
    if (attempt === 3) throw new Error('WebKitWebDriver did not start (package webkit2gtk-driver)');
  }
}

async function launchWebKit({pageCache = false} = {}) {
  // The screen is the phone's, its device pixels at a scale of 3 (the browser's window, full
  // screen, is then 390 x 844 CSS pixels at a pixel ratio of 3).
  const ratio = phone.deviceScaleFactor;
  const x = await xServer(`${phone.width * ratio}x${phone.height * ratio}x24`);
  let started;
  try {
    started = await startDriver(x, ratio);
  } catch (error) {
    await x.close();
    throw error;
  }
  const {server, port, exited} = started;
  const binary = process.env.POPFIELD_MINIBROWSER ||
                 `/usr/lib/${process.env.POPFIELD_MULTIARCH || 'x86_64-linux-gnu'}/webkit2gtk-4.1/MiniBrowser`;
  try {
    debug('session', display(x));
    const driver = await within(new Builder()
        .usingServer(`http://127.0.0.1:${port}`)
        .withCapabilities({
          'browserName': 'MiniBrowser',
          // The back-forward cache (a page left for another stays there, frozen) is a phone's
          // WebKit's, but only asked for: with it, WebKitGTK's driver at times never answers a
          // script in a page once an earlier page of the tab went into the cache (every run
          // of the checks, in the autoplay one), though the page itself plays on.
          'webkitgtk:browserOptions': {
            binary,
            args: ['--automation', '--full-screen', ...(pageCache ? [] : ['--enable-page-cache=false'])],
          },
        })
        .build(), 60000, 'starting WebKitGTK\'s browser');
    debug('session started');
    // A script or a load that hangs fails the step (and the check) instead of the whole run.
    await driver.manage().setTimeouts({script: 60000, pageLoad: 60000});
    const browser = new WebDriverBrowser(server, driver);
    const close = browser.close.bind(browser);
    browser.close = async () => {
      await close();
      await exited;
      await x.close();
    };
    return browser;
  } catch (error) {
    try {
      process.kill(-server.pid, 'SIGKILL');
    } catch {
      server.kill('SIGKILL');
    }
    await exited;
    await x.close();
    throw error;
  }
}

async function launchChromiumBrowser() {
  const browser = await launchChromium();
  return new PuppeteerBrowser(browser, () => browser.close());
}

// `pageCache`: WebKit's back-forward cache on (Chromium and Firefox keep theirs as they are).
export function launchEngine(name, {pageCache = false} = {}) {
  switch (name) {
    case 'chromium':
      return launchChromiumBrowser();
    case 'firefox':
      return launchFirefox();
    case 'webkit':
      return launchWebKit({pageCache});
  }
  throw new Error(`no browser engine '${name}' (one of ${engines.join(', ')})`);
}
