// The page's service worker: it keeps every file of the page in a cache of
// this build's own, so that the page loads and runs with no network after
// the first visit. The build puts PAGE_VERSION and PAGE_FILES (the page's
// files, relative to this script) and PAGE_SHA256 (each one's SHA-256, in
// hex) before this text.
//
// Cache first: a file of the page comes from the cache, anything else from
// the network. A new build is a new worker with a new cache; it takes over
// once no tab runs the old one (an old tab keeps the files it started
// with, so that its script and its WebAssembly always match), and then
// deletes the old cache.
const CACHE = `mode13-${PAGE_VERSION}`;

// A hex SHA-256 as a fetch's integrity ("sha256-" and its base64).
const integrity = (hex) =>
  `sha256-${btoa(String.fromCharCode(...hex.match(/../g).map((byte) => parseInt(byte, 16))))}`;

// The cache holds this build's files or none. A new build landing on the
// server while the files are fetched (some old, some new) would otherwise
// make a cache of both, whose script and WebAssembly do not match, for as
// long as a tab of this version is open: each file must have this build's
// bytes, checked as it arrives, or the install fails, nothing is kept,
// and the browser tries again on a later visit.
self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    try {
      // As the server has them now: the browser's HTTP cache may hold an
      // older build's files, and serves one only once the server says it
      // is still the same (so the files the page has just loaded are not
      // sent again by a server that can say so). addAll keeps all or none.
      await cache.addAll(PAGE_FILES.map((file, i) =>
        new Request(file, { cache: 'no-cache', integrity: integrity(PAGE_SHA256[i]) })));
    } catch (error) {
      await caches.delete(CACHE);
      throw error;
    }
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('mode13-') && name !== CACHE) await caches.delete(name);
    }
    // The page that installed this worker is served by it from now on.
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    // The page's address may carry a query (?effect=NAME...): it is still
    // index.html.
    const kept = await cache.match(request, { ignoreSearch: request.mode === 'navigate' });
    return kept ?? fetch(request);
  })());
});
