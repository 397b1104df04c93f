"use strict";
// The page's service worker: it keeps the site for use offline, and it gives every answer of
// the site the two headers of cross-origin isolation, so that the threaded module runs on any
// static host, also one that does not send them. Answers come from the network while there is
// one (a new build is seen at once) and from the copy kept otherwise.
const CACHE = "sponge-site";
const SITE = ["./", "index.html", "sponge.js", "sponge-simd.js", "sponge-simd.wasm", "sponge-threads.js",
              "sponge-threads.wasm", "sponge-threads.worker.js", "manifest.webmanifest", "sponge-48.png",
              "sponge-128.png", "sponge-256.png", "tour.flight"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(SITE)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => event.waitUntil(self.clients.claim()));

function isolated(response) {
  const headers = new Headers(response.headers);
  headers.set("Cross-Origin-Opener-Policy", "same-origin");
  headers.set("Cross-Origin-Embedder-Policy", "require-corp");
  return new Response(response.body, { status: response.status, statusText: response.statusText, headers });
}

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    let response;
    try {
      response = await fetch(request);
      // The site's own files are kept as they come; the page with its settings as "./".
      const path = new URL(request.url).pathname.replace(/^.*\//, "");
      if (response.ok && (SITE.includes(path) || request.mode === "navigate")) {
        await cache.put(request.mode === "navigate" ? "./" : request, response.clone());
      }
    } catch (error) {
      response = await cache.match(request.mode === "navigate" ? "./" : request, { ignoreSearch: true });
      if (!response) throw error;
    }
    return isolated(response);
  })());
});
