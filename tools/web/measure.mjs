// Measures the browser build in Debian's headless Chromium, beside the desktop build, in one run:
//   transfer   what the first visit loads, as it crosses the wire (gzip where the server sends
//              it), from the page's own network log; per file and in total
//   first      navigation start to the first drawn frame (the animation frame after the game's
//              first frame), first visits from loopback and visits from the offline cache
//   bench      the standard benchmark scene (200 balloons, sleeping and awake) drawn in the page
//              at 540 x 960, mean frame time, against bench_drawn of the desktop build (build/dev)
//   memory     the wasm heap and the JS heap after a stage played by the autoplay option
// Prints one line per figure ("measure: ..."); the goals are in the lines.
//
// Usage: tools/setup.sh web && node tools/web/measure.mjs [--runs N]   (N visits per first-frame
// figure, default 3; the driver comes from tests/web, installed by tests/web/run.sh)
//   needs build/web/dist (the page), builds build/web/bench-page, and reads
//   build/dev/bench/bench_drawn when it is there (cmake --build --preset dev --target bench_drawn)
import {execFileSync} from 'node:child_process';
import {existsSync} from 'node:fs';
import path from 'node:path';

import {address, dist, launch, open, root, serve, sleep} from '../../tests/web/phone.mjs';

const runs = Number(process.argv[process.argv.indexOf('--runs') + 1] || 3) || 3;
const say = (text) => console.log(`measure: ${text}`);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const kb = (bytes) => `${(bytes / 1024).toFixed(0)} KB`;
const mb = (bytes) => `${(bytes / 1048576).toFixed(2)} MB`;

// The page's requests and the bytes each took on the wire (headers and body, as received).
async function watchNetwork(page) {
  const cdp = await page.page.createCDPSession();
  await cdp.send('Network.enable');
  const requests = new Map();
  cdp.on('Network.responseReceived', ({requestId, response}) => {
    requests.set(requestId, {url: response.url, status: response.status, bytes: 0,
                             encoding: response.headers['Content-Encoding'] ||
                                       response.headers['content-encoding'] || ''});
  });
  cdp.on('Network.loadingFinished', ({requestId, encodedDataLength}) => {
    const request = requests.get(requestId);
    if (request) request.bytes = encodedDataLength;
  });
  return requests;
}

async function firstFrame(page) {
  await page.page.waitForFunction(() => window.popfield?.firstFrameMs, {timeout: 60000});
  return page.page.evaluate(() => window.popfield.firstFrameMs);
}

async function measureVisits() {
  const server = await serve(dist);
  const loopback = [];
  const offline = [];
  try {
    for (let i = 0; i < runs; ++i) {
      // A new profile each time: nothing cached, no worker yet.
      const browser = await launch();
      try {
        const page = await open(browser, server.url, {goto: false});
        const requests = await watchNetwork(page);
        await page.goto(server.url);
        loopback.push(await firstFrame(page));
        await page.waitForState('Lobby');
        await page.page.evaluate(() => navigator.serviceWorker.ready);
        await sleep(1000);  // the worker's install, asking the server for its copy
        if (i === 0) {
          let total = 0;
          for (const r of requests.values()) {
            total += r.bytes;
            say(`transfer ${new URL(r.url).pathname} ${kb(r.bytes)} (${r.status}` +
                `${r.encoding ? ', ' + r.encoding : ''})`);
          }
          say(`transfer total of the first visit ${mb(total)} (goal: under 3 MB)`);
        }
        await page.close();
        const cut = await open(browser, server.url, {goto: false});
        await cut.page.setOfflineMode(true);
        await cut.goto(server.url);
        offline.push(await firstFrame(cut));
        await cut.waitForState('Lobby');
        await cut.close();
      } finally {
        await browser.close();
      }
    }
  } finally {
    await server.close();
  }
  const list = (values) => values.map((v) => v.toFixed(0)).join(', ');
  say(`first frame from loopback (first visit) median ${median(loopback).toFixed(0)} ms ` +
      `(runs: ${list(loopback)}; goal: under 1000 ms)`);
  say(`first frame from the offline cache median ${median(offline).toFixed(0)} ms ` +
      `(runs: ${list(offline)}; goal: under 500 ms)`);
}

async function measureMemory() {
  const server = await serve(dist);
  const browser = await launch();
  try {
    const page = await open(browser, address(server.url, {seed: 3, autoplay: 1, stages: 1, trace: 1}));
    await page.waitForTrace((l) => l.game === 'Result', {timeout: 300000, what: 'result'});
    await sleep(1000);
    const cdp = await page.page.createCDPSession();
    await cdp.send('HeapProfiler.collectGarbage');
    const js = await cdp.send('Runtime.getHeapUsage');
    const wasm = await page.page.evaluate(() => wasmMemory.buffer.byteLength);
    say(`memory after a played stage: wasm heap ${mb(wasm)}, JS heap ${mb(js.usedSize)} used ` +
        `(${mb(js.totalSize)} reserved), together ${mb(wasm + js.usedSize)} (goal: under 64 MB)`);
  } finally {
    await browser.close();
    await server.close();
  }
}

async function measureBench() {
  const env = {...process.env, NODE_PATH: '/usr/share/nodejs'};
  delete env.EM_CACHE;
  execFileSync('cmake', ['--build', path.join(root, 'build/web'), '--target', 'bench_page'],
               {env, stdio: ['ignore', 'ignore', 'inherit']});
  const server = await serve(path.join(root, 'build/web/bench-page'));
  // Frames back to back, as the desktop benchmark runs them: no frame-rate limit, no vsync.
  const browser = await launch({extraArgs: ['--disable-frame-rate-limit', '--disable-gpu-vsync']});
  const page = {};
  try {
    for (const awake of [0, 1]) {
      const tab = await browser.newPage();
      await tab.setViewport({width: 540, height: 960, deviceScaleFactor: 1});
      await tab.goto(`${server.url}?balloons=200&awake=${awake}`);
      await tab.waitForFunction(() => window.benchResult, {timeout: 600000, polling: 500});
      const result = await tab.evaluate(() => window.benchResult);
      if (result.error) throw new Error(`the bench page: ${result.error}`);
      page[awake] = result;
      say(`bench page N=200 ${awake ? 'awake' : 'sleeping'}: frame ${result.intervalMs.toFixed(2)} ms ` +
          `(its code ${result.codeMs.toFixed(2)} ms), ${result.bursts} bursts`);
      await tab.close();
    }
  } finally {
    await browser.close();
    await server.close();
  }
  const desktop = path.join(root, 'build/dev/bench/bench_drawn');
  if (!existsSync(desktop)) {
    say(`bench desktop: no ${desktop} (cmake --build --preset dev --target bench_drawn)`);
    return;
  }
  const out = execFileSync(desktop, ['--benchmark_filter=BM_StandardSceneDrawn/N:200/',
                                     '--benchmark_format=json'],
                           {env: {...process.env, SDL_VIDEODRIVER: 'offscreen', ALSOFT_DRIVERS: 'null'},
                            stdio: ['ignore', 'pipe', 'ignore']});
  for (const b of JSON.parse(out).benchmarks) {
    const awake = b.name.includes('awake:1') ? 1 : 0;
    const ms = b.real_time;  // milliseconds: the benchmark's unit
    const ratio = page[awake].intervalMs / ms;
    say(`bench desktop N=200 ${awake ? 'awake' : 'sleeping'}: frame ${ms.toFixed(2)} ms; ` +
        `page / desktop ${ratio.toFixed(2)}x (goal: at most 2x)`);
  }
}

{
  const browser = await launch();
  say(`browser ${await browser.version()}`);
  await browser.close();
}
await measureVisits();
await measureMemory();
await measureBench();
