// The pictures of the game in a phone's browser for docs/ (the README's "Play on a phone"): the
// page in Debian's headless Chromium as a 390 x 844 phone at pixel ratio 3, a stage played by
// the autoplay option, shot in the lobby (also with the update-ready note), during play and on the
// result screen; the splash
// while the page loads (over a slowed network, its bar partway); and the lobby in Firefox ESR
// and WebKitGTK (tests/web/engines.mjs), each scaled to the phone's CSS pixels (390 x 844) to
// keep the files small.
//
// The first minute's pictures too: the throw taught on a first visit, a finger held aiming with
// the ring on what the throw will meet, a miss's puff, the combo text, and a generated stage's
// lobby (a save made by the desktop program's autoplay, put into the page's storage).
//
// Usage: node tools/web/shoot_docs.mjs [FOLDER] [--only NAME,NAME...]
//   (default docs/; needs build/web/dist; NAME is a picture's name without web- and .png;
//    the generated stage needs POPFIELD_SAVE_DIR, a desktop data folder whose save is at it)
import {readFileSync, writeFileSync} from 'node:fs';
import path from 'node:path';

import {launchEngine} from '../../tests/web/engines.mjs';
import {address, launch, open, phone, root, serve, sleep} from '../../tests/web/phone.mjs';

const args = process.argv.slice(2);
const onlyAt = args.indexOf('--only');
const only = onlyAt >= 0 ? new Set(args.splice(onlyAt, 2)[1].split(',')) : null;
const wanted = (name) => !only || only.has(name);
const folder = path.resolve(args[0] ?? path.join(root, 'docs'));
const shots = [];
// The page's picture as docs/web-NAME.png, listed at the end.
async function shot(page, name) {
  await page.page.screenshot({
    path: path.join(folder, `web-${name}.png`),
    clip: {x: 0, y: 0, width: phone.width, height: phone.height, scale: 1 / phone.deviceScaleFactor},
  });
  shots.push(`web-${name}.png`);
}

// The page's storage holds files under the save folder as records {timestamp, mode, contents};
// written from a page of the game's origin that is not the game, so that no game writes back.
const storeAt = (server) => `${server.url}manifest.webmanifest`;
const putFiles = (page, files) => page.page.evaluate(async (files) => {
  const db = await new Promise((resolve, reject) => {
    const request = indexedDB.open('/popfield');
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
  const transaction = db.transaction('FILE_DATA', 'readwrite');
  const store = transaction.objectStore('FILE_DATA');
  // The game's own journal beside its database would be replayed over the new one.
  for (const key of Object.keys(files)) for (const side of ['-wal', '-shm']) store.delete(key + side);
  for (const [key, bytes] of Object.entries(files))
    store.put({timestamp: new Date(), mode: 0o100600, contents: new Uint8Array(bytes)}, key);
  await new Promise((resolve, reject) => {
    transaction.oncomplete = resolve;
    transaction.onabort = () => reject(transaction.error);
  });
  db.close();
}, files);

// Waits until the trace holds more than `count` lines that satisfy `test`.
async function waitForMore(page, test, count, what) {
  for (const deadline = Date.now() + 60000; ;) {
    if ((await page.trace()).filter(test).length > count) return;
    if (Date.now() > deadline) throw new Error(`no new ${what} within 60 s`);
    await sleep(20);
  }
}

// A finger put down at `from`, moved to `to` in `steps` and held there (not lifted).
async function holdAt(page, from, to, steps = 12) {
  page.cdp ??= await page.page.createCDPSession();
  const touch = (type, [x, y]) => page.cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: [{x, y, id: 1, radiusX: 4, radiusY: 4, force: 1}],
  });
  await touch('touchStart', from);
  for (let i = 1; i <= steps; ++i) {
    await sleep(30);
    await touch('touchMove', [from[0] + (to[0] - from[0]) * i / steps, from[1] + (to[1] - from[1]) * i / steps]);
  }
}

const server = await serve();
const browser = await launch();
try {
  if (wanted('lobby') || wanted('update-ready')) {
    const lobby = await open(browser, address(server.url, {seed: 1}));
    await lobby.waitForState('Lobby');
    await sleep(2500);
    await shot(lobby, 'lobby');
    // The note a page shows while a new build waits for the next launch (shown here by hand: the
    // browser suite's offline checks bring it about with a second build).
    await lobby.page.evaluate(() => { document.getElementById('update').hidden = false; });
    await sleep(100);
    await shot(lobby, 'update-ready');
    await lobby.close();
  }

  if (wanted('play') || wanted('result')) {
    const page = await open(browser, address(server.url, {seed: 3, autoplay: 1, stages: 1, trace: 1}));
    // Mid-play: the second dart's burst just made, its combo text popping in.
    await page.waitForTrace((l) => l.event === 'throw' && l.t > 4, {timeout: 120000, what: 'throw'});
    const burst = (l) => l.event === 'burst';
    await waitForMore(page, burst, (await page.trace()).filter(burst).length, 'burst');
    // The text pops in bright and fades over its two seconds: shot as it lands.
    await page.waitGame(0.06);
    await shot(page, 'play');
    await page.waitForTrace((l) => l.game === 'Result', {timeout: 240000, what: 'result'});
    await sleep(2000);
    await shot(page, 'result');
    await page.close();
  }

  // A first visit in a browser of its own (an empty storage): the throw taught on the first
  // stage; then a finger dragged up from the lower middle and held, the ring on what the throw
  // would meet; then a throw to the open ground beside the balloons, its puff where it lands.
  if (wanted('throw-hint') || wanted('first-hit-mark') || wanted('play-miss')) {
    const fresh = await launch();
    try {
      const page = await open(fresh, address(server.url, {seed: 1, trace: 1}));
      await page.waitForState('Lobby');
      // The touch that starts play throws too: made low at the side, its dart lands clear of the
      // balloons, so that the throw is still taught.
      await page.tap([phone.width * 0.1, phone.height * 0.9]);
      await page.waitGame(2.6);
      if (wanted('throw-hint')) {
        await shot(page, 'throw-hint');
      }
      if (wanted('first-hit-mark')) {
        await holdAt(page, [phone.width * 0.5, phone.height * 0.80], [phone.width * 0.5, phone.height * 0.58]);
        await page.waitGame(0.6);
        await shot(page, 'first-hit-mark');
        await page.cdp.send('Input.dispatchTouchEvent', {type: 'touchCancel', touchPoints: []});
        await page.waitGame(0.5);
      }
      if (wanted('play-miss')) {
        const land = (l) => l.event === 'land';
        const before = (await page.trace()).filter(land).length;
        const x = phone.width * 0.12;
        const y = phone.height * 0.86;
        await page.swipe(Array.from({length: 8}, (_, i) => [x, y - i * 6]), {stepMs: 20});
        await waitForMore(page, land, before, 'landing');
        await page.waitGame(0.12);
        await shot(page, 'play-miss');
      }
      await page.close();
    } finally {
      await fresh.close();
    }
  }

  // A generated stage's lobby: the save of the desktop program's autoplay (POPFIELD_SAVE_DIR)
  // put into the page's storage before the game opens.
  if (wanted('generated') && process.env.POPFIELD_SAVE_DIR) {
    const fresh = await launch();
    try {
      const first = await open(fresh, address(server.url, {seed: 1}));
      await first.waitForState('Lobby');
      await first.goto(storeAt(server));
      const files = {};
      for (const name of ['save.db', 'save.key'])
        files[`/popfield/${name}`] = Array.from(readFileSync(path.join(process.env.POPFIELD_SAVE_DIR, name)));
      await putFiles(first, files);
      await first.goto(address(server.url, {seed: 1}));
      await first.waitForState('Lobby');
      await first.waitGame(2);
      await shot(first, 'generated');
      await first.close();
    } finally {
      await fresh.close();
    }
  }

  // The splash, held where it is: the program's loader is never answered, and the page is told
  // that the assets' package has arrived (a third of the bytes; the code is still to come). A
  // browser of its own: the first one's service worker would answer from its cache.
  if (wanted('splash')) {
    const fresh = await launch();
    const splash = await open(fresh, '', {goto: false});
    await splash.page.setRequestInterception(true);
    splash.page.on('request', (request) => {
      if (!request.url().includes('popfield.js')) request.continue();
    });
    await splash.page.goto(address(server.url, {seed: 1}), {waitUntil: 'domcontentloaded'});
    await splash.page.evaluate(() => Module.setStatus('Downloading data... (2094144/2094144)'));
    await sleep(300);
    await shot(splash, 'splash');
    await fresh.close();
  }

  // The lobby in the other engines, their device-pixel screenshots scaled down by Chromium.
  for (const engine of ['firefox', 'webkit']) {
    if (!wanted(`lobby-${engine}`)) continue;
    const other = await launchEngine(engine);
    try {
      const tab = await other.open(address(server.url, {seed: 1}));
      await tab.waitFor(() => window.popfield?.states?.includes('Lobby'), {timeout: 90000});
      await sleep(2500);
      const png = (await tab.screenshot()).toString('base64');
      const scaler = await browser.newPage();
      const small = await scaler.evaluate(async (png, width, height) => {
        const picture = await createImageBitmap(await (await fetch(`data:image/png;base64,${png}`)).blob());
        const canvas = new OffscreenCanvas(width, height);
        const context = canvas.getContext('2d');
        context.imageSmoothingQuality = 'high';
        context.drawImage(picture, 0, 0, width, height);
        const bytes = new Uint8Array(await (await canvas.convertToBlob({type: 'image/png'})).arrayBuffer());
        return btoa(Array.from(bytes, (b) => String.fromCharCode(b)).join(''));
      }, png, phone.width, phone.height);
      writeFileSync(path.join(folder, `web-lobby-${engine}.png`), Buffer.from(small, 'base64'));
      shots.push(`web-lobby-${engine}.png`);
      await scaler.close();
      await tab.close();
    } finally {
      await other.close();
    }
  }
  console.log(`shoot_docs: ${shots.join(' ')} in ${folder}`);
} finally {
  await browser.close();
  await server.close();
}
