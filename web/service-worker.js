// Keeps the game's files for play without the network. Each copy of the game on
// a server, one a folder, keeps its own files, under a name that holds its folder
// and the build, so that a new build replaces its own old files whole and no
// other copy's. A file is kept only as the build made it: a half-copied
// deployment is not taken for the new build, and the old one plays on.
const BUILD = @BUILD@;
// Each file's address, relative to this script, and its SHA-256 digest in hex.
const FILES = @FILES@;
const OURS = "zorivek " + self.registration.scope + " ";
const CACHE = OURS + BUILD;

function hex(digest) {
  return [...new Uint8Array(digest)].map((byte) => byte.toString(16).padStart(2, "0")).join("");
}

// From the server itself: the browser's own cache may still hold the files of the
// build before.
async function fetchChecked(file, digest) {
  const response = await fetch(new Request(file, {cache: "reload"}));
  if (!response.ok)
    throw new Error(file + ": " + response.status);
  const body = await response.clone().arrayBuffer();
  const found = hex(await crypto.subtle.digest("SHA-256", body));
  if (found !== digest)
    throw new Error(file + " is not this build's: " + found);
  return response;
}

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const fetched = await Promise.all(Object.entries(FILES).map(async ([file, digest]) =>
      [file, await fetchChecked(file, digest)]));
    const cache = await caches.open(CACHE);
    await Promise.all(fetched.map(([file, response]) => cache.put(file, response)));
    await self.skipWaiting();
  })().catch(async (failure) => {
    await caches.delete(CACHE);
    throw failure;
  }));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith(OURS) && name !== CACHE)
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
