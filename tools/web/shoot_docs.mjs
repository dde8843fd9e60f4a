// The pictures of the game in a phone's browser for docs/ (the README's "Play on a phone"): the
// page in Debian's headless Chromium as a 390 x 844 phone at pixel ratio 3, a stage played by
// the autoplay option, shot in the lobby, during play and on the result screen, each scaled to
// the phone's CSS pixels (390 x 844) to keep the files small.
//
// Usage: node tools/web/shoot_docs.mjs [FOLDER]   (default docs/; needs build/web/dist)
import path from 'node:path';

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
  console.log(`shoot_docs: web-lobby.png web-play.png web-result.png in ${folder}`);
} finally {
  await browser.close();
  await server.close();
}
