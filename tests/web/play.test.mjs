// Playing on the phone page: a finger's swipe through the browser's own touch events throws a
// dart (a touch the browser cancels does not), and a stage played by the autoplay option (the same bot as --autoplay) reaches its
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

// The browser cancels a touch it takes for itself (a system gesture, an alert): the dart held
// under it is not thrown; a real lift afterwards throws.
test('a cancelled touch throws nothing, the next swipe throws', async () => {
  const page = await open(game.browser, address(game.server.url, {seed: 1, trace: 1}));
  try {
    await page.waitForState('Lobby');
    await page.waitGame(1.5);
    await page.throwDart();  // starts the stage and throws its first dart
    await page.waitGame(1.5);
    const throws = async () => (await page.trace()).filter((l) => l.event === 'throw').length;
    const before = await throws();
    const touch = (type, [x, y] = [0, 0]) => page.cdp.send('Input.dispatchTouchEvent', {
      type, touchPoints: type === 'touchCancel' ? [] : [{x, y, id: 1, radiusX: 4, radiusY: 4, force: 1}],
    });
    await touch('touchStart', [195, 660]);
    for (let i = 1; i <= 8; ++i) await touch('touchMove', [195, 660 - i * 10]);
    await page.waitGame(0.3);
    await touch('touchCancel');
    await page.waitGame(1.0);
    assert.equal(await throws(), before, 'no dart thrown by the cancelled touch');
    await page.swipe(Array.from({length: 10}, (_, i) => [195 - i * 1.5, 523 - i * 9]), {stepMs: 30});
    for (const deadline = Date.now() + 10000; (await throws()) === before;) {
      assert.ok(Date.now() < deadline, 'the next swipe throws');
      await page.waitGame(0.1);
    }
    assert.deepEqual(page.problems(), []);
  } finally {
    await page.close();
  }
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
