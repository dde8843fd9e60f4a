// Opens the game's page in the installed Chromium as a phone would show it (a touch screen of
// 390 x 844 CSS pixels at a pixel ratio of 3), waits until the game has entered its lobby and the
// lobby has had time to appear, and writes a screenshot. Prints what the page logged, the states
// the game went through and the canvas's size, one "lobby:" line each. Then reloads the page and
// checks that the save lasted: its files are in the browser's storage and the second visit
// reads back the key the first one made.
//
// Usage: node shoot.mjs URL OUT.png BROWSER (the path of the installed chromium)
import puppeteer from 'puppeteer-core';

const [url, out, executablePath] = process.argv.slice(2);
const viewport = {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true};
// As in tools/web/smoke/run.sh: WebGL 2 on the software renderer.
const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-gpu-sandbox',
              '--no-first-run', '--disable-background-networking', '--disable-component-update',
              '--disable-sync', '--hide-scrollbars'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');

// The save folder as the browser's storage holds it: the file names, and the key file's bytes.
const readSave = (page) => page.evaluate(() => new Promise((resolve) => {
  const open = indexedDB.open('/popfield');
  open.onerror = () => resolve({files: [], key: ''});
  open.onsuccess = () => {
    const db = open.result;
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
const inLobby = (page) => page.waitForFunction(() => window.Module?.gameStates?.includes('Lobby'),
                                               {timeout: 60000, polling: 100});

const browser = await puppeteer.launch({executablePath, headless: true, args});
let status = 0;
try {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  page.on('console', (message) => console.log(`lobby: console ${message.text()}`));
  page.on('pageerror', (error) => console.log(`lobby: page error ${error.message}`));
  await page.goto(url);
  await inLobby(page);
  // The lobby fades in over the prepared stage.
  await new Promise((resolve) => setTimeout(resolve, 2500));
  const facts = await page.evaluate(() => ({
    states: window.Module.gameStates,
    canvas: [Module.canvas.width, Module.canvas.height],
    css: [Module.canvas.clientWidth, Module.canvas.clientHeight],
    ratio: window.devicePixelRatio,
    scrolls: document.scrollingElement.scrollHeight > window.innerHeight,
    status: document.getElementById('status').textContent,
  }));
  console.log(`lobby: states ${facts.states.join(' ')}`);
  console.log(`lobby: canvas ${facts.canvas.join('x')} for ${facts.css.join('x')} CSS pixels` +
              ` at ratio ${facts.ratio}${facts.scrolls ? ', the page scrolls' : ''}`);
  if (facts.status) console.log(`lobby: status line "${facts.status}"`);
  await page.screenshot({path: out});

  const first = await readSave(page);
  await page.reload();
  await inLobby(page);
  const second = await readSave(page);
  const kept = ['/popfield/save.db', '/popfield/save.key'].every((f) => first.files.includes(f));
  const sameKey = first.key !== '' && first.key === second.key;
  console.log(`lobby: save ${kept && sameKey ? 'ok' : 'FAIL'} stored ${first.files.join(' ')};` +
              ` the reloaded page ${sameKey ? 'read the same key' : 'has another key'}`);
  if (!kept || !sameKey) status = 1;
} catch (error) {
  console.log(`lobby: FAIL ${error.message}`);
  status = 1;
} finally {
  await browser.close();
}
process.exit(status);
