// The page's service worker (tools/web/pwa.py writes sw.js from this file, with this build's
// version key and files): it keeps the build's files in a cache named after the version, so that
// after one visit the game starts with no network at all. A new build is a new script (its key
// differs); the browser installs it beside the old one, it caches its own files first, then takes
// over and drops the caches of older builds, so one build's files are never mixed with another's.
const VERSION = @VERSION@;
const FILES = @FILES@;
const PREFIX = 'popfield-';
const CACHE = PREFIX + VERSION;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // Asked again of the server, which answers "not modified" for what the visit just loaded:
    // the files are not sent twice, and a stale copy of another build is never taken.
    await cache.addAll(FILES.map((file) => new Request(file, {cache: 'no-cache'})));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const key of await caches.keys()) {
      if (key.startsWith(PREFIX) && key !== CACHE) await caches.delete(key);
    }
    await self.clients.claim();
  })());
});

// The page itself, whatever options its query carries, is the cached index.html.
const isPage = (url) => url.pathname === new URL('./', self.registration.scope).pathname ||
                        url.pathname.endsWith('/index.html');

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const hit = request.mode === 'navigate' && isPage(url) ?
        await cache.match('index.html') :
        await cache.match(request, {ignoreSearch: true});
    return hit ?? fetch(request);
  })());
});
