// Keeps the game's files for play without the network. The cache's name changes
// with every build of the game, so a new build replaces the old files whole.
const CACHE = "zorivek-@VERSION@";
const FILES = [@FILES@];

self.addEventListener("install", (event) => {
  // From the server itself: the browser's own cache may still hold the files of
  // the build before.
  const fresh = FILES.map((file) => new Request(file, {cache: "reload"}));
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(fresh)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith("zorivek-") && name !== CACHE)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The cached file first, which is the build the page came with; the network only
// for what the cache lacks.
self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET")
    return;
  event.respondWith(caches.open(CACHE).then((cache) =>
    cache.match(event.request, {ignoreSearch: true}).then((hit) => hit || fetch(event.request))));
});
