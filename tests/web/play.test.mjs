// Playing on the phone page: a finger's swipe through the browser's own touch events throws a
// dart, and a stage played by the autoplay option (the same bot as --autoplay) reaches its
// result, with not one error or warning on the console on the way.
import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';

import {address, launch, open, phone, serve, sleep} from './phone.mjs';

let server;
let browser;
before(async () => {
  server = await serve();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

test('a finger\'s swipe on the touch screen throws a dart', async () => {
  const page = await open(browser, address(server.url, {seed: 1, trace: 1}));
  await page.waitForState('Lobby');
  // The first touch in the lobby starts the stage; the lobby's own fade-in comes first.
  await sleep(1500);
  // Down in the lower middle of the screen, a short stroke upwards, then lift: a throw.
  const x = phone.width * 0.5;
  const y = phone.height * 0.62;
  const stroke = Array.from({length: 10}, (_, i) => [x - i * 1.5, y - i * 9]);
  let thrown = null;
  for (let attempt = 0; attempt < 3 && !thrown; ++attempt) {
    await page.swipe(stroke, {stepMs: 30});
    thrown = await page.waitForTrace((l) => l.event === 'throw', {timeout: 8000, what: 'throw'})
                 .catch(() => null);
  }
  assert.ok(thrown, `no throw after three swipes${page.describeProblems()}\n` +
            (await page.trace()).slice(-10).map((l) => JSON.stringify(l)).join('\n'));
  const lines = await page.trace();
  assert.deepEqual(lines[0].seed, 1, 'the trace names the seed from the address first');
  assert.ok(lines.some((l) => l.game === 'InGame'), 'the touch started the stage');
  assert.ok(lines.some((l) => l.event === 'sound' && l.name === 'dart_throw'), 'and it sounded');
  assert.deepEqual(page.problems(), []);
  await page.close();
});

test('a stage played by the autoplay option reaches its result, the console clean', async () => {
  const page = await open(browser, address(server.url, {seed: 3, autoplay: 1, stages: 1, trace: 1}));
  const result = await page.waitForTrace(
      (l) => l.sub === 'InGame_Success' || l.sub === 'InGame_Fail',
      {timeout: 240000, what: 'stage result'});
  await page.waitForTrace((l) => l.game === 'Result', {timeout: 30000, what: 'result screen'});
  const lines = await page.trace();
  assert.ok(lines.some((l) => l.event === 'throw'), 'the bot threw darts');
  assert.ok(lines.some((l) => l.event === 'burst'), 'and burst balloons');
  // The bot's own line on the console, as --autoplay prints it.
  const said = page.console.map((m) => m.text);
  assert.ok(said.some((t) => /^stage 0 (cleared|failed) darts \d+/.test(t)),
            `the bot's result line (console: ${said.join(' | ')})`);
  assert.ok(result.sub);
  assert.deepEqual(page.problems(), []);
  await page.close();
});
