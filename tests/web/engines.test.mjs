// The checks every browser engine passes (the engine from POPFIELD_WEB_ENGINE: chromium, firefox
// or webkit; run.sh --engine NAME sets it): the lobby is drawn at the phone's resolution, a
// finger's swipe throws, a stage played by the autoplay option reaches its result, the stage and
// the sound switch survive a reload and a reopened tab, a hidden page stands still, and after one
// visit the game starts with its server gone. Nothing on the console is a warning or an error.
//
// The checks run in order on one browser and one copy of the build (carrying the console
// recorder of engines.mjs): the later ones start from the save the earlier ones left.
import assert from 'node:assert/strict';
import {execFile} from 'node:child_process';
import {cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {after, afterEach, before, test} from 'node:test';
import {promisify} from 'node:util';

import {launchEngine, recorder} from './engines.mjs';
import {address, dist, phone, root, serve, sleep} from './phone.mjs';

const engine = process.env.POPFIELD_WEB_ENGINE || 'chromium';

let browser;
let server;
let folder;
before(async () => {
  folder = mkdtempSync(path.join(tmpdir(), `popfield-${engine}-`));
  cpSync(dist, folder, {recursive: true});
  const index = path.join(folder, 'index.html');
  writeFileSync(index, readFileSync(index, 'utf8').replace(/<head>/, `<head>\n${recorder}`));
  // Another page of the same site, for the player to leave the game for.
  writeFileSync(path.join(folder, 'away.html'),
                '<!doctype html><html lang="en"><title>away</title><p>Elsewhere.</p></html>\n');
  server = await serve(folder);
  browser = await launchEngine(engine);
}, {timeout: 120000});
// A tab a failed check left open is closed before the next check: an open game keeps the save's
// tab lock from the next tab. `keep` leaves one to the next check, which closes it.
const open = new Set();
const openTab = async (url, {keep = false} = {}) => {
  const tab = await browser.open(url);
  if (!keep) open.add(tab);
  const close = tab.close.bind(tab);
  tab.close = async () => {
    open.delete(tab);
    await close();
  };
  return tab;
};
afterEach(async () => {
  for (const tab of [...open]) await tab.close().catch(() => {});
}, {timeout: 90000});
after(async () => {
  await browser?.close();
  await server?.close();
  if (folder) rmSync(folder, {recursive: true, force: true});
}, {timeout: 90000});

// A check that hangs fails on its own, well within ctest's limit of the whole run.
const limit = {timeout: 300000};

// The console's warnings and errors, and the page's errors, of every tab so far.
const problems = async (...tabs) => {
  for (const tab of tabs) await tab.collect();
  return browser.saidSoFar().filter((m) => m.type !== 'log' && m.type !== 'info')
      .map((m) => `${m.type}: ${m.text}`);
};

const trace = async (tab) => (await tab.evaluate(() => (window.popfield?.trace ?? []).slice()))
                                 .map((line) => JSON.parse(line));
const waitForTrace = async (tab, test, {timeout = 60000, what = 'the trace line'} = {}) => {
  const deadline = Date.now() + timeout;
  for (;;) {
    const lines = await trace(tab).catch(() => []);
    const found = lines.find(test);
    if (found) return found;
    if (Date.now() > deadline) {
      const tail = lines.slice(-8).map((l) => JSON.stringify(l)).join('\n  ');
      throw new Error(`no ${what} within ${timeout / 1000} s; the trace ends with:\n  ${tail}\n` +
                      (await problems(tab)).join('\n'));
    }
    await sleep(100);
  }
};
const waitForState = (tab, state, timeout = 90000) => tab.waitFor(
    (s) => window.popfield?.states?.includes(s), {timeout, what: `the game's ${state}`, args: [state]});
const gameClock = (tab) => tab.evaluate(() => (Module._popfield_game_frame ?
    {time: Module._popfield_game_time(), frame: Module._popfield_game_frame()} : {time: -1, frame: -1}));
// Until `seconds` of game time have passed: what a fade takes, whatever the frame rate.
const waitGame = async (tab, seconds) => {
  const start = (await gameClock(tab)).time;
  await tab.waitFor((until) => Module._popfield_game_time() >= until,
                    {what: `${seconds} s of game time`, args: [start + seconds]});
};
const inLobby = async (tab) => {
  await waitForState(tab, 'Lobby');
  await waitGame(tab, 1.5);  // its buttons take touches once it has faded in
};
const kept = (tab) => tab.evaluate(() => window.popfield.kept());
// Until the save's write-backs to the browser's storage are over.
const settle = async (tab) => {
  await sleep(1000);
  await tab.waitFor(() => {
    const save = Module.popfieldSave;
    return save && !save.busy && !save.scheduled && !save.again;
  }, {timeout: 30000, what: 'the save written'});
};

// The lobby's controls on this phone, in CSS pixels (laid out on a 540 x 960 reference fitted to
// the width, the top row anchored to the top, the settings panel to the middle).
const scale = phone.width / 540;
const controls = {
  settings: [455 * scale, 57 * scale],
  soundSwitch: [390 * scale, phone.height / 2 + (449 - 480) * scale],
  close: [290 * scale, phone.height / 2 + (545 - 480) * scale],
};
const tap = (tab, point) => tab.swipe([point], {stepMs: 60});
const switchSoundOff = async (tab) => {
  await tap(tab, controls.settings);
  await waitGame(tab, 0.8);
  await tap(tab, controls.soundSwitch);
  await waitGame(tab, 0.3);
  await tap(tab, controls.close);
  await settle(tab);
};

test(`${engine}: the lobby is drawn at the phone's full resolution`, limit, async () => {
  const tab = await openTab(address(server.url, {seed: 1}));
  await waitForState(tab, 'Lobby');
  await waitGame(tab, 2.5);
  const facts = await tab.evaluate(() => ({
    canvas: [Module.canvas.width, Module.canvas.height],
    ratio: window.devicePixelRatio,
    screen: [innerWidth, innerHeight],
    scrolls: document.scrollingElement.scrollHeight > window.innerHeight,
    status: document.getElementById('status').textContent,
  }));
  const device = [phone.width * phone.deviceScaleFactor, phone.height * phone.deviceScaleFactor];
  assert.deepEqual(facts.screen, [phone.width, phone.height], 'the phone\'s CSS pixels');
  assert.equal(facts.ratio, phone.deviceScaleFactor);
  assert.deepEqual(facts.canvas, device, 'the drawing buffer is the screen\'s device pixels');
  assert.equal(facts.scrolls, false, 'the page does not scroll');
  assert.equal(facts.status, '', 'no loading or failure line over the game');

  const pictures = mkdtempSync(path.join(tmpdir(), 'popfield-lobby-'));
  try {
    const shot = path.join(pictures, 'lobby.png');
    writeFileSync(shot, await tab.screenshot());
    const check = await promisify(execFile)(
        'python3', [path.join(root, 'tools/web/lobby/check_png.py'), shot, ...device.map(String)])
        .catch((error) => error);
    assert.equal(check.code ?? 0, 0, `the lobby's picture:\n${check.stdout}`);
  } finally {
    rmSync(pictures, {recursive: true, force: true});
  }
  assert.deepEqual(await problems(tab), []);
  await tab.close();
});

test(`${engine}: a finger's swipe throws a dart`, limit, async () => {
  const tab = await openTab(address(server.url, {seed: 1, trace: 1}));
  await inLobby(tab);
  // Down in the lower middle, a short stroke upwards, lift; again while the first touch only
  // started the stage.
  const x = phone.width * 0.5;
  const y = phone.height * 0.62;
  const stroke = Array.from({length: 10}, (_, i) => [x - i * 1.5, y - i * 9]);
  let thrown;
  for (let attempt = 1; !thrown && attempt <= 3; ++attempt) {
    await tab.swipe(stroke, {stepMs: 30});
    thrown = await waitForTrace(tab, (l) => l.event === 'throw', {timeout: 10000, what: 'throw'})
                 .catch((error) => (attempt === 3 ? Promise.reject(error) : undefined));
  }
  const lines = await trace(tab);
  assert.ok(lines.some((l) => l.game === 'InGame'), 'the touch started the stage');
  assert.ok(lines.some((l) => l.event === 'sound' && l.name === 'dart_throw'), 'and it sounded');
  assert.deepEqual(await problems(tab), []);
  await tab.close();
});

// The save these checks leave: the sound switched off, then stage 0 cleared.
let player;

test(`${engine}: the sound switch survives a reload`, limit, async () => {
  player = await openTab(address(server.url, {seed: 1, trace: 1}), {keep: true});
  await inLobby(player);
  assert.deepEqual(await kept(player), {stage: 0, sound: true}, 'a new player');
  await switchSoundOff(player);
  assert.deepEqual(await kept(player), {stage: 0, sound: false}, 'the switch flipped');
  await player.reload();
  await inLobby(player);
  assert.deepEqual(await kept(player), {stage: 0, sound: false}, 'after a reload');
  assert.deepEqual(await problems(player), []);
});

test(`${engine}: a stage played by the autoplay option reaches its result, kept after a reload`, limit, async () => {
  assert.ok(player, 'the tab of the check before');
  open.add(player);
  await player.goto(address(server.url, {seed: 3, autoplay: 1, stages: 1, trace: 1}));
  await waitForTrace(player, (l) => l.game === 'Result', {timeout: 240000, what: 'result screen'});
  const lines = await trace(player);
  assert.ok(lines.some((l) => l.sub === 'InGame_Success'), 'this seed\'s stage 0 is cleared');
  assert.ok(lines.some((l) => l.event === 'burst'), 'balloons burst');
  assert.deepEqual(lines.filter((l) => l.event === 'sound'), [], 'no sound with the switch off');
  await player.collect();
  const said = browser.saidSoFar().map((m) => m.text);
  assert.ok(said.some((t) => /^stage 0 cleared darts \d+/.test(t)),
            `the bot's result line (console: ${said.join(' | ')})`);
  await settle(player);
  assert.deepEqual(await kept(player), {stage: 1, sound: false}, 'after the clear');
  await player.reload();
  await inLobby(player);
  assert.deepEqual(await kept(player), {stage: 1, sound: false}, 'the clear after a reload');
  assert.deepEqual(await problems(player), []);
  await player.close();
});

test(`${engine}: a reopened tab has the stage and the sound switch`, limit, async () => {
  const tab = await openTab(address(server.url, {seed: 1, trace: 1}));
  await inLobby(tab);
  assert.deepEqual(await kept(tab), {stage: 1, sound: false});
  assert.deepEqual(await problems(tab), []);
  await tab.close();
});

test(`${engine}: a hidden page stands still and resumes when shown`, limit, async () => {
  const tab = await openTab(address(server.url, {seed: 1, trace: 1}));
  await inLobby(tab);
  await tab.hide();
  await waitForTrace(tab, (l) => l.event === 'page' && l.state === 'hidden',
                     {what: 'the hidden page\'s line', timeout: 10000});
  const hidden = await gameClock(tab);
  await sleep(1500);
  assert.deepEqual(await gameClock(tab), hidden, 'no game time passes while hidden');
  // From the moment it is asked to show: the page may be shown before the call returns.
  const shownAt = Date.now();
  await tab.show();
  await waitForTrace(tab, (l) => l.event === 'page' && l.state === 'shown',
                     {what: 'the shown page\'s line', timeout: 10000});
  await tab.waitFor((until) => Module._popfield_game_frame() >= until,
                    {what: 'frames after the page is shown', args: [hidden.frame + 5]});
  const resumed = await gameClock(tab);
  const wall = (Date.now() - shownAt) / 1000;
  assert.ok(resumed.time > hidden.time, 'game time runs again');
  assert.ok(resumed.time - hidden.time <= wall + 0.05,
            `the hidden time is no game time (${(resumed.time - hidden.time).toFixed(3)} s of game ` +
            `in ${wall.toFixed(3)} s since shown)`);
  assert.deepEqual(await problems(tab), []);
  await tab.close();
});

test(`${engine}: after one visit the game starts with its server gone`, limit, async () => {
  const url = address(server.url, {seed: 1, trace: 1});
  const first = await openTab(url);
  await waitForState(first, 'Lobby');
  const files = await first.waitFor(async () => {
    const registration = await navigator.serviceWorker.ready;
    const keys = (await caches.keys()).filter((k) => k.startsWith('popfield-'));
    if (registration.active?.state !== 'activated' || keys.length !== 1) return null;
    return (await (await caches.open(keys[0])).keys()).length;
  }, {timeout: 120000, what: 'the service worker with its cache'});
  assert.ok(files >= 4, `the build is cached (${files} files)`);
  await first.close();
  await server.close();

  const offline = await openTab(url);
  await waitForState(offline, 'Lobby');
  await waitForTrace(offline, (l) => l.game === 'Lobby', {what: 'the lobby in the trace'});
  assert.deepEqual(await problems(offline), []);
  await offline.close();
});

// Leaving starts the save's write-back (the page goes hidden); a browser that keeps the left
// page in its back-forward cache freezes it there, and the game's next page must still read the
// save, whether the player types the address again or goes back to the kept page. WebKit's cache
// is on in a session of its own (see engines.mjs), with a save of its own; last, so that nothing
// it leaves in the browser's storage meets the checks before it (on a server of its own).
test(`${engine}: a page left for another reads the save when opened again`, limit, async () => {
  // The server again (the check before stopped it), at an address of its own.
  const here = await serve(folder);
  const own = engine === 'webkit' ? await launchEngine(engine, {pageCache: true}) : null;
  const tabs = own ? [] : null;
  const openHere = own ? async (url) => {
    const tab = await own.open(url);
    tabs.push(tab);
    return tab;
  } : openTab;
  try {
    const url = address(here.url, {seed: 1, trace: 1});
    const tab = await openHere(url);
    await inLobby(tab);
    await settle(tab);
    const save = await kept(tab);
    const away = `${here.url}away.html`;
    await tab.goto(away);
    await tab.goto(url);
    await inLobby(tab);
    assert.deepEqual(await kept(tab), save, 'opened again by its address');
    // A page taken back from that cache starts again: it gave up the save when it was left.
    await tab.evaluate(() => { window.popfieldLeftOnce = true; });
    await tab.goto(away);
    await tab.back();
    await tab.waitFor(() => !window.popfieldLeftOnce && window.popfield?.states?.includes('Lobby'),
                      {timeout: 90000, what: 'the game started again after going back'});
    await waitGame(tab, 1.5);
    assert.deepEqual(await kept(tab), save, 'back to the kept page');
    await settle(tab);
    await tab.collect();
    const said = (own ?? browser).saidSoFar().filter((m) => m.type !== 'log' && m.type !== 'info');
    if (own) assert.deepEqual(said, []);
    else assert.deepEqual(await problems(tab), []);
    await tab.close();
  } finally {
    await own?.close();
    await here.close();
  }
});
