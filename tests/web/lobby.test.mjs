// The game's page on a phone: it reaches its lobby, draws it at the phone's full resolution (the
// screenshot checked by its colours, as the desktop screenshots are), and keeps the browser's
// gestures off the game (no page scroll).
import assert from 'node:assert/strict';
import {execFile} from 'node:child_process';
import {mkdtempSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {test} from 'node:test';
import {promisify} from 'node:util';

import {address, open, phone, root, servedGame, sleep} from './phone.mjs';

const game = servedGame();

test('the lobby appears and is drawn at the phone\'s full resolution', async () => {
  const page = await open(game.browser, address(game.server.url, {seed: 1}));
  await page.waitForState('Lobby');
  // The lobby fades in over the prepared stage.
  await page.waitGame(2.5);
  const facts = await page.page.evaluate(() => ({
    canvas: [Module.canvas.width, Module.canvas.height],
    ratio: window.devicePixelRatio,
    scrolls: document.scrollingElement.scrollHeight > window.innerHeight,
    status: document.getElementById('status').textContent,
  }));
  const device = [phone.width * phone.deviceScaleFactor, phone.height * phone.deviceScaleFactor];
  assert.deepEqual(facts.canvas, device, 'the drawing buffer is the screen\'s device pixels');
  assert.equal(facts.ratio, phone.deviceScaleFactor);
  assert.equal(facts.scrolls, false, 'the page does not scroll');
  assert.equal(facts.status, '', 'no loading or failure line over the game');

  const folder = mkdtempSync(path.join(tmpdir(), 'popfield-lobby-'));
  try {
    const shot = path.join(folder, 'lobby.png');
    await page.page.screenshot({path: shot});
    const check = await promisify(execFile)(
        'python3', [path.join(root, 'tools/web/lobby/check_png.py'), shot, ...device.map(String)])
        .catch((error) => error);
    assert.equal(check.code ?? 0, 0, `the lobby's picture:\n${check.stdout}`);
  } finally {
    rmSync(folder, {recursive: true, force: true});
  }
  assert.deepEqual(page.problems(), []);
  await page.close();
});

// The save folder as the browser's storage holds it: the file names, and the key file's bytes.
const readSave = (page) => page.evaluate(() => new Promise((resolve) => {
  const request = indexedDB.open('/popfield');
  request.onerror = () => resolve({files: [], key: ''});
  request.onsuccess = () => {
    const db = request.result;
    if (!db.objectStoreNames.contains('FILE_DATA')) return resolve({files: [], key: ''});
    const store = db.transaction('FILE_DATA', 'readonly').objectStore('FILE_DATA');
    const files = store.getAllKeys();
    const key = store.get('/popfield/save.key');
    store.transaction.oncomplete = () => resolve({
      files: files.result,
      key: key.result ? Array.from(key.result.contents).join(',') : '',
    });
  };
}));

test('the save lives in the browser\'s storage and a reloaded page reads the same one', async () => {
  const page = await open(game.browser, address(game.server.url, {seed: 1}));
  await page.waitForState('Lobby');
  const first = await readSave(page.page);
  for (const file of ['/popfield/save.db', '/popfield/save.key'])
    assert.ok(first.files.includes(file), `${file} is stored (stored: ${first.files.join(' ')})`);
  assert.notEqual(first.key, '');
  await page.page.reload();
  await page.page.waitForFunction(() => window.popfield?.states?.includes('Lobby'),
                                  {timeout: 60000, polling: 100});
  const second = await readSave(page.page);
  assert.equal(second.key, first.key, 'the reloaded page read back the key the first one made');
  assert.deepEqual(page.problems(), []);
  await page.close();
});

// The page's options are checked as the program's flags are: a bad value is one line on the
// console and the page plays with the defaults (here: no trace, though trace=1 was asked).
test('a bad option in the address is one message and the game starts with the defaults', async () => {
  const page = await open(game.browser, address(game.server.url, {seed: 'abc', trace: 1}));
  await page.waitForState('Lobby');
  const said = page.problems();
  assert.equal(said.length, 1, said.join('\n'));
  assert.match(said[0], /seed needs a whole number, got 'abc'; playing with the defaults/);
  assert.deepEqual(await page.trace(), [], 'the defaults: no trace');
  await page.close();
});

// What the address holds reaches the console escaped and shortened, and an option given twice
// is refused as a bad one is (neither value is taken: no trace here either).
test('the bad-option line quotes the address escaped and short, and a repeated option is refused', async () => {
  const cases = [
    {query: '?seed=1&seed=2&trace=1', says: /seed is given more than once; playing with the defaults/},
    {query: `?trace=1&seed=%1B%5B2J%C3%A9${'9'.repeat(5000)}`,
     says: /seed needs a whole number, got '\\x1b\[2J\\xc3\\xa99{34}\u2026'; playing/},
  ];
  for (const {query, says} of cases) {
    const page = await open(game.browser, game.server.url + query);
    try {
      await page.waitForState('Lobby');
      const said = page.problems();
      assert.equal(said.length, 1, said.join('\n'));
      assert.match(said[0], says);
      assert.ok(said[0].length < 200, `one short line (${said[0].length} characters)`);
      assert.deepEqual(await page.trace(), [], 'the defaults: no trace');
    } finally {
      await page.close();
    }
  }
});

// A phone with a notch and a gesture bar (47 and 34 CSS pixels, emulated through the DevTools
// protocol): the interface keeps clear of them, so the lobby's settings button sits 47 pixels
// lower than on a phone without them (its whole height lies above that place there), and a
// finger finds it and its panel's sound switch where they now are.
test('the interface keeps clear of the phone\'s safe-area insets', async () => {
  const page = await open(game.browser, address(game.server.url, {seed: 1}), {goto: false});
  const cdp = await page.page.createCDPSession();
  await cdp.send('Emulation.setSafeAreaInsetsOverride', {insets: {top: 47, bottom: 34}});
  await page.goto(address(game.server.url, {seed: 1}));
  await page.waitForState('Lobby');
  await page.waitGame(1.5);
  const insets = await page.page.evaluate(() => Module.safeInsets);
  assert.deepEqual(insets, [0, 47 * 3, 0, 34 * 3], 'device pixels: left, top, right, bottom');
  // Without insets the settings button's middle is at (328.6, 41.2), from 21 to 61 high, and
  // the sound switch, in the panel the button opens, at (281.7, 399.6); the panel, anchored to
  // the middle, moves by half the difference of the insets.
  const settings = [328.6, 41.2];
  const soundSwitch = [281.7, 399.6 + (47 - 34) / 2];
  const sound = () => page.page.evaluate(() => window.popfield.kept().sound);
  await page.tap([settings[0], settings[1] + 47]);
  await page.waitGame(0.8);
  await page.tap(soundSwitch);
  await page.waitGame(0.3);
  assert.equal(await sound(), false, 'the button and the panel\'s switch, clear of the notch');
  assert.deepEqual(page.problems(), []);
  await page.close();
});

// The same phone at a stage's result: the screen's dimmed backdrop reaches over the notch's and
// the gesture bar's strips as well (the interface inside stays clear of them), so no band of the
// undimmed stage shows above and below it. Each strip's typical colour (the median along a row,
// through the falling confetti) is the one just inside the safe area.
test('the result\'s backdrop covers the safe-area strips', async () => {
  const page = await open(game.browser, '', {goto: false});
  const cdp = await page.page.createCDPSession();
  await cdp.send('Emulation.setSafeAreaInsetsOverride', {insets: {top: 47, bottom: 34}});
  await page.goto(address(game.server.url, {seed: 3, autoplay: 1, stages: 1}));
  await page.waitForState('Result', {timeout: 240000});
  await page.waitGame(1.5);
  const shot = (await page.page.screenshot({encoding: 'base64'}));
  const rows = {notch: 20, belowNotch: 47 + 30, aboveBar: phone.height - 34 - 30, bar: phone.height - 15};
  const colours = await page.page.evaluate(async (png, rows, ratio) => {
    const picture = await createImageBitmap(await (await fetch(`data:image/png;base64,${png}`)).blob());
    const canvas = new OffscreenCanvas(picture.width, picture.height);
    const context = canvas.getContext('2d', {willReadFrequently: true});
    context.drawImage(picture, 0, 0);
    const median = (values) => values.sort((a, b) => a - b)[values.length >> 1];
    return Object.fromEntries(Object.entries(rows).map(([name, y]) => {
      const line = context.getImageData(0, Math.round(y * ratio), picture.width, 1).data;
      const channel = (c) => median(Array.from({length: picture.width}, (_, x) => line[x * 4 + c]));
      return [name, [channel(0), channel(1), channel(2)]];
    }));
  }, shot, rows, phone.deviceScaleFactor);
  const close = (a, b) => a.every((value, i) => Math.abs(value - b[i]) <= 24);
  assert.ok(close(colours.notch, colours.belowNotch), `the notch's strip ${JSON.stringify(colours)}`);
  assert.ok(close(colours.bar, colours.aboveBar), `the gesture bar's strip ${JSON.stringify(colours)}`);
  assert.deepEqual(page.problems(), []);
  await page.close();
});

// The page's sound outputs (the sound library's Web Audio contexts) and their states.
const soundOutputs = (page) => page.page.evaluate(
    () => (typeof AL !== 'undefined' && AL.contexts ? Object.values(AL.contexts) : [])
        .filter((c) => c && c.audioCtx).map((c) => c.audioCtx.state));

test('the sound output opens at the first touch, not while the game starts', async () => {
  const page = await open(game.browser, address(game.server.url, {seed: 1}));
  await page.waitForState('Lobby');
  await page.waitGame(0.5);
  assert.deepEqual(await soundOutputs(page), [], 'no sound output before a touch');
  await page.tap([phone.width * 0.5, phone.height * 0.62]);
  let outputs = [];
  for (const deadline = Date.now() + 10000; Date.now() < deadline; await sleep(100)) {
    outputs = await soundOutputs(page);
    if (outputs.join() === 'running') break;
  }
  assert.deepEqual(outputs, ['running'], 'one running sound output after the touch');
  assert.deepEqual(page.problems(), []);
  await page.close();
});
