// The browser suite's phone: serves the built page (build/web/dist) on a free loopback port,
// launches Debian's Chromium headless with WebGL 2 on its software renderer, and opens the game
// in a page shaped like a phone held upright (390 x 844 CSS pixels at a pixel ratio of 3, touch,
// mobile viewport). A phone page collects what the page says on its console and every page error,
// and reads the game's trace (window.popfield.trace, filled when the page is opened with
// trace=1).
//
// Contract: one `Browser` per test file (its profile, a fresh folder, is what a reopened tab
// shares with the closed one); close it in an `after` hook, which also removes the profile.
// Pages opened from it are phone pages; a test may open several in turn or at once.
import {spawn} from 'node:child_process';
import {existsSync, mkdtempSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

import puppeteer from 'puppeteer-core';
import {after, before} from 'node:test';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const dist = path.join(root, 'build/web/dist');

// The phone every page is: a tall phone's viewport, its pixel ratio, fingers.
export const phone = {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true};

// WebGL 2 through the software renderer (there is no GPU here, nor on CI); no background traffic
// of the browser's own, so that what the network sees is the game's.
const browserArgs = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader',
                     '--disable-gpu-sandbox', '--no-first-run', '--disable-background-networking',
                     '--disable-component-update', '--disable-sync', '--hide-scrollbars',
                     '--disable-features=Translate,MediaRouter', '--mute-audio'];

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Serves `folder` with tools/web/serve.py (the server ./play web runs) on a free loopback port.
// Resolves to {url, close()} once the server printed its address.
export async function serve(folder = dist) {
  if (!existsSync(path.join(folder, 'index.html')))
    throw new Error(`no page in ${folder}; run tools/setup.sh web`);
  const server = spawn('python3', [path.join(root, 'tools/web/serve.py'), folder],
                       {stdio: ['ignore', 'pipe', 'inherit']});
  const url = await new Promise((resolve, reject) => {
    let out = '';
    server.stdout.on('data', (chunk) => {
      out += chunk;
      const line = out.split('\n')[0];
      if (out.includes('\n')) resolve(line.trim());
    });
    server.on('exit', (code) => reject(new Error(`the page server stopped (exit code ${code})`)));
  });
  const closed = new Promise((resolve) => server.on('exit', resolve));
  return {
    url,
    close: async () => {
      if (server.exitCode === null) server.kill();
      await closed;
    },
  };
}

// The installed browser, headless, with a profile of its own that lasts until close();
// `extraArgs` are more command-line switches (a measurement's, say).
export async function launch({extraArgs = []} = {}) {
  const profile = mkdtempSync(path.join(tmpdir(), 'popfield-web-'));
  const args = [...browserArgs, ...extraArgs];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: process.env.POPFIELD_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    args,
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    rmSync(profile, {recursive: true, force: true});
  };
  return browser;
}

// The page address with the game's options as its query (`{seed: 1, trace: 1}` gives
// "?seed=1&trace=1"); values are passed as they are, so that a test can give bad ones.
export function address(base, options = {}) {
  const query = new URLSearchParams(Object.entries(options).map(([k, v]) => [k, String(v)]));
  const text = query.toString();
  return text ? `${base}?${text}` : base;
}

// A phone page on `url`: the viewport set before the page loads, what it logs collected from the
// first line on. `goto: false` leaves navigating to the test.
export async function open(browser, url, {goto = true} = {}) {
  const page = await browser.newPage();
  await page.setViewport(phone);
  const console = [];  // {type, text}: 'log', 'warn', 'error'...
  const errors = [];   // uncaught exceptions and rejections, as their messages
  page.on('console', (message) => {
    // The browser's own look for an icon of a document without one (the manifest, which some
    // checks open as a page of the site to reach its storage) is no line of the page's.
    if (/\/favicon\.ico$/.test(message.location()?.url ?? '')) return;
    console.push({type: message.type(), text: message.text()});
  });
  page.on('pageerror', (error) => errors.push(String(error?.message ?? error)));
  const phonePage = new PhonePage(page, console, errors);
  if (goto) await phonePage.goto(url);
  return phonePage;
}

export class PhonePage {
  constructor(page, console, errors) {
    this.page = page;
    this.console = console;
    this.errors = errors;
    this.cdp = null;
  }

  async goto(url) {
    await this.page.goto(url, {waitUntil: 'load'});
  }

  // Every trace line the page has pushed so far, parsed.
  async trace() {
    const lines = await this.page.evaluate(() => (window.popfield?.trace ?? []).slice());
    return lines.map((line) => JSON.parse(line));
  }

  // Waits until a trace line satisfies `test` and returns it; fails with the trace's end.
  async waitForTrace(test, {timeout = 60000, what = 'the trace line'} = {}) {
    const deadline = Date.now() + timeout;
    for (;;) {
      const lines = await this.trace();
      const found = lines.find(test);
      if (found) return found;
      if (Date.now() > deadline) {
        const tail = lines.slice(-8).map((l) => JSON.stringify(l)).join('\n  ');
        throw new Error(`no ${what} within ${timeout / 1000} s; the trace ends with:\n  ${tail}` +
                        this.describeProblems());
      }
      await sleep(100);
    }
  }

  // The game's states as the page has told them ("Lobby", "InGame"...).
  async gameStates() {
    return this.page.evaluate(() => (window.popfield?.states ?? []).slice());
  }

  async waitForState(state, {timeout = 60000} = {}) {
    try {
      await this.page.waitForFunction((s) => window.popfield?.states?.includes(s), {timeout, polling: 100},
                                      state);
    } catch (error) {
      throw new Error(`the game did not reach ${state} within ${timeout / 1000} s (states: ` +
                      `${(await this.gameStates()).join(' ')})${this.describeProblems()}`);
    }
  }

  // The game's clock (scaled game seconds), -1 before the game is composed.
  async gameTime() {
    return this.page.evaluate(() => (window.popfield?.time ? window.popfield.time() : -1));
  }

  // Waits until `seconds` of game time have passed (once the game runs): what an animation or a
  // fade of the game takes, whatever the machine's frame rate; wall-clock waits would be too
  // short on a slow machine, whose frames each carry a clamped step of game time.
  async waitGame(seconds, {timeout = 60000} = {}) {
    const deadline = Date.now() + timeout;
    let start = await this.gameTime();
    while (start < 0 && Date.now() < deadline) {
      await sleep(50);
      start = await this.gameTime();
    }
    for (;;) {
      if ((await this.gameTime()) >= start + seconds) return;
      if (Date.now() > deadline)
        throw new Error(`${seconds} s of game time did not pass within ${timeout / 1000} s`);
      await sleep(50);
    }
  }

  // A finger on the touch screen through the browser's own touch events (the DevTools protocol's
  // Input.dispatchTouchEvent), as a phone's would arrive: `points` are CSS pixels, the first is
  // where it goes down, the last where it lifts, `stepMs` apart.
  async swipe(points, {stepMs = 16} = {}) {
    this.cdp ??= await this.page.createCDPSession();
    const touch = (type, [x, y]) => this.cdp.send('Input.dispatchTouchEvent', {
      type,
      touchPoints: type === 'touchEnd' ? [] : [{x, y, id: 1, radiusX: 4, radiusY: 4, force: 1}],
    });
    await touch('touchStart', points[0]);
    for (const point of points.slice(1)) {
      await sleep(stepMs);
      await touch('touchMove', point);
    }
    await sleep(stepMs);
    await touch('touchEnd', points.at(-1));
  }

  // A throw as a player makes it: down in the lower middle of the screen, a short stroke
  // upwards, lift. Swiped again (up to `attempts` times) until the trace has a throw, since the
  // first touch in the lobby may only start the stage. Resolves to the throw's trace line.
  async throwDart({attempts = 3} = {}) {
    const x = phone.width * 0.5;
    const y = phone.height * 0.62;
    const stroke = Array.from({length: 10}, (_, i) => [x - i * 1.5, y - i * 9]);
    for (let attempt = 1; ; ++attempt) {
      await this.swipe(stroke, {stepMs: 30});
      try {
        return await this.waitForTrace((l) => l.event === 'throw', {timeout: 10000, what: 'throw'});
      } catch (error) {
        if (attempt === attempts) throw error;
      }
    }
  }

  async tap([x, y]) {
    await this.swipe([[x, y]], {stepMs: 60});
  }

  // The console's warnings and errors, and the page's errors: what a played stage must not have.
  problems() {
    return [...this.console.filter((m) => m.type === 'warn' || m.type === 'error')
                .map((m) => `console ${m.type}: ${m.text}`),
            ...this.errors.map((e) => `page error: ${e}`)];
  }

  describeProblems() {
    const problems = this.problems();
    return problems.length ? `\n  the page said:\n  ${problems.join('\n  ')}` : '';
  }

  async close() {
    await this.page.close();
  }
}

// The usual set-up of a test file: one server of the built page and one browser for all its tests,
// both closed after them. Read `.server` and `.browser` inside the tests.
export function servedGame() {
  const game = {server: undefined, browser: undefined};
  before(async () => {
    game.server = await serve();
    game.browser = await launch();
  });
  after(async () => {
    await game.browser?.close();
    await game.server?.close();
  });
  return game;
}

export {sleep};
