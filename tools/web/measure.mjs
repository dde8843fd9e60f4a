// Measures the browser build in Debian's headless Chromium, beside the desktop build, in one run:
//   transfer   what the first visit loads, as it crosses the wire (gzip where the server sends
//              it), from the page's own network log; per file and in total
//   first      navigation start to the first drawn frame (the animation frame after the game's
//              first frame), first visits from loopback and visits from the offline cache, with
//              its breakdown from the marks the page and the program set ("popfield:<step>"),
//              beside the desktop program's start to the end of its first frame (build/dev)
//   bench      the standard benchmark scene (200 balloons, sleeping and awake) drawn in the page
//              at 540 x 960, mean frame time, against bench_drawn of the desktop build (build/dev)
//   memory     the wasm heap and the JS heap after a stage played by the autoplay option
// Prints one line per figure ("measure: ..."); the goals are in the lines.
//
// Usage: tools/setup.sh web && node tools/web/measure.mjs [--runs N] [--only first] [--against DIR]
//   (N visits per first-frame figure, default 3; --only first measures the first frame alone;
//   --page DIR measures the page in DIR instead of build/web/dist;
//   --against DIR also visits another build of the page, DIR (say an earlier commit's dist copied
//   aside), its visits taking turns with this build's in the same run so that the machine's load
//   weighs on both alike, and prints both breakdowns;
//   the driver comes from tests/web, installed by tests/web/run.sh)
//   needs build/web/dist (the page), builds build/web/bench-page, and reads
//   build/dev/bench/bench_drawn when it is there (cmake --build --preset dev --target bench_drawn)
import {execFileSync, spawnSync} from 'node:child_process';
import {existsSync} from 'node:fs';
import path from 'node:path';

import {address, dist, launch, open, root, serve, sleep} from '../../tests/web/phone.mjs';

const flag = (name) => (process.argv.includes(name) ? process.argv[process.argv.indexOf(name) + 1] : '');
const runs = Number(flag('--runs') || 3) || 3;
const only = flag('--only');
const against = flag('--against');
const pageDir = flag('--page') ? path.resolve(flag('--page')) : dist;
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

// The first drawn frame, milliseconds after the navigation started, and the start's steps: each
// the time from the step before it to its own end, by the page's marks and its resource timing.
const steps = [
  ['html', 'the page and its script'],
  ['context', 'the WebGL context, made by the page while the code streams in'],
  ['code', 'the code fetched, compiled and instantiated'],
  ['runtime', 'the assets unpacked, the runtime started'],
  ['main', 'until the program runs'],
  ['window', 'the window: its WebGL context'],
  ['lock', "the save's tab lock"],
  ['save', "the save's storage (IndexedDB) read"],
  ['data', 'designer data'],
  ['audio', 'the audio context'],
  ['store', 'the save store'],
  ['outside', 'the outside services'],
  ['systems', 'the renderer (shaders, textures)'],
  ['scene', 'the scene composed'],
  ['frame', "the game's first frame"],
  ['shown', 'until the browser shows it'],
];

async function firstFrame(page) {
  await page.page.waitForFunction(() => window.popfield?.firstFrameMs, {timeout: 60000});
  return page.page.evaluate(() => {
    const at = {};
    for (const m of performance.getEntriesByType('mark'))
      if (m.name.startsWith('popfield:') && !(m.name.slice(9) in at)) at[m.name.slice(9)] = m.startTime;
    const nav = performance.getEntriesByType('navigation')[0];
    at.html = at.page ?? (nav ? nav.responseEnd : 0);
    const wasm = performance.getEntriesByType('resource').find((r) => /popfield\.wasm/.test(r.name));
    return {ms: window.popfield.firstFrameMs, at,
            wasmFetched: wasm ? wasm.responseEnd : null};
  });
}

// One line per step: median and range over the visits of the time each step took.
function sayBreakdown(what, visits) {
  const list = (values) => values.map((v) => v.toFixed(0)).join(', ');
  const range = (values) => `${Math.min(...values).toFixed(0)}–${Math.max(...values).toFixed(0)}`;
  const took = steps.map(() => []);
  const fetched = [];
  for (const visit of visits) {
    let last = 0;
    steps.forEach(([name], i) => {
      if (!(name in visit.at)) return;
      took[i].push(visit.at[name] - last);
      last = visit.at[name];
    });
    if (visit.wasmFetched !== null) fetched.push(visit.wasmFetched - (visit.at.html ?? 0));
  }
  say(`first frame ${what}: median ${median(visits.map((v) => v.ms)).toFixed(0)} ms, ` +
      `range ${range(visits.map((v) => v.ms))} (runs: ${list(visits.map((v) => v.ms))})`);
  steps.forEach(([name, text], i) => {
    if (!took[i].length) return;
    say(`  ${what}: ${name.padEnd(8)} ${median(took[i]).toFixed(0).padStart(4)} ms ` +
        `(${range(took[i])}) ${text}`);
  });
  if (fetched.length)
    say(`  ${what}: of the code's step, its bytes arrived after ${median(fetched).toFixed(0)} ms ` +
        `(${range(fetched)})`);
}

// The desktop program's own start: from its launch to the end of its first frame in a window
// (offscreen), as the process's run of one frame, median over the runs.
function measureDesktopFirstFrame() {
  const program = path.join(root, 'build/dev/popfield');
  if (!existsSync(program)) {
    say(`first frame desktop: no ${program} (cmake --build --preset dev --target popfield)`);
    return;
  }
  const times = [];
  for (let i = 0; i < runs; ++i) {
    const data = execFileSync('mktemp', ['-d']).toString().trim();
    const start = process.hrtime.bigint();
    const run = spawnSync(program, ['--frames', '1', '--data-dir', data],
                          {env: {...process.env, SDL_VIDEODRIVER: 'offscreen', ALSOFT_DRIVERS: 'null'},
                           stdio: 'ignore'});
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
    execFileSync('rm', ['-rf', data]);
    if (run.status !== 0) throw new Error(`the desktop program failed (${run.status})`);
  }
  const range = `${Math.min(...times).toFixed(0)}–${Math.max(...times).toFixed(0)}`;
  say(`first frame desktop (launch to exit after one frame, offscreen, a new save): median ` +
      `${median(times).toFixed(0)} ms, range ${range}`);
}

// One first visit from loopback and one from the offline cache (the worker's), in a new profile
// each time: nothing cached, no worker yet. `requests` is told the first visit's transfers.
async function visitTwice(url, {loopback, offline}, onTransfer) {
  const browser = await launch();
  try {
    const page = await open(browser, url, {goto: false});
    const requests = await watchNetwork(page);
    await page.goto(url);
    loopback.push(await firstFrame(page));
    await page.waitForState('Lobby');
    await page.page.evaluate(() => navigator.serviceWorker.ready);
    await sleep(1000);  // the worker's install, asking the server for its copy
    if (onTransfer) onTransfer(requests);
    await page.close();
    const cut = await open(browser, url, {goto: false});
    await cut.page.setOfflineMode(true);
    await cut.goto(url);
    offline.push(await firstFrame(cut));
    await cut.waitForState('Lobby');
    await cut.close();
  } finally {
    await browser.close();
  }
}

function sayTransfer(requests) {
  let total = 0;
  for (const r of requests.values()) {
    total += r.bytes;
    say(`transfer ${new URL(r.url).pathname} ${kb(r.bytes)} (${r.status}` +
        `${r.encoding ? ', ' + r.encoding : ''})`);
  }
  say(`transfer total of the first visit ${mb(total)} (goal: under 2 MB)`);
}

async function measureVisits() {
  // This build, and with --against the other one, visited in turns.
  const builds = [{name: '', folder: pageDir}];
  if (against) builds.push({name: `${against}: `, folder: path.resolve(against)});
  for (const build of builds) {
    build.server = await serve(build.folder);
    build.visits = {loopback: [], offline: []};
  }
  try {
    for (let i = 0; i < runs; ++i)
      for (const build of i % 2 ? [...builds].reverse() : builds)
        await visitTwice(build.server.url, build.visits,
                         i === 0 && build === builds[0] ? sayTransfer : null);
  } finally {
    for (const build of builds) await build.server.close();
  }
  say('first frame cold: from loopback, a first visit (goal: under 400 ms); ' +
      'cached: from the offline cache, the worker (goal: under 250 ms)');
  for (const build of builds) {
    if (build.name) say(`the other build, ${against}:`);
    sayBreakdown(`${build.name}cold`, build.visits.loopback);
    sayBreakdown(`${build.name}cached`, build.visits.offline);
  }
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
say(`machine load: ${execFileSync('uptime').toString().trim()}`);
await measureVisits();
say(`machine load after the visits: ${execFileSync('uptime').toString().trim()}`);
measureDesktopFirstFrame();
if (only !== 'first') {
  await measureMemory();
  await measureBench();
}
