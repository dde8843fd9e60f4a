// The page as the web's standards read it: zoom is left to the browser (the viewport does not
// lock it), yet a pinch or a double tap on the game does not zoom the page and a swipe still
// throws; and the mobile audit of Lighthouse (pinned in this folder's lock) scores the page's
// accessibility, best practices and search listing at 95 or more.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import lighthouse from 'lighthouse';

import {address, open, phone, servedGame, sleep} from './phone.mjs';

const game = servedGame();

// Fingers on the touch screen through the browser's own input (the DevTools protocol): each step
// a list of points, one per finger, `stepMs` apart; an empty list lifts them all.
const touch = async (page, steps, {stepMs = 16} = {}) => {
  const cdp = await page.page.createCDPSession();
  let down = 0;
  for (const points of steps) {
    const type = points.length === 0 ? 'touchEnd' : down === 0 ? 'touchStart' : 'touchMove';
    await cdp.send('Input.dispatchTouchEvent', {
      type,
      touchPoints: points.map(([x, y], id) => ({x, y, id, radiusX: 4, radiusY: 4, force: 1})),
    });
    down = points.length;
    await sleep(stepMs);
  }
  await cdp.detach();
};
const zoom = (page) => page.page.evaluate(() => ({scale: visualViewport.scale,
                                                   scroll: [scrollX, scrollY]}));

test('zoom is the browser\'s, but a pinch or a double tap on the game does not zoom it', async () => {
  const page = await open(game.browser, address(game.server.url, {seed: 1, trace: 1}));
  await page.waitForState('Lobby');
  await page.waitGame(1.5);
  const viewport = await page.page.evaluate(
      () => document.querySelector('meta[name=viewport]').getAttribute('content'));
  assert.doesNotMatch(viewport, /user-scalable\s*=\s*(no|0)|maximum-scale/, 'no zoom lock');

  const [x, y] = [phone.width / 2, phone.height * 0.45];
  // Two fingers spread apart, then two quick taps.
  await touch(page, [
    [[x - 20, y], [x + 20, y]],
    ...Array.from({length: 12}, (_, i) => [[x - 20 - i * 10, y - i * 4], [x + 20 + i * 10, y + i * 4]]),
    [],
  ]);
  await sleep(300);
  assert.deepEqual(await zoom(page), {scale: 1, scroll: [0, 0]}, 'after a pinch');
  for (let i = 0; i < 2; ++i) await touch(page, [[[x, y]], []], {stepMs: 40});
  await sleep(500);
  assert.deepEqual(await zoom(page), {scale: 1, scroll: [0, 0]}, 'after a double tap');

  // The game still has its fingers.
  const thrown = await page.throwDart();
  assert.ok(thrown);
  assert.deepEqual(page.problems(), []);
  await page.close();
});

test('Lighthouse\'s mobile audit: accessibility, best practices and SEO at 95 or more', async () => {
  const page = await game.browser.newPage();
  try {
    const {lhr} = await lighthouse(game.server.url, {
      output: 'json',
      logLevel: 'error',
      onlyCategories: ['accessibility', 'best-practices', 'seo'],
      onlyAudits: ['first-contentful-paint'],
    }, undefined, page);
    const scores = Object.fromEntries(Object.entries(lhr.categories)
                                          .map(([id, category]) => [id, Math.round(category.score * 100)]));
    const failing = Object.values(lhr.categories).flatMap((category) => category.auditRefs)
        .filter((ref) => ref.weight > 0 && lhr.audits[ref.id].score !== null && lhr.audits[ref.id].score < 1)
        .map((ref) => `${ref.id}: ${lhr.audits[ref.id].title}`);
    const fcp = lhr.audits['first-contentful-paint']?.numericValue;
    console.log(`lighthouse ${lhr.lighthouseVersion}: ${JSON.stringify(scores)}, first contentful ` +
                `paint ${fcp === undefined ? '?' : Math.round(fcp)} ms (simulated mobile)` +
                (failing.length ? `; failing: ${failing.join('; ')}` : ''));
    for (const id of ['accessibility', 'best-practices', 'seo'])
      assert.ok(scores[id] >= 95, `${id} ${scores[id]} (failing: ${failing.join('; ') || 'none'})`);
  } finally {
    await page.close();
  }
});
