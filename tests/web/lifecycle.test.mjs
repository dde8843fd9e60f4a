// The page's life on a phone: a hidden page (another tab in front) stands still and resumes when
// shown; a lost WebGL context comes back drawn, with the game where it was; the game's speed
// follows the display's timestamps whatever the refresh rate; the promotion tile plays its clip.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {address, open, phone, servedGame, sleep} from './phone.mjs';

const game = servedGame();

// The game's clock as the page reports it: scaled seconds and frames run, read at one moment.
const gameClock = (page) => page.page.evaluate(
    () => ({time: Module._popfield_game_time(), frame: Module._popfield_game_frame()}));

// Waits until the game has run `count` more frames (a loaded machine draws a few a second).
async function framesLater(page, count) {
  const start = await gameClock(page);
  await page.page.waitForFunction((until) => Module._popfield_game_frame() >= until,
                                  {timeout: 60000, polling: 50}, start.frame + count);
  return start;
}

// Colours of the page as a phone shows it, at CSS-pixel points: a screenshot, decoded by the
// browser itself.
async function coloursAt(page, points) {
  const png = await page.page.screenshot({encoding: 'base64'});
  return page.page.evaluate(async (png, points, ratio) => {
    const picture = await createImageBitmap(await (await fetch(`data:image/png;base64,${png}`)).blob());
    const canvas = new OffscreenCanvas(picture.width, picture.height);
    const context = canvas.getContext('2d', {willReadFrequently: true});
    context.drawImage(picture, 0, 0);
    return points.map(([x, y]) => Array.from(
        context.getImageData(Math.round(x * ratio), Math.round(y * ratio), 1, 1).data.slice(0, 3)));
  }, png, points, phone.deviceScaleFactor);
}

// A grid of points over the whole screen, and how many of them are black (nothing drawn: the
// page's own background).
const grid = [];
for (let y = 20; y < phone.height; y += 60)
  for (let x = 15; x < phone.width; x += 60) grid.push([x, y]);
const blackShare = (colours) =>
  colours.filter((c) => c.every((v) => v < 12)).length / colours.length;
// The save's files as the browser's storage holds them, with their sizes.
const storedFiles = (page) => page.page.evaluate(() => new Promise((resolve) => {
  const request = indexedDB.open('/popfield');
  request.onerror = () => resolve({});
  request.onsuccess = () => {
    const db = request.result;
    if (!db.objectStoreNames.contains('FILE_DATA')) return resolve({});
    const store = db.transaction('FILE_DATA', 'readonly').objectStore('FILE_DATA');
    const files = {};
    store.openCursor().onsuccess = (event) => {
      const cursor = event.target.result;
      if (!cursor) return resolve(files);
      files[cursor.key] = cursor.value.contents ? cursor.value.contents.length : 0;
      cursor.continue();
    };
  };
}));
const near = (a, b, tolerance = 24) => a.every((v, i) => Math.abs(v - b[i]) <= tolerance);

test('a hidden page stands still, with its save written, and resumes when shown', async () => {
  const page = await open(game.browser, address(game.server.url, {seed: 1, trace: 1}));
  await page.waitForState('Lobby');
  await sleep(500);

  // Another tab in front: this one is hidden, as a locked phone's or a switched tab's is.
  const other = await game.browser.newPage();
  await other.bringToFront();
  await page.waitForTrace((l) => l.event === 'page' && l.state === 'hidden',
                          {what: 'the hidden page\'s line', timeout: 10000});
  const hidden = await gameClock(page);
  const linesHidden = (await page.trace()).length;
  // The save went to the browser's storage on the way out, whole: the write-back has ended
  // without a failure, and the storage holds every file of the save.
  await page.page.waitForFunction(() => {
    const save = Module.popfieldSave;
    return !save.busy && !save.scheduled && !save.again;
  }, {timeout: 5000, polling: 50});
  assert.equal(await page.page.evaluate(() => Module.popfieldSave.reported ?? false), false,
               'no write-back failed');
  const stored = await storedFiles(page);
  for (const file of ['/popfield/save.db', '/popfield/save.key', '/popfield/prefs.db'])
    assert.ok(stored[file] > 0, `${file} is stored (stored: ${JSON.stringify(stored)})`);
  await sleep(1500);
  assert.deepEqual(await gameClock(page), hidden, 'no game time passes while hidden');
  assert.equal((await page.trace()).length, linesHidden, 'the trace stands still while hidden');

  await page.page.bringToFront();
  const shownAt = Date.now();
  await page.waitForTrace((l) => l.event === 'page' && l.state === 'shown',
                          {what: 'the shown page\'s line', timeout: 10000});
  await framesLater(page, 5);
  const resumed = await gameClock(page);
  const wall = (Date.now() - shownAt) / 1000;
  assert.ok(resumed.time > hidden.time, `game time runs again (${hidden.time} -> ${resumed.time})`);
  assert.ok(resumed.time - hidden.time <= wall + 0.05,
            `the hidden time is no game time (${(resumed.time - hidden.time).toFixed(3)} s of game ` +
            `in ${wall.toFixed(3)} s since shown)`);
  const trace = await page.trace();
  const pageLines = trace.filter((l) => l.event === 'page').map((l) => l.state);
  assert.deepEqual(pageLines, ['hidden', 'shown']);
  // The game went on where it was: no new state since the lobby.
  assert.deepEqual(trace.filter((l) => l.game).map((l) => l.game).slice(-1), ['Lobby']);
  await other.close();
  assert.deepEqual(page.problems(), []);
  await page.close();
});

test('a lost WebGL context is recovered, drawn again, with the stage kept', async () => {
  const page = await open(game.browser, address(game.server.url, {seed: 1, trace: 1}));
  await page.waitForState('Lobby');
  // Into the stage: a tap starts it.
  await sleep(1500);
  await page.tap([phone.width / 2, phone.height * 0.75]);
  await page.waitForState('InGame');
  await sleep(1500);
  const before = await coloursAt(page, grid);
  assert.ok(blackShare(before) < 0.05, 'the stage is drawn before the loss');
  const states = await page.gameStates();

  await page.page.evaluate(() => {
    window.loseContext = Module.canvas.getContext('webgl2').getExtension('WEBGL_lose_context');
    window.loseContext.loseContext();
  });
  await page.waitForTrace((l) => l.event === 'context' && l.state === 'lost',
                          {what: 'the lost context\'s line', timeout: 10000});
  await sleep(500);
  assert.ok(blackShare(await coloursAt(page, grid)) > 0.9, 'nothing is drawn while it is lost');

  await page.page.evaluate(() => window.loseContext.restoreContext());
  await page.waitForTrace((l) => l.event === 'context' && l.state === 'restored',
                          {what: 'the restored context\'s line', timeout: 10000});
  await sleep(1000);
  const after = await coloursAt(page, grid);
  assert.ok(blackShare(after) < 0.05, 'the stage is drawn again');
  const same = after.filter((c, i) => near(c, before[i])).length / grid.length;
  assert.ok(same > 0.8, `the picture is the one from before the loss (${(same * 100).toFixed(0)}% ` +
                        'of the points alike)');
  assert.deepEqual(await page.gameStates(), states, 'the game stayed in its stage');
  assert.deepEqual(page.problems(), []);
  await page.close();
});

test('a WebGL context lost while the page starts is waited for, and the game drawn once it is back', async () => {
  const page = await open(game.browser, '', {goto: false});
  // The context is lost as the game makes its first shader: while the page starts, before
  // anything could be drawn.
  await page.page.evaluateOnNewDocument(() => {
    const source = WebGL2RenderingContext.prototype.shaderSource;
    WebGL2RenderingContext.prototype.shaderSource = function(...args) {
      if (!window.loseContext) {
        window.loseContext = this.getExtension('WEBGL_lose_context');
        window.loseContext.loseContext();
      }
      return source.apply(this, args);
    };
  });
  await page.goto(address(game.server.url, {seed: 1, trace: 1}));
  await page.waitForState('Lobby', {timeout: 30000});
  await page.waitForTrace((l) => l.event === 'context' && l.state === 'lost',
                          {what: 'the lost context\'s line', timeout: 10000});
  assert.equal(await page.page.evaluate(() => document.getElementById('status').textContent), '',
               'no failure is shown');
  // The game runs meanwhile, undrawn.
  await framesLater(page, 5);
  const states = await page.gameStates();

  await page.page.evaluate(() => window.loseContext.restoreContext());
  await page.waitForTrace((l) => l.event === 'context' && l.state === 'restored',
                          {what: 'the restored context\'s line', timeout: 10000});
  await sleep(1000);
  assert.ok(blackShare(await coloursAt(page, grid)) < 0.05, 'the lobby is drawn');
  assert.deepEqual(await page.gameStates(), states, 'the game went on in its lobby');
  assert.deepEqual(page.problems(), []);
  await page.close();
});

test('the game keeps one speed at 60, 90 and 120 Hz and a stall is clamped', async () => {
  // The display's clock, played by the test: every animation frame is stamped `step` ms after
  // the previous one, however long it really took.
  const page = await open(game.browser, '', {goto: false});
  await page.page.evaluateOnNewDocument(() => {
    const real = window.requestAnimationFrame.bind(window);
    let now = 1000;
    window.frameStep = 1000 / 60;
    window.requestAnimationFrame = (callback) => real(() => callback(now += window.frameStep));
  });
  await page.goto(address(game.server.url, {seed: 1}));
  await page.waitForState('Lobby');
  for (const [hertz, perFrame] of [[60, 1 / 60], [90, 1 / 90], [120, 1 / 120], [2, 0.1]]) {
    await page.page.evaluate((step) => { window.frameStep = step; }, 1000 / hertz);
    // From the first frame stamped at the new rate on.
    await framesLater(page, 2);
    const start = await framesLater(page, 8);
    const end = await gameClock(page);
    const frames = end.frame - start.frame;
    assert.ok(Math.abs((end.time - start.time) / frames - perFrame) < perFrame * 0.02,
              `at ${hertz} Hz each frame lasts ${perFrame.toFixed(4)} s of game time ` +
              `(${((end.time - start.time) / frames).toFixed(4)} s measured over ${frames} frames)`);
  }
  assert.deepEqual(page.problems(), []);
  await page.close();
});

// The lobby's promotion tile (bottom right) shows the first entry's clip, decoded by the
// browser: its navy sky, and its yellow pebble somewhere on the orbit it goes round, over the
// lobby's coral.
test('the promotion tile in the lobby shows its clip', async () => {
  const page = await open(game.browser, address(game.server.url, {seed: 1}));
  // Closed also when a check fails: an open page keeps the save's tab lock from the tests after.
  try {
    await page.waitForState('Lobby');
    await sleep(2500);
    // The tile stands in the lobby's lower right corner, above the banner's band.
    // The clip's middle is at (340.3, 699.8) on the page, its pebble's orbit 25 pixels round it
    // (the clip is 207 x 368 interface units, 0.36 page pixels each, inset in the tile's panel).
    const orbit = Array.from({length: 24}, (_, i) => [
      Math.round(340.3 + 25 * Math.cos((2 * Math.PI * i) / 24)),
      Math.round(699.8 + 25 * Math.sin((2 * Math.PI * i) / 24)),
    ]);
    const [field, lobby, ...round] = await coloursAt(page, [[309, 672], [338, 585], ...orbit]);
    assert.ok(round.some((c) => near(c, [0xf1, 0xc4, 0x0f], 40)),
              `the clip's yellow pebble on its orbit (${round.join(' ')})`);
    assert.ok(near(field, [0x1d, 0x35, 0x57], 40), `the clip's navy field (${field})`);
    assert.ok(!near(lobby, field, 40), `the lobby around the tile (${lobby})`);
    // The clip plays on: the browser's decoder follows the game's clock.
    const clipTime = () => page.page.evaluate(
        () => Object.values(Module.popfieldVideos.open).map((clip) => clip.video.currentTime));
    const first = await clipTime();
    await sleep(600);
    const second = await clipTime();
    assert.equal(first.length, 1, 'one clip is open');
    assert.notEqual(second[0], first[0], 'the clip plays');
    assert.deepEqual(page.problems(), []);

  } finally {
    await page.close();
  }
});

// The vibration each kind of haptic request gives (app/web/PageHaptics.cpp).
const vibrationOf = {
  Selection: [8], LightImpact: [12], MediumImpact: [20], HeavyImpact: [35],
  Success: [15, 60, 15], Warning: [25, 80, 25], Failure: [35, 60, 35, 60, 35],
  Default: [120], Vibrate: [120],
};

test('the game\'s haptics vibrate the phone once the player has touched it', async () => {
  const page = await open(game.browser, '', {goto: false});
  // The phone's vibration, recorded: each call's pattern, and whether the player had touched
  // the page by then.
  await page.page.evaluateOnNewDocument(() => {
    window.vibrations = [];
    Object.defineProperty(Navigator.prototype, 'vibrate', {
      configurable: true,
      value(pattern) {
        window.vibrations.push(pattern);
        return true;
      },
    });
  });
  await page.goto(address(game.server.url, {seed: 3, autoplay: 1, stages: 1, trace: 1}));
  await page.waitForState('Lobby');
  // The key press is the player's first touch of the page, before the bot's first burst.
  const before = await page.page.evaluate(() => window.vibrations.length);
  await page.page.keyboard.press('KeyA');
  await page.waitForTrace((l) => l.sub === 'InGame_Success' || l.sub === 'InGame_Fail',
                          {timeout: 120000, what: 'the stage\'s end'});
  const haptics = (await page.trace()).filter((l) => l.event === 'haptic').map((l) => l.kind);
  const vibrations = await page.page.evaluate(() => window.vibrations);
  assert.ok(haptics.length > 0, 'the stage gave haptics');
  assert.ok(vibrations.length > before, `the phone vibrated (${vibrations.length} times)`);
  for (const pattern of vibrations.slice(before))
    assert.ok(haptics.some((kind) => JSON.stringify(vibrationOf[kind]) === JSON.stringify(pattern)),
              `each vibration is one the stage's haptics ask for (${JSON.stringify(pattern)}; ` +
              `haptics ${[...new Set(haptics)].join(' ')})`);
  assert.deepEqual(page.problems(), []);
  await page.close();
});

// The save's key as the browser's storage holds it.
const storedKey = (page) => page.page.evaluate(() => new Promise((resolve) => {
  const request = indexedDB.open('/popfield');
  request.onerror = () => resolve('');
  request.onsuccess = () => {
    const get = request.result.transaction('FILE_DATA', 'readonly').objectStore('FILE_DATA')
                    .get('/popfield/save.key');
    get.onsuccess = () => resolve(get.result ? Array.from(get.result.contents).join(',') : '');
    get.onerror = () => resolve('');
  };
}));

test('a second tab of the game waits, says the game is open elsewhere, and starts when the first closes', async () => {
  const first = await open(game.browser, address(game.server.url, {seed: 1}));
  await first.waitForState('Lobby');
  const key = await storedKey(first);
  assert.notEqual(key, '');

  const second = await open(game.browser, address(game.server.url, {seed: 1}));
  await second.page.waitForFunction(() => Module.popfieldTabLock?.waiting, {timeout: 30000});
  await sleep(1500);
  assert.deepEqual(await second.gameStates(), [], 'the second tab does not start a game');
  assert.match(await second.page.evaluate(() => document.getElementById('status').textContent),
               /open in another tab/);

  await first.close();
  await second.page.bringToFront();
  await second.waitForState('Lobby');
  assert.equal(await second.page.evaluate(() => document.getElementById('status').textContent),
               '', 'the line is gone once the game starts');
  assert.equal(await storedKey(second), key, 'the second tab plays on the same save');
  assert.deepEqual(first.problems(), []);
  assert.deepEqual(second.problems(), []);
  await second.close();
});
