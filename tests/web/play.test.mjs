// Playing on the phone page: a finger's swipe through the browser's own touch events throws a
// dart, and a stage played by the autoplay option (the same bot as --autoplay) reaches its
// result, with not one error or warning on the console on the way.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {address, open, servedGame} from './phone.mjs';

const game = servedGame();

test('a finger\'s swipe on the touch screen throws a dart', async () => {
  const page = await open(game.browser, address(game.server.url, {seed: 1, trace: 1}));
  await page.waitForState('Lobby');
  // The first touch in the lobby starts the stage; the lobby's own fade-in comes first.
  await page.waitGame(1.5);
  await page.throwDart();
  const lines = await page.trace();
  assert.deepEqual(lines[0].seed, 1, 'the trace names the seed from the address first');
  assert.ok(lines.some((l) => l.game === 'InGame'), 'the touch started the stage');
  assert.ok(lines.some((l) => l.event === 'sound' && l.name === 'dart_throw'), 'and it sounded');
  assert.deepEqual(page.problems(), []);
  await page.close();
});

test('a stage played by the autoplay option reaches its result, the console clean', async () => {
  const page = await open(game.browser,
      address(game.server.url, {seed: 3, autoplay: 1, stages: 1, trace: 1}));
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
