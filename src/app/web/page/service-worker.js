// The page's offline copy: the whole site, cached under the build's version
// (tools/web/build.sh fills both in), so that a new build's worker replaces
// the old cache and the page loads and plays with the network off.
'use strict';
const kVersion = '@BR_VERSION@';
const kFiles = @BR_FILES@;
const kCache = 'beatrecall-' + kVersion;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(['./', ...kFiles]))
                      .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) => Promise.all(
      names.filter((n) => n.startsWith('beatrecall-') && n !== kCache).map((n) => caches.delete(n))))
      .then(() => self.clients.claim()));
});

// The cache first (its files are this build's, all of them), the network
// for anything else; the query (?trace) does not name another file.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(kCache)
      .then((cache) => cache.match(request, {ignoreSearch: true}))
      .then((hit) => hit || fetch(request)));
});
