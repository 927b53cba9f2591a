// The web version in a real browser against the real server: log in, find the exported film,
// play it with its sound, edit it, reload, take it home as MP4, log out.
// Usage: node webVersion.test.mjs SERVER_BINARY [SCREENSHOT_DIR]
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { checkAccessibility } from './accessibility.mjs';
import { launch } from './chromium.mjs';
import { deleteFrame, filmFlow, logIn, until } from './filmFlow.mjs';
import { createAccount, exportFilm, makeMedia, startServer } from './webServer.mjs';

const [binary, shots] = process.argv.slice(2);
const FRAMES = 8;
const FPS = 6;

async function shot(page, name) {
  if (!shots) return;
  mkdirSync(shots, { recursive: true });
  await page.screenshot({ path: join(shots, `web-${name}.png`), fullPage: true });
}

test('a film is found, played, edited, kept, downloaded and left', { timeout: 240000 }, async () => {
  const server = await startServer(binary);
  const { browser, close } = await launch();
  try {
    const user = { name: 'Signe', password: 'min hemmelige kode' };
    user.id = (await createAccount(server.base, user.name, user.password)).ID;
    const page = await browser.newPage();
    const outside = [];
    // The browser's own pictures (its video controls) come as data: addresses, from nowhere.
    page.on('request', (request) => {
      const url = request.url();
      if (!url.startsWith(server.base) && !url.startsWith('data:')) outside.push(url);
    });
    const problems = [];
    page.on('pageerror', (error) => problems.push(error.message));
    page.on('console', (message) => { if (message.type() === 'error') problems.push(message.text()); });
    page.on('response', (response) => { if (response.status() >= 400) problems.push(`${response.status()} ${response.url()}`); });
    // How the pages and files came: pages around kept bodies joined in gzip, the files in Brotli
    // when the browser takes it, and the browser decodes each.
    const encodings = new Map();
    page.on('response', (response) => {
      const path = new URL(response.url()).pathname;
      if (response.status() !== 200 || !(path === '/vidora/mine' || path === '/vidora/film' || path.startsWith('/vidora/static/'))) return;
      const brotli = /\bbr\b/.test(response.request().headers()['accept-encoding'] ?? '');
      encodings.set(path, { got: response.headers()['content-encoding'] ?? '', brotli, vary: response.headers().vary });
    });

    // The film page of the more-films button: open to all, the tutorial films by category.
    await page.goto(`${server.base}/vidora/film`);
    const tutorials = await page.$$eval('.category', (groups) => groups.map((group) => ({
      heading: group.querySelector('h2').textContent,
      films: Array.from(group.querySelectorAll('.tutorial'), (item) => ({
        title: item.querySelector('.film-title').textContent,
        label: item.querySelector('video').getAttribute('aria-label'),
        guide: item.querySelector('.guide')?.getAttribute('href') ?? null,
      })),
    })));
    assert.deepEqual(tutorials.map((g) => g.heading), ['Godt i gang', 'Tips & Tricks', 'Film-lege']);
    assert.deepEqual(tutorials.map((g) => g.films.length), [2, 2, 2]);
    assert.ok(tutorials.flatMap((g) => g.films).every((f) => f.title && f.label === f.title), 'every film named');
    assert.deepEqual(tutorials[2].films.map((f) => f.guide),
      ['/_filmbrowser/guides/pixilation.html', '/_filmbrowser/guides/stafet.html']);
    await page.$eval('.tutorial video', (video) => { video.preload = 'metadata'; video.load(); });
    await until(page, () => document.querySelector('.tutorial video').readyState >= 1, 'a tutorial film to load');
    await shot(page, 'films');
    await checkAccessibility(page, 'the films about making films');
    await Promise.all([page.waitForNavigation(), page.click('.tutorial .guide')]);
    assert.match(await page.title(), /Pixilation/);
    await checkAccessibility(page, 'a tutorial guide');
    // The guide sits in the web version's frame, with the way back to the films it came from.
    assert.ok(await page.$('header.bar a.logo[href="/vidora"]'), 'the header');
    await Promise.all([page.waitForNavigation(), page.click('main a.back')]);
    assert.match(page.url(), /\/vidora\/film$/);

    await page.goto(`${server.base}/vidora`);
    await shot(page, 'login');
    await checkAccessibility(page, 'the login page');
    await logIn(page, server.base, user);
    assert.match(await page.$eval('main', (m) => m.textContent), /Du har ingen film her endnu/);
    await shot(page, 'empty');
    await checkAccessibility(page, '"Mine film" without films');

    const media = makeMedia(server.work, FRAMES);
    const film = await exportFilm(server.base, user, { title: 'Rumrejsen', fps: FPS, track: 151, media });
    await page.reload();
    await filmFlow(page, { base: server.base, work: server.work, shot: (name) => shot(page, name),
      check: (state) => checkAccessibility(page, state),
      film: { ...film, title: 'Rumrejsen', frames: FRAMES, fps: FPS } });
    for (const path of ['/vidora/film', '/vidora/mine', '/vidora/static/vidora.css', '/vidora/static/film.js']) {
      const sent = encodings.get(path);
      assert.ok(sent, `${path} was fetched`);
      const file = path.startsWith('/vidora/static/');
      assert.equal(sent.got, file && sent.brotli ? 'br' : 'gzip', path);
      assert.equal(sent.vary, 'Accept-Encoding', path);
    }
    assert.deepEqual(outside, [], 'no request leaves the server');
    assert.deepEqual(problems, [], 'no script error and no refused resource');
    assert.ok(!server.log().includes(user.password), 'the password is never logged');
  } finally {
    await close();
    await server.stop();
  }
});

test('a long film\'s strip holds the frames in view and shows every frame as it scrolls', { timeout: 240000 }, async () => {
  const FRAMES_LONG = 240;
  const server = await startServer(binary);
  const { browser, close } = await launch();
  try {
    const user = { name: 'Lang', password: 'en lang films kode' };
    user.id = (await createAccount(server.base, user.name, user.password)).ID;
    const film = await exportFilm(server.base, user, { title: 'Den lange', fps: 12, track: 0, media: makeMedia(server.work, FRAMES_LONG) });
    const page = await browser.newPage();
    // A tablet's width: the film is shown narrower than its frames are.
    await page.setViewport({ width: 800, height: 900 });
    const problems = [];
    const warnings = [];
    page.on('pageerror', (error) => problems.push(error.message));
    page.on('console', (message) => { if (message.type() === 'warning') warnings.push(message.text()); });
    await logIn(page, server.base, user);
    await page.goto(`${server.base}/vidora/mine/${film.project}`);
    await until(page, () => window.vidoraFilm && window.vidoraFilm.stats.firstFrameMs !== null, 'the first frame');
    // The page asks for the first picture itself, and the player takes that answer: one request.
    const firstAsked = await page.evaluate((first) => ({
      preload: document.querySelector('link[rel=preload]')?.getAttribute('href'),
      requests: performance.getEntriesByType('resource').filter((r) => new URL(r.name).pathname === `/vidora/image/${first}`).length,
    }), film.images[0]);
    assert.deepEqual(firstAsked, { preload: `/vidora/image/${film.images[0]}`, requests: 1 });
    // Pictures are decoded at the size the canvas is shown with, not the frames' 1024 x 576.
    const screen = await page.evaluate(() => {
      const canvas = document.getElementById('canvas');
      return { width: canvas.width, height: canvas.height, shown: Math.round(canvas.clientWidth * devicePixelRatio),
        decoded: window.vidoraFilm.stats.decodedWidth };
    });
    assert.ok(screen.width < 1024, `the canvas has the pixels it is shown with (${JSON.stringify(screen)})`);
    assert.equal(screen.width, screen.shown);
    assert.equal(screen.height, Math.round((screen.width * 576) / 1024));
    assert.equal(screen.decoded, screen.width);
    const strip = () => page.$eval('#strip', (s) => ({
      items: Array.from(s.querySelectorAll('.frame'), (item) => Number(item.dataset.image)),
      width: s.scrollWidth,
    }));
    const start = await strip();
    assert.ok(start.items.length < 60, `only the frames in view are made (${start.items.length})`);
    assert.deepEqual(start.items, film.images.slice(0, start.items.length));
    assert.ok(start.width >= (FRAMES_LONG - 1) * 178, `the strip is as long as the film (${start.width})`);

    await page.$eval('#strip', (s) => { s.scrollLeft = s.scrollWidth; });
    await until(page, (last) => document.querySelector('#strip .frame:last-child')?.dataset.image === String(last),
      'the last frame in the strip', film.images.at(-1));
    const end = await strip();
    assert.ok(end.items.length < 60, `only the frames in view are made (${end.items.length})`);
    assert.deepEqual(end.items, film.images.slice(-end.items.length), 'the frames at the end, in order');

    await deleteFrame(page, '#strip .frame:last-child');
    await until(page, (last) => document.querySelector('#strip .frame:last-child')?.dataset.image === String(last),
      'the frame before the deleted one last', film.images.at(-2));

    // Playing holds the pictures of two seconds ahead at most (24 at 12 a second) and the one
    // shown, never the film's 239; the ones passed are let go, also over a jump to the end and back.
    const HELD_AT_MOST = 2 * 12 + 1;
    await page.click('#play');
    await until(page, () => window.vidoraFilm.position >= 60, 'five seconds of the film');
    await page.click('#play');
    const progress = await page.$('#progress');
    for (const to of [230, 3]) {
      await progress.evaluate((input, value) => {
        input.value = String(value);
        input.dispatchEvent(new Event('input'));
      }, to);
      await until(page, (value) => window.vidoraFilm.position === value && window.vidoraFilm.stats.bitmaps > 0, 'the jump', to);
    }
    const held = await page.evaluate(() => window.vidoraFilm.stats);
    assert.ok(held.shown >= 40, `the film played (${held.shown} shown)`);
    assert.ok(held.heldPeak <= HELD_AT_MOST, `pictures asked for at once: ${held.heldPeak}`);
    assert.ok(held.bitmapsPeak <= HELD_AT_MOST, `decoded pictures held at once: ${held.bitmapsPeak}`);
    assert.ok(held.bitmaps <= HELD_AT_MOST, `decoded pictures held after the jumps: ${held.bitmaps}`);
    assert.deepEqual(problems, []);
    assert.deepEqual(warnings.filter((text) => /preload/i.test(text)), [], 'the preloaded picture is used');
  } finally {
    await close();
    await server.stop();
  }
});

test('a refused name says how a pupil\'s is written, and logging out everywhere ends every browser', { timeout: 120000 }, async () => {
  const server = await startServer(binary);
  const { browser, close } = await launch();
  try {
    const user = { name: 'Lars', password: 'lars egen kode' };
    await createAccount(server.base, user.name, user.password);
    const laptop = await browser.newPage();
    await laptop.goto(`${server.base}/vidora/login`);
    await laptop.type('#name', 'lars 3b7');
    await laptop.type('#password', user.password);
    await Promise.all([laptop.waitForNavigation(), laptop.click('main button[type=submit]')]);
    const help = await laptop.$eval('#pupil-name-help', (element) => element.textContent);
    assert.match(help, /fornavn, et mellemrum og klassens mærke/);
    assert.equal(await laptop.$eval('#name', (input) => input.value), 'lars 3b7', 'what was typed stays');
    await shot(laptop, 'login-refused');

    await logIn(laptop, server.base, user);
    const other = await browser.createBrowserContext();
    const phone = await other.newPage();
    await logIn(phone, server.base, user);
    await Promise.all([laptop.waitForNavigation(), laptop.click('#logout-everywhere')]);
    assert.match(laptop.url(), /\/vidora\/login\?ud=alle$/);
    assert.match(await laptop.$eval('main', (main) => main.textContent), /Du er logget ud på alle enheder/);
    await shot(laptop, 'logged-out-everywhere');
    await phone.goto(`${server.base}/vidora/mine`);
    assert.match(phone.url(), /\/vidora\/login$/, 'the other browser is logged out too');
    await laptop.goto(`${server.base}/vidora/mine`);
    assert.match(laptop.url(), /\/vidora\/login$/);
  } finally {
    await close();
    await server.stop();
  }
});
