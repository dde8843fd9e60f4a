// What the player leaves in the game lasts in the browser: the stage reached and the sound switch
// survive a reload of the page and a closed and reopened tab (a new page on the same browser
// profile), read back from the browser's storage. The sound switch is checked by what the game
// plays too: with it off, a played stage and a throw make no sound.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {address, open, phone, servedGame, sleep} from './phone.mjs';

const game = servedGame();

// Where the lobby's controls are on this phone, in CSS pixels (the interface is laid out on a
// 540 x 960 reference, fitted to the screen's width, the top row anchored to the top and the
// settings panel to the middle).
const scale = phone.width / 540;
const fromTop = ([x, y]) => [x * scale, y * scale];
const fromMiddle = ([x, y]) => [x * scale, phone.height / 2 + (y - 480) * scale];
const controls = {
  settings: fromTop([455, 57]),
  soundSwitch: fromMiddle([390, 449]),
  close: fromMiddle([290, 545]),
};

const kept = (page) => page.page.evaluate(() => window.popfield.kept());
const inLobby = async (page) => {
  await page.waitForState('Lobby');
  // The lobby fades in; its buttons take touches once it is there.
  await page.waitGame(1.5);
};
// The last write-back of the save reaches the browser's storage a moment after the commit (on a
// loaded machine more than a second after it): a second for the game to take the last touch,
// then until the write-backs are over.
const settle = async (page) => {
  await sleep(1000);
  await page.page.waitForFunction(() => {
    const save = Module.popfieldSave;
    return save && !save.busy && !save.scheduled && !save.again;
  }, {timeout: 30000, polling: 50});
};

test('the stage and the sound switch survive a reload and a closed and reopened tab', async () => {
  const page = await open(game.browser, address(game.server.url, {seed: 1, trace: 1}));
  await inLobby(page);
  assert.deepEqual(await kept(page), {stage: 0, sound: true}, 'a new player');
  await page.tap(controls.settings);
  await page.waitGame(0.8);
  await page.tap(controls.soundSwitch);
  await page.waitGame(0.3);
  assert.deepEqual(await kept(page), {stage: 0, sound: false}, 'the switch flipped');
  await page.tap(controls.close);
  await settle(page);

  await page.page.reload();
  await inLobby(page);
  assert.deepEqual(await kept(page), {stage: 0, sound: false}, 'after a reload');

  // The bot clears stage 0 (this seed's layout is one it clears), with no sound on the way.
  await page.goto(address(game.server.url, {seed: 3, autoplay: 1, stages: 1, trace: 1}));
  await page.waitForTrace((l) => l.game === 'Result', {timeout: 240000, what: 'result'});
  const played = await page.trace();
  assert.ok(played.some((l) => l.event === 'analytics' && l.name === 'clear'), 'stage 0 cleared');
  assert.deepEqual(played.filter((l) => l.event === 'sound'), [], 'no sound with the switch off');
  await settle(page);
  assert.deepEqual(await kept(page), {stage: 1, sound: false}, 'after the clear');

  await page.page.reload();
  await inLobby(page);
  assert.deepEqual(await kept(page), {stage: 1, sound: false}, 'the clear after a reload');
  assert.deepEqual(page.problems(), []);
  await page.close();

  const reopened = await open(game.browser, address(game.server.url, {seed: 1, trace: 1}));
  await inLobby(reopened);
  assert.deepEqual(await kept(reopened), {stage: 1, sound: false}, 'in a reopened tab');
  // And the switch still silences the game: a throw makes no sound.
  await reopened.throwDart();
  await reopened.waitGame(1.5);
  const lines = await reopened.trace();
  assert.deepEqual(lines.filter((l) => l.event === 'sound'), [], 'a silent throw');
  assert.deepEqual(reopened.problems(), []);
  await reopened.close();
});

// The browser's storage of the save, as records of its one store, read and written in a page of
// the game's own address that is not the game (its manifest), so that no game is running on it.
const storeAt = (server) => `${server.url}manifest.webmanifest`;
const inStore = (page, action, ...args) => page.page.evaluate(async (action, ...args) => {
  if (action === 'clear') {
    return new Promise((resolve, reject) => {
      const request = indexedDB.deleteDatabase('/popfield');
      request.onsuccess = () => resolve();
      request.onerror = () => reject(request.error);
    });
  }
  const db = await new Promise((resolve, reject) => {
    const request = indexedDB.open('/popfield');
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
  const done = (transaction) => new Promise((resolve, reject) => {
    transaction.oncomplete = resolve;
    transaction.onabort = () => reject(transaction.error);
  });
  try {
    const transaction = db.transaction('FILE_DATA', 'readwrite');
    const store = transaction.objectStore('FILE_DATA');
    let result;
    if (action === 'plant') {
      // A record of each kind of damage, beside the save's own records.
      const [key, kind] = args;
      const file = {timestamp: new Date(), mode: 0o100666, contents: new Uint8Array([1, 2, 3])};
      const values = {
        'file': file,
        'no mode': {timestamp: file.timestamp, contents: file.contents},
        'text timestamp': {...file, timestamp: 'yesterday'},
        'null': null,
      };
      store.put(values[kind], key);
    } else if (action === 'keys') {
      const request = store.getAllKeys();
      request.onsuccess = () => { result = request.result.map((key) => JSON.stringify(key)); };
    }
    await done(transaction);
    return result;
  } finally {
    db.close();
  }
}, action, ...args);

// Opens the game on an empty save and turns its sound off, so that what it loads back later
// shows in kept(): the sound off is the save's, read back; a new save has it on.
async function soundOffSave(page) {
  await page.goto(storeAt(game.server));
  await inStore(page, 'clear');
  await page.goto(address(game.server.url, {seed: 1}));
  await inLobby(page);
  await page.tap(controls.settings);
  await page.waitGame(0.8);
  await page.tap(controls.soundSwitch);
  await page.waitGame(0.3);
  await page.tap(controls.close);
  await settle(page);
  assert.deepEqual(await kept(page), {stage: 0, sound: false});
}

// `sound` is the switch as the load finds it: off where the save is read back, on (a new save's)
// where the damaged record is the save's database itself, which held it; the line says so.
const damaged = [
  {what: 'a file record without its mode', key: '/popfield/notes.txt', kind: 'no mode', sound: false},
  {what: 'the save folder stored as a file', key: '/popfield', kind: 'file', sound: false},
  {what: 'a file outside the save folder', key: '/popfield-old/save.db', kind: 'file', sound: false},
  {what: 'a timestamp that is no date', key: '/popfield/later.txt', kind: 'text timestamp',
   sound: false},
  // Last: it takes the save's progress; the record is kept apart, the rest of the folder loads.
  {what: 'an empty record of the save', key: '/popfield/save.db', kind: 'null', sound: true},
];

test('a damaged record of the browser\'s storage is set aside with one line; the rest loads and saving goes on', async () => {
  const page = await open(game.browser, '', {goto: false});
  // Closed also when a check fails: an open page keeps the save's tab lock from the tests after.
  try {
    await soundOffSave(page);
    for (const {what, key, kind, sound} of damaged) {
      await page.goto(storeAt(game.server));
      await inStore(page, 'plant', key, kind);
      page.console.length = 0;
      page.errors.length = 0;
      await page.goto(address(game.server.url, {seed: 1}));
      await inLobby(page);
      const said = page.problems();
      assert.equal(said.length, 1, `${what}: one line (${said.join(' | ')})`);
      assert.match(said[0], /set aside/, what);
      assert.ok(said[0].includes(`'${key}'`), `${what}: the line names the record (${said[0]})`);
      assert.equal((await kept(page)).sound, sound, `${what}: the rest of the save is loaded`);
      assert.equal(await page.page.evaluate(() => Module.popfieldSave.failed), false,
                   `${what}: saving goes on`);
      await settle(page);
      await page.goto(storeAt(game.server));
      const keys = await inStore(page, 'keys');
      assert.ok(keys.some((k) => k.startsWith('["aside",') && k.endsWith(`,${JSON.stringify(key)}]`)),
                `${what}: the record is kept apart (${keys.join(' ')})`);
    }
    // Saving works: the sound switched off lasts, and nothing more is said of the records set
    // aside.
    page.console.length = 0;
    await page.goto(address(game.server.url, {seed: 1}));
    await inLobby(page);
    await page.tap(controls.settings);
    await page.waitGame(0.8);
    await page.tap(controls.soundSwitch);
    await page.waitGame(0.3);
    await page.tap(controls.close);
    await settle(page);
    await page.page.reload();
    await inLobby(page);
    assert.deepEqual(await kept(page), {stage: 0, sound: false}, 'a write after the damage lasts');
    assert.deepEqual(page.problems(), []);
  } finally {
    await page.close();
  }
});

test('a write the browser aborts for want of space is said once and made again when there is space', async () => {
  const page = await open(game.browser, '', {goto: false});
  try {
    await soundOffSave(page);
    // The storage full, as a phone's browser says it: every request of a write succeeds, then
    // the write as a whole is aborted with a quota error (no request fails).
    await page.page.evaluateOnNewDocument(() => {
      window.storageFull = false;
      const pending = new WeakMap();
      for (const name of ['put', 'delete']) {
        const real = IDBObjectStore.prototype[name];
        IDBObjectStore.prototype[name] = function(...args) {
          const request = real.apply(this, args);
          const transaction = this.transaction;
          if (window.storageFull && transaction.mode === 'readwrite') {
            pending.set(transaction, (pending.get(transaction) ?? 0) + 1);
            request.addEventListener('success', () => {
              pending.set(transaction, pending.get(transaction) - 1);
              if (pending.get(transaction) > 0) return;
              Object.defineProperty(transaction, 'error', {
                value: new DOMException('The storage is full.', 'QuotaExceededError'),
              });
              transaction.abort();
            });
          }
          return request;
        };
      }
    });
    await page.page.reload();
    await inLobby(page);
    page.console.length = 0;
    await page.page.evaluate(() => { window.storageFull = true; });
    await page.tap(controls.settings);
    await page.waitGame(0.8);
    await page.tap(controls.soundSwitch);
    await page.waitGame(0.3);
    await page.tap(controls.close);
    await page.page.waitForFunction(() => Module.popfieldSave.reported, {timeout: 20000});
    // Space again: the write is made again without the game asking.
    await page.page.evaluate(() => { window.storageFull = false; });
    await page.page.waitForFunction(() => {
      const save = Module.popfieldSave;
      return !save.busy && !save.scheduled && !save.again && !save.retryTimer && !save.reported;
    }, {timeout: 30000, polling: 50});
    const said = page.problems();
    assert.equal(said.length, 1, said.join(' | '));
    assert.match(said[0], /cannot write the browser's storage \(QuotaExceededError/);
    // The save's lines pass through the program's log front, whose level decides what shows: by
    // default not the information line that the storage takes the save again.
    assert.deepEqual(page.console.filter((m) => m.type !== 'error' && /popfield: save/.test(m.text))
                         .map((m) => `${m.type}: ${m.text}`), [], 'only the error line, as the log front shows');
    await page.page.reload();
    await inLobby(page);
    assert.deepEqual(await kept(page), {stage: 0, sound: true}, 'the write made once there was space');
  } finally {
    await page.close();
  }
});
