// Opens the game's page in the installed Chromium as a phone would show it (a touch screen of
// 390 x 844 CSS pixels at a pixel ratio of 3), waits until the game has entered its lobby and the
// lobby has had time to appear, and writes a screenshot. Prints what the page logged, the states
// the game went through and the canvas's size, one "lobby:" line each.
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

const browser = await puppeteer.launch({executablePath, headless: true, args});
let status = 0;
try {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  page.on('console', (message) => console.log(`lobby: console ${message.text()}`));
  page.on('pageerror', (error) => console.log(`lobby: page error ${error.message}`));
  await page.goto(url);
  await page.waitForFunction(() => window.Module?.gameStates?.includes('Lobby'),
                             {timeout: 60000, polling: 100});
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
} catch (error) {
  console.log(`lobby: FAIL ${error.message}`);
  status = 1;
} finally {
  await browser.close();
}
process.exit(status);
