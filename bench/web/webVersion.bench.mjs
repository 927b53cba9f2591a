// Benchmarks of the web version on loopback, in Debian's chromium against the real server:
// a film of 1 080 frames (the longest the studio makes) with its 90 seconds of recorded voice,
// from opening its page to the first frame drawn, the frames shown late over a whole replay at 12
// a second and the tab's memory meanwhile;
// the list page with 100 films: requests per second (wrk) and bytes sent for its first view.
// Usage: node webVersion.bench.mjs SERVER_BINARY. Bounded: 5 page openings, one replay of
// 90 seconds, one wrk run of 5 seconds with 2 threads. VIDORA_BENCH_PART=film or =list runs one half.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launch } from '../../server/tests/browser/chromium.mjs';
import { logIn, until } from '../../server/tests/browser/filmFlow.mjs';
import { createAccount, exportFilm, makeMedia, startServer } from '../../server/tests/browser/webServer.mjs';
import { browserMemoryMb } from './tabMemory.mjs';

const [binary] = process.argv.slice(2);
const LONG_FILM_FRAMES = 1080;
const LISTED_FILMS = 100;
const OPENINGS = Number(process.env.VIDORA_BENCH_OPENINGS || 5);
const PART = process.env.VIDORA_BENCH_PART || 'all';

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const report = (name, value, unit, goal) => console.log(`${name.padEnd(44)} ${String(value).padStart(10)} ${unit.padEnd(6)} (goal ${goal})`);

const server = await startServer(binary);
const { browser, close } = await launch();
try {
  if (PART !== 'list') await filmBench();
  if (PART !== 'film') await listBench();
} finally {
  await close();
  await server.stop();
}

async function filmBench() {
  const child = { name: 'Bench', password: 'bench kode 1080' };
  child.id = (await createAccount(server.base, child.name, child.password)).ID;
  // A recording as long as the film, as the studio makes it: its sound is decoded in the tab too.
  const media = makeMedia(server.work, LONG_FILM_FRAMES, LONG_FILM_FRAMES / 12);
  const film = await exportFilm(server.base, child, { title: 'Lang film', fps: 12, track: 151, media });

  // An empty tab, for comparison: what a renderer takes before any page of ours.
  const blank = await browser.newPage();
  await blank.goto('about:blank');
  const empty = browserMemoryMb(browser);
  report('empty tab: its data (as the tab memory below)', empty.renderer.data.toFixed(0), 'MB', '-');
  report('  renderer RSS / PSS / private', `${empty.renderer.rss.toFixed(0)}/${empty.renderer.pss.toFixed(0)}/${empty.renderer.own.toFixed(0)}`, 'MB', '-');
  report('  GPU process, its data', empty.gpu.data.toFixed(0), 'MB', '-');
  await blank.close();

  const page = await browser.newPage();
  await logIn(page, server.base, child);
  const firstFrames = [];
  for (let i = 0; i < OPENINGS; i++) {
    await page.goto(`${server.base}/vidora/mine/${film.project}`);
    await until(page, () => window.vidoraFilm && window.vidoraFilm.stats.firstFrameMs !== null, 'the first frame');
    firstFrames.push(await page.evaluate(() => window.vidoraFilm.stats.firstFrameMs));
    // Each opening starts from a page that has settled: one left while its 90 s of sound still
    // load and decode keeps the renderer (and the next page's answer) busy.
    await until(page, () => window.vidoraFilm.loaded.voice && window.vidoraFilm.loaded.track, 'the sounds');
    if (process.env.VIDORA_BENCH_DETAIL) console.log(JSON.stringify(await page.evaluate(() => {
      const nav = performance.getEntriesByType('navigation')[0];
      const res = performance.getEntriesByType('resource').map((r) => [r.name.replace(location.origin, ''), Math.round(r.startTime), Math.round(r.responseEnd)]);
      return { first: Math.round(window.vidoraFilm.stats.firstFrameMs), response: Math.round(nav.responseEnd),
        dcl: Math.round(nav.domContentLoadedEventEnd), bytes: nav.encodedBodySize, res: res.slice(0, 14) };
    })));
  }
  report('film page opened to first frame drawn (median)', median(firstFrames).toFixed(0), 'ms', '<= 300');
  report('  slowest of the openings', Math.max(...firstFrames).toFixed(0), 'ms', '-');

  await until(page, () => window.vidoraFilm.loaded.voice && window.vidoraFilm.loaded.track, 'the sounds');
  // The openings before leave their pages behind in the tab's renderer until its next garbage
  // collection (each with its decoded sounds): one is made now, so that what is measured is the
  // page a child opens once and plays. Nothing is collected by force during the replay.
  const cdp = await page.target().createCDPSession();
  await cdp.send('HeapProfiler.collectGarbage');
  await cdp.detach();
  const loaded = browserMemoryMb(browser);
  await page.click('#play');
  let heapMb = 0;
  const peak = { rss: 0, pss: 0, own: 0, gpu: 0, tab: 0 };
  const started = Date.now();
  while (await page.evaluate(() => window.vidoraFilm.playing) && Date.now() - started < 120000) {
    heapMb = Math.max(heapMb, (await page.metrics()).JSHeapUsedSize / 1048576);
    const { renderer, gpu } = browserMemoryMb(browser);
    const gpuGrowth = Math.max(0, gpu.data - empty.gpu.data);
    peak.rss = Math.max(peak.rss, renderer.rss);
    peak.pss = Math.max(peak.pss, renderer.pss);
    peak.own = Math.max(peak.own, renderer.own);
    peak.gpu = Math.max(peak.gpu, gpuGrowth);
    peak.tab = Math.max(peak.tab, renderer.data + gpuGrowth);
    await new Promise((resolve) => setTimeout(resolve, 1000));
  }
  const stats = await page.evaluate(() => window.vidoraFilm.stats);
  report(`entries shown late over the replay (${LONG_FILM_FRAMES})`, stats.late, 'frames', '0');
  report('entries shown in time', stats.shown, 'frames', String(LONG_FILM_FRAMES));
  if (stats.bitmapsPeak !== undefined) report('decoded pictures held at once (peak)', stats.bitmapsPeak, '', '-');
  report('tab memory during the replay (peak, see above)', peak.tab.toFixed(0), 'MB', '<= 150');
  report('  before the replay (page and sounds loaded)', (loaded.renderer.data + Math.max(0, loaded.gpu.data - empty.gpu.data)).toFixed(0), 'MB', '-');
  report('  GPU process beyond the empty tab', peak.gpu.toFixed(0), 'MB', '-');
  report('  renderer RSS', peak.rss.toFixed(0), 'MB', '-');
  report('  renderer PSS', peak.pss.toFixed(0), 'MB', '-');
  report('  renderer private', peak.own.toFixed(0), 'MB', '-');
  report('  JS heap (page.metrics)', heapMb.toFixed(1), 'MB', '-');
  await page.close();
}

async function listBench() {
  const teacher = { name: 'Liste', password: 'liste kode 100' };
  teacher.id = (await createAccount(server.base, teacher.name, teacher.password)).ID;
  const small = makeMedia(join(server.work, 'small'), 1);
  for (let i = 0; i < LISTED_FILMS; i++)
    await exportFilm(server.base, teacher, { title: `Film ${i + 1}`, fps: 6, track: 0, media: small });
  const listPage = await (await browser.createBrowserContext()).newPage();
  await logIn(listPage, server.base, teacher);
  const net = await listPage.target().createCDPSession();
  await net.send('Network.enable');
  await net.send('Network.setCacheDisabled', { cacheDisabled: true });
  let bytes = 0;
  net.on('Network.loadingFinished', (event) => { bytes += event.encodedDataLength; });
  await listPage.goto(`${server.base}/vidora/mine`, { waitUntil: 'networkidle0' });
  const listed = await listPage.$$eval('.film', (items) => items.length);
  report(`list page first view (${listed} films, all pictures)`, (bytes / 1024).toFixed(0), 'KiB', '-');
  const session = (await listPage.cookies()).find((c) => c.name === 'vidora_session').value;
  // The cookie goes to wrk in a script file, not on its command line.
  const script = join(server.work, 'session.lua');
  writeFileSync(script, `wrk.headers["Cookie"] = "vidora_session=${session}"\n`);
  // Not execFileSync: this process must go on reading the server's log meanwhile, or the server
  // waits on its full log pipe and wrk measures that.
  const { stdout: out } = await promisify(execFile)('wrk', ['-t2', '-c32', '-d5s', '-s', script, `${server.base}/vidora/mine`]);
  const rate = Number(out.match(/Requests\/sec:\s+([\d.]+)/)[1]);
  const errors = out.match(/Non-2xx or 3xx responses: (\d+)/)?.[1] ?? '0';
  report('list page of 100 films, requests per second', rate.toFixed(0), 'req/s', '>= 10000');
  report('  answers other than 2xx/3xx', errors, '', '0');
}
