// The pictures of the game in a phone's browser for docs/ (the README's "Play on a phone"): the
// page in Debian's headless Chromium as a 390 x 844 phone at pixel ratio 3, a stage played by
// the autoplay option, shot in the lobby (also with the update-ready note), during play and on the
// result screen; the splash
// while the page loads (over a slowed network, its bar partway); and the lobby in Firefox ESR
// and WebKitGTK (tests/web/engines.mjs), each scaled to the phone's CSS pixels (390 x 844) to
// keep the files small.
//
// Usage: node tools/web/shoot_docs.mjs [FOLDER]   (default docs/; needs build/web/dist)
import {writeFileSync} from 'node:fs';
import path from 'node:path';

import {launchEngine} from '../../tests/web/engines.mjs';
import {address, launch, open, phone, root, serve, sleep} from '../../tests/web/phone.mjs';

const folder = path.resolve(process.argv[2] ?? path.join(root, 'docs'));
const shot = (page, name) => page.page.screenshot({
  path: path.join(folder, name),
  clip: {x: 0, y: 0, width: phone.width, height: phone.height, scale: 1 / phone.deviceScaleFactor},
});

const server = await serve();
const browser = await launch();
try {
  const lobby = await open(browser, address(server.url, {seed: 1}));
  await lobby.waitForState('Lobby');
  await sleep(2500);
  await shot(lobby, 'web-lobby.png');
  // The note a page shows while a new build waits for the next launch (shown here by hand: the
  // browser suite's offline checks bring it about with a second build).
  await lobby.page.evaluate(() => { document.getElementById('update').hidden = false; });
  await sleep(100);
  await shot(lobby, 'web-update-ready.png');
  await lobby.close();

  const page = await open(browser, address(server.url, {seed: 3, autoplay: 1, stages: 1, trace: 1}));
  // Mid-play: the second dart in the air, splashes of the first on the field.
  await page.waitForTrace((l) => l.event === 'throw' && l.t > 4, {timeout: 120000, what: 'throw'});
  await sleep(400);
  await shot(page, 'web-play.png');
  await page.waitForTrace((l) => l.game === 'Result', {timeout: 240000, what: 'result'});
  await sleep(2000);
  await shot(page, 'web-result.png');
  await page.close();

  // The splash, held where it is: the program's loader is never answered, and the page is told
  // that the assets' package has arrived (a third of the bytes; the code is still to come). A
  // browser of its own: the first one's service worker would answer from its cache.
  const fresh = await launch();
  const splash = await open(fresh, '', {goto: false});
  await splash.page.setRequestInterception(true);
  splash.page.on('request', (request) => {
    if (!request.url().includes('popfield.js')) request.continue();
  });
  await splash.page.goto(address(server.url, {seed: 1}), {waitUntil: 'domcontentloaded'});
  await splash.page.evaluate(() => Module.setStatus('Downloading data... (2094144/2094144)'));
  await sleep(300);
  await shot(splash, 'web-splash.png');
  await fresh.close();

  // The lobby in the other engines, their device-pixel screenshots scaled down by Chromium.
  for (const engine of ['firefox', 'webkit']) {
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
      await scaler.close();
      await tab.close();
    } finally {
      await other.close();
    }
  }
  console.log(`shoot_docs: web-lobby.png web-play.png web-result.png web-splash.png ` +
              `web-lobby-firefox.png web-lobby-webkit.png in ${folder}`);
} finally {
  await browser.close();
  await server.close();
}
