// The browser engines the page is checked in, behind one small interface, so that one set of
// checks (engines.test.mjs) runs in each: Debian's Chromium (headless) and Firefox ESR (headed,
// under the X server run.sh starts: headless Firefox has no WebGL here) driven by puppeteer-core,
// and WebKitGTK's browser driven over WebDriver by selenium-webdriver. Each is a phone held
// upright: 390 x 844 CSS pixels at a pixel ratio of 3 (WebKitGTK's window on a screen of that
// size at a scale of 3, which run.sh sets up).
//
// Contract: launchEngine(name) resolves to a browser with open(url) and close(); open() resolves
// to a tab of that browser, whose storage a later tab shares. A tab offers:
//   goto(url), reload()            navigate; resolve once the page has loaded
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

  // Every command goes to this tab's window.
  async focus() {
    if (this.browser.current !== this.handle) {
      await this.driver.switchTo().window(this.handle);
      this.browser.current = this.handle;
    }
  }

  async goto(url) {
    await this.collect();
    await this.focus();
    debug('get', url);
    await this.driver.get(url);
    debug('loaded', url);
  }

  async reload() {
    await this.collect();
    await this.focus();
    debug('refresh');
    await this.driver.navigate().refresh();
    debug('refreshed');
  }

  async evaluate(fn, ...args) {
    await this.focus();
    const result = await this.driver.executeAsyncScript(
        `const done = arguments[arguments.length - 1];
         const args = JSON.parse(arguments[0]);
         Promise.resolve().then(() => (${fn}).apply(null, args)).then(
             (value) => done(JSON.stringify({value: value === undefined ? null : value})),
             (error) => done(JSON.stringify({error: String(error && error.stack || error)})));`,
        JSON.stringify(args));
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
    await this.browser.perform([{type: 'pointer', id: 'finger', parameters: {pointerType: 'touch'},
                                 actions}]);
  }

  async hide() {
    await this.focus();
    await this.driver.manage().window().minimize();
  }

  async show() {
    await this.focus();
    await this.browser.shape();
  }

  async screenshot() {
    await this.focus();
    return Buffer.from(await this.driver.takeScreenshot(), 'base64');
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
    await this.driver.executeScript('setTimeout(() => location.replace("about:blank"), 0);');
    await this.driver.wait(async () => (await this.driver.getCurrentUrl()) === 'about:blank', 30000,
                           'the closed tab\'s page did not go');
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
  }

  // The window as the phone's screen: the whole X screen, which is the phone's.
  async shape() {
    await this.driver.manage().window().setRect({x: 0, y: 0, width: phone.width, height: phone.height});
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
      handle = await this.driver.getWindowHandle();
    } else if (this.spare.length) {
      handle = this.spare.pop();
      await this.driver.switchTo().window(handle);
    } else {
      await this.driver.switchTo().newWindow('window');
      handle = await this.driver.getWindowHandle();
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

  async close() {
    try {
      await this.driver.quit();
    } finally {
      this.server.kill('SIGKILL');
    }
  }
}

const display = (x) => x.display;

async function launchWebKit() {
  const port = await freePort();
  // The screen is the phone's, its device pixels at a scale of 3 (the browser's window, full
  // screen, is then 390 x 844 CSS pixels at a pixel ratio of 3).
  const ratio = phone.deviceScaleFactor;
  const x = await xServer(`${phone.width * ratio}x${phone.height * ratio}x24`);
  const server = spawn(process.env.POPFIELD_WEBKIT_DRIVER || 'WebKitWebDriver', [`--port=${port}`], {
    stdio: ['ignore', 'ignore', 'inherit'],
    env: {...process.env, DISPLAY: x.display, GDK_SCALE: String(ratio)},
  });
  const exited = new Promise((resolve) => server.on('exit', resolve));
  // Until the server answers.
  const deadline = Date.now() + 20000;
  for (;;) {
    const up = await fetch(`http://127.0.0.1:${port}/status`).then((r) => r.ok, () => false);
    if (up) break;
    if (server.exitCode !== null || Date.now() > deadline) {
      server.kill('SIGKILL');
      await x.close();
      throw new Error('WebKitWebDriver did not start (package webkit2gtk-driver)');
    }
    await sleep(100);
  }
  const binary = process.env.POPFIELD_MINIBROWSER ||
                 `/usr/lib/${process.env.POPFIELD_MULTIARCH || 'x86_64-linux-gnu'}/webkit2gtk-4.1/MiniBrowser`;
  try {
    debug('session', display(x));
    const driver = await within(new Builder()
        .usingServer(`http://127.0.0.1:${port}`)
        .withCapabilities({
          'browserName': 'MiniBrowser',
          // Without its back-forward cache: a page left for another (a closed tab here) would
          // stay there frozen, in the middle of the save's write-back to IndexedDB that leaving
          // started, and hold the store from the next page of the game (left to be handled).
          'webkitgtk:browserOptions': {
            binary,
            args: ['--automation', '--full-screen', '--enable-page-cache=false'],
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
    server.kill('SIGKILL');
    await x.close();
    throw error;
  }
}

async function launchChromiumBrowser() {
  const browser = await launchChromium();
  return new PuppeteerBrowser(browser, () => browser.close());
}

export function launchEngine(name) {
  switch (name) {
    case 'chromium':
      return launchChromiumBrowser();
    case 'firefox':
      return launchFirefox();
    case 'webkit':
      return launchWebKit();
  }
  throw new Error(`no browser engine '${name}' (one of ${engines.join(', ')})`);
}
