// The studio's service worker: keeps the studio's own files and the studio pages it served, so a
// device that opened the studio before opens it again without a network (the frames then wait
// in the browser as they do offline). The network comes first; the kept copy only when it fails.
// Nothing is fetched from other servers, and no request but a page's own GET is touched.
const CACHE = 'vidora-studio-3';
const FILES = ['studio.js', 'studio-queue.js', 'studio-film.js', 'studio-camera.js', 'studio-voice.js', 'studio-recorder.js', 'api.js', 'sound.js', 'player.js', 'editor.js', 'strip.js', 'mp4.js',
  'vidora.css', 'studio.css', 'logo.svg', 'icon.svg'].map((name) => `/vidora/static/${name}`);

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name !== CACHE).map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

function kept(url) {
  return url.origin === self.location.origin && url.search === '' &&
    (FILES.includes(url.pathname) || /^\/vidora\/studio\/\d+$/.test(url.pathname));
}

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || !kept(url)) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    try {
      const response = await fetch(event.request);
      if (response.ok) await cache.put(event.request, response.clone());
      return response;
    } catch (error) {
      const copy = await cache.match(event.request);
      if (copy) return copy;
      throw error;
    }
  })());
});
