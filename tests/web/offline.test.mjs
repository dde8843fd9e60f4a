// Installable and offline: the page names its manifest (upright, standalone, icons), its service
// worker keeps the build after one visit, so that the next visit starts the game with the network
// cut off (the server stopped and the browser offline), and a new build replaces the old one's
// cache at the next launch, never mixing its files with a running page's, while the page says that
// an update is ready.
import assert from 'node:assert/strict';
import {execFile} from 'node:child_process';
import {cpSync, mkdtempSync, readdirSync, readFileSync, rmSync, utimesSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {after, before, test} from 'node:test';
import {promisify} from 'node:util';

import {address, dist, launch, open, root, serve} from './phone.mjs';

let browser;
let folder;  // a copy of the page, so that a test can change it
before(async () => {
  browser = await launch();
  folder = mkdtempSync(path.join(tmpdir(), 'popfield-offline-'));
  cpSync(dist, folder, {recursive: true});
});
after(async () => {
  await browser?.close();
  if (folder) rmSync(folder, {recursive: true, force: true});
});

// The service worker is in charge and its cache holds the build: what the page can see of it.
const workerState = (page) => page.page.evaluate(async () => {
  const registration = await navigator.serviceWorker.ready;
  const keys = (await caches.keys()).filter((k) => k.startsWith('popfield-'));
  const files = [];
  for (const key of keys) {
    for (const request of await (await caches.open(key)).keys())
      files.push(new URL(request.url).pathname.slice(1));
  }
  return {active: registration.active?.state, keys, files: files.sort()};
});
// Until the worker of the build `key` is in charge and its cache is the only one. A worker's
// install downloads the whole build, which takes a while on a slow, busy machine.
const waitForCache = async (page, key, {timeout = 120000} = {}) => {
  const deadline = Date.now() + timeout;
  for (;;) {
    const state = await workerState(page);
    const only = state.keys.length === 1 && state.keys[0] === key;
    if ((state.active === 'activated' && only) || Date.now() > deadline) return state;
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
};
const versionOf = (file) => /const VERSION = "([0-9a-f]+)"/.exec(readFileSync(file, 'utf8'))[1];

test('the page is installable: an upright standalone app with its icons', async () => {
  const manifest = JSON.parse(readFileSync(path.join(dist, 'manifest.webmanifest'), 'utf8'));
  assert.equal(manifest.display, 'standalone');
  assert.equal(manifest.orientation, 'portrait');
  assert.match(manifest.theme_color, /^#[0-9a-f]{6}$/);
  const icons = manifest.icons.map((i) => `${i.sizes} ${i.purpose}`).sort();
  assert.deepEqual(icons, ['192x192 any', '512x512 any', '512x512 maskable']);
  const server = await serve(folder);
  try {
    const page = await open(browser, server.url);
    await page.waitForState('Lobby');
    // The browser's own reading of the manifest, the icons fetched and decoded as PNGs.
    const cdp = await page.page.createCDPSession();
    const {url, errors} = await cdp.send('Page.getAppManifest');
    assert.match(url, /manifest\.webmanifest$/);
    assert.deepEqual(errors, []);
    const sizes = await page.page.evaluate(async (names) => Promise.all(names.map(async (n) => {
      const bitmap = await createImageBitmap(await (await fetch(n)).blob());
      return `${bitmap.width}x${bitmap.height}`;
    })), manifest.icons.map((i) => i.src));
    assert.deepEqual(sizes, manifest.icons.map((i) => i.sizes));
    assert.deepEqual(page.problems(), []);
    await page.close();
  } finally {
    await server.close();
  }
});

test('after one visit the game starts with the network cut off', async () => {
  const server = await serve(folder);
  const url = address(server.url, {seed: 1, trace: 1});
  const first = await open(browser, url);
  await first.waitForState('Lobby');
  const state = await waitForCache(first, `popfield-${versionOf(path.join(folder, 'sw.js'))}`);
  assert.equal(state.active, 'activated', 'the worker took over');
  assert.deepEqual(state.files, ['apple-touch-icon.png', 'icon-192.png', 'icon-512.png',
                                 'icon-maskable-512.png',
                                 'index.html', 'manifest.webmanifest', 'popfield.data',
                                 'popfield.js', 'popfield.wasm']);
  await first.close();
  await server.close();

  const offline = await open(browser, url, {goto: false});
  await offline.page.setOfflineMode(true);
  const response = await offline.page.goto(url, {waitUntil: 'load'});
  assert.ok(response.fromServiceWorker(), 'the page came from the worker\'s cache');
  await offline.waitForState('Lobby');
  await offline.waitForTrace((l) => l.game === 'Lobby', {what: 'lobby in the trace'});
  assert.deepEqual(offline.problems(), []);
  await offline.close();
});

test('a new build waits for the next launch, and the page says that it is ready', async () => {
  // A browser and a copy of the page of its own: no worker or cache of the tests before can be
  // taken for the old build's.
  const own = await launch();
  const folder = mkdtempSync(path.join(tmpdir(), 'popfield-update-'));
  cpSync(dist, folder, {recursive: true});
  const server = await serve(folder);
  const notice = (page) => page.page.evaluate(() => {
    const update = document.getElementById('update');
    return update.hidden ? null : update.textContent;
  });
  try {
    const url = address(server.url, {seed: 1});
    const first = await open(own, url);
    await first.waitForState('Lobby');
    const old = `popfield-${versionOf(path.join(folder, 'sw.js'))}`;
    assert.deepEqual((await waitForCache(first, old)).keys, [old]);
    assert.equal(await notice(first), null, 'nothing to say on the first visit');
    await first.close();

    // A new build: a changed page and code, its worker written again by the build's own step,
    // each file newer than what the browser holds.
    const index = path.join(folder, 'index.html');
    const code = path.join(folder, 'popfield.js');
    writeFileSync(index, readFileSync(index, 'utf8').replace('</body>', '<!-- build 2 --></body>'));
    writeFileSync(code, `window.popfieldCodeOfBuild = 2;\n${readFileSync(code, 'utf8')}`);
    await promisify(execFile)('python3', [path.join(root, 'tools/web/pwa.py'), folder,
                                          path.join(root, 'assets/icons/popfield.svg'),
                                          path.join(root, 'tools/web/sw.js')]);
    const later = new Date(Date.now() + 60000);
    for (const name of readdirSync(folder)) utimesSync(path.join(folder, name), later, later);
    const fresh = `popfield-${versionOf(path.join(folder, 'sw.js'))}`;
    assert.notEqual(fresh, old);

    // The next launch is the old build, whole: the new worker installs beside it and waits, the
    // page says so, and what the page asks for later still comes from its own build.
    const second = await open(own, url);
    await second.waitForState('Lobby');
    await second.page.waitForFunction(() => !document.getElementById('update').hidden,
                                      {timeout: 120000, polling: 200});
    assert.equal(await notice(second), 'Update ready — restart to play the new version');
    const running = await second.page.evaluate(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      return {
        page: document.documentElement.outerHTML.includes('<!-- build 2 -->'),
        code: window.popfieldCodeOfBuild ?? 1,
        later: (await (await fetch('popfield.js')).text()).includes('popfieldCodeOfBuild'),
        waiting: registration.waiting?.state,
        caches: (await caches.keys()).filter((k) => k.startsWith('popfield-')).sort(),
      };
    });
    assert.deepEqual(running, {page: false, code: 1, later: false, waiting: 'installed',
                               caches: [old, fresh].sort()},
                     'the running page is the old build from its first file to its last');
    assert.deepEqual(second.problems(), []);
    await second.close();

    // The launch after that is the new build, from its own cache alone, with nothing to say.
    const third = await open(own, url);
    await third.waitForState('Lobby');
    assert.deepEqual((await waitForCache(third, fresh)).keys, [fresh]);
    assert.deepEqual(await third.page.evaluate(() => ({
      page: document.documentElement.outerHTML.includes('<!-- build 2 -->'),
      code: window.popfieldCodeOfBuild ?? 1,
    })), {page: true, code: 2}, 'the new build runs whole');
    assert.equal(await notice(third), null);
    assert.deepEqual(third.problems(), []);
    await third.close();
  } finally {
    await server.close();
    await own.close();
    rmSync(folder, {recursive: true, force: true});
  }
});
