// Benchmarks of the studio page on loopback, in Debian's chromium against the real server, with
// a fake camera of a camera's own size and detail (ffmpeg's test picture at 1280 x 720): the
// time from a tap to its frame in the strip (kept in the browser's storage first), the work the
// tap's handler does on the UI thread, and the time from a tap to its frame stored on the server.
// Then the same at 2 taps a second over a link throttled to 1 Mbit/s each way (CDP network
// conditions, 20 ms): the most frames waiting at once and how long the last one took to arrive.
// Last, a whole film of 1 080 frames taken as fast as the page takes them, in a tab of its own:
// the tab's memory (as the web version's benchmark measures it: its peak over the film, at the end
// and after a garbage collection) and tap to strip early and late in the film.
// Usage: node studio.bench.mjs SERVER_BINARY. Bounded: VIDORA_BENCH_TAPS taps (60), 4 a second,
// then as many at 2 a second, then 1 080 (VIDORA_BENCH_PART=short leaves those out).
import { launch } from '../../server/tests/browser/chromium.mjs';
import { logIn } from '../../server/tests/browser/filmFlow.mjs';
import { startServer } from '../../server/tests/browser/webServer.mjs';
import { browserMemoryMb } from './tabMemory.mjs';
import { allSaved, cameraArgs, cameraOn, cameraVideo, newFilm, startAccount, studioPage, tap }
  from '../../server/tests/browser/studioFlow.mjs';

const [binary] = process.argv.slice(2);
const TAPS = Number(process.env.VIDORA_BENCH_TAPS || 60);
const LONG_FILM_FRAMES = 1080;
const PART = process.env.VIDORA_BENCH_PART || 'all';

const percentile = (values, share) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1,
  Math.floor(values.length * share))];
const report = (name, value, unit, goal) =>
  console.log(`${name.padEnd(44)} ${value.toFixed(1).padStart(10)} ${unit.padEnd(6)} (goal ${goal})`);

const server = await startServer(binary);
const video = cameraVideo(server.work, 'testsrc2=size=1280x720:rate=10:duration=3');
const { browser, close } = await launch({ extraArgs: cameraArgs(video) });
try {
  const blank = await browser.newPage();
  await blank.goto('about:blank');
  const empty = browserMemoryMb(browser);
  await blank.close();
  const user = await startAccount(server, 'Bench');
  const page = await studioPage(browser, []);
  await logIn(page, server.base, user);
  await newFilm(page, 'Benchmark');
  await cameraOn(page);
  await tap(page, TAPS, 250);
  await allSaved(page);
  const captures = await page.evaluate(() => window.vidoraStudio.captures);
  const sizes = await page.evaluate(async (id) => {
    const state = (await (await fetch(`/vidora/api/films/${id}`)).json()).film;
    const first = await (await fetch(`/vidora/image/${state.runs[0][0]}`)).blob();
    return { frames: state.runs.length, bytes: first.size };
  }, Number(page.url().split('/').pop()));
  console.log(`studio: ${captures.length} taps, ${sizes.frames} frames stored, first frame ${Math.round(sizes.bytes / 1024)} KB`);
  report('tap -> frame in the strip, p50', percentile(captures.map((c) => c.stripMs), 0.5), 'ms', '-');
  report('tap -> frame in the strip, p95', percentile(captures.map((c) => c.stripMs), 0.95), 'ms', '<= 100');
  report('UI thread per tap (draw, thumbnail), p95', percentile(captures.map((c) => c.handlerMs), 0.95), 'ms', '-');
  report('tap -> frame on the server, p50', percentile(captures.map((c) => c.serverMs), 0.5), 'ms', '-');
  report('tap -> frame on the server, p95', percentile(captures.map((c) => c.serverMs), 0.95), 'ms', '-');

  const megabit = 1e6 / 8;
  await page.emulateNetworkConditions({ download: megabit, upload: megabit, latency: 20 });
  const before = captures.length;
  let mostWaiting = 0;
  const watch = setInterval(async () => {
    mostWaiting = Math.max(mostWaiting, await page.evaluate(() => window.vidoraStudio.waiting).catch(() => 0));
  }, 100);
  const started = Date.now();
  await tap(page, TAPS, 500);
  const tapping = Date.now() - started;
  await allSaved(page);
  clearInterval(watch);
  const throttled = (await page.evaluate(() => window.vidoraStudio.captures)).slice(before);
  console.log(`1 Mbit/s: ${throttled.length} taps at 2 a second over ${(tapping / 1000).toFixed(0)} s`);
  report('1 Mbit/s: most frames waiting at once', mostWaiting, 'frames', 'stays small');
  report('1 Mbit/s: tap -> frame on the server, p95', percentile(throttled.map((c) => c.serverMs), 0.95), 'ms', '-');
  report('1 Mbit/s: the last tap -> its frame on the server', throttled.at(-1).serverMs, 'ms', '-');

  if (PART !== 'short') {
    // A tab of its own, as a child opens a film: what the tab holds is the long film's alone.
    // Puppeteer turns on the DevTools protocol's network domain for every page, and with it the
    // inspector keeps a copy of each request's body in the tab (some 25 MB over 1 080 uploads of
    // 31 KB): off here, so the figure is the page's own.
    await page.close();
    await new Promise((resolve) => setTimeout(resolve, 1000)); // its renderer ends
    const long = await studioPage(browser, []);
    await long._client().send('Network.disable');
    await long.goto(`${server.base}/vidora/mine`);
    await newFilm(long, 'Lang film');
    await cameraOn(long);
    let peak = 0;
    const tabMb = () => {
      const { renderer, gpu } = browserMemoryMb(browser);
      return renderer.data + Math.max(0, gpu.data - empty.gpu.data);
    };
    const start = tabMb();
    for (let taken = 0; taken < LONG_FILM_FRAMES; taken += 90) {
      await tap(long, Math.min(90, LONG_FILM_FRAMES - taken), 10);
      peak = Math.max(peak, tabMb());
    }
    await allSaved(long);
    const end = tabMb();
    // What the tab keeps once its garbage is collected.
    await (await long.target().createCDPSession()).send('HeapProfiler.collectGarbage');
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const kept = tabMb();
    const captures = await long.evaluate(() => window.vidoraStudio.captures);
    const count = await long.$eval('#count', (line) => line.textContent);
    console.log(`long film: ${captures.length} taps, the page counts "${count}"`);
    report('1 080 frames: tab memory at the first frame', start, 'MB', '-');
    report('1 080 frames: tab memory (peak)', peak, 'MB', '<= 200');
    report('1 080 frames: tab memory at the end', end, 'MB', '-');
    report('1 080 frames: the same after a garbage collection', kept, 'MB', '-');
    report('1 080 frames: tap -> strip p95, first 100', percentile(captures.slice(0, 100).map((c) => c.stripMs), 0.95), 'ms', '-');
    report('1 080 frames: tap -> strip p95, last 100', percentile(captures.slice(-100).map((c) => c.stripMs), 0.95), 'ms', 'as the first');
    report('1 080 frames: UI thread per tap p95, last 100', percentile(captures.slice(-100).map((c) => c.handlerMs), 0.95), 'ms', '-');
  }
} finally {
  await close();
  await server.stop();
}
