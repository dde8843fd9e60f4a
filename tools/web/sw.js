// The page's service worker (tools/web/pwa.py writes sw.js from this file, with this build's
// version key and files): it keeps the build's files in a cache named after the version, so that
// after one visit the game starts with no network at all. A new build is a new script (its key
// differs); the browser installs it beside the old one and it caches its own files, then waits:
// it takes over only when no page of the old build is left (the next launch), and drops the
// older builds' caches then. A page runs one build from its first file to its last, never a
// mix (a worker that took over at once would answer a running page's later requests from the
// new build, and delete the cache the page was started from); the page says that an update is
// ready while the new one waits.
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
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const key of await caches.keys()) {
      if (key.startsWith(PREFIX) && key !== CACHE) await caches.delete(key);
    }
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
