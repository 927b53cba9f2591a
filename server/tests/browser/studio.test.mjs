// The studio in a real browser with Chromium's fake camera (a video made here whose frames differ
// in colour): a new film from "Mine film", frames taken by taps on a tablet, kept in the browser
// and sent to the server in order through a lost network, a reload, a full browser storage; and
// the camera refused or missing.
// Usage: node studio.test.mjs SERVER_BINARY [SCREENSHOT_DIR]
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { launch } from './chromium.mjs';
import { logIn, until } from './filmFlow.mjs';
import { createAccount, startServer } from './webServer.mjs';

const [binary, shots] = process.argv.slice(2);
const TABLET = { width: 1180, height: 820, hasTouch: true };

async function shot(page, name) {
  if (!shots) return;
  mkdirSync(shots, { recursive: true });
  await page.screenshot({ path: join(shots, `studio-${name}.png`) });
}

// 60 frames at 10 a second, each of its own colour, small: the browser scales it up.
function cameraVideo(work) {
  const file = join(work, 'camera.y4m');
  execFileSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i',
    "nullsrc=s=320x180:r=10:d=6,format=rgb24,geq=r='mod(N*37,200)+30':g='mod(N*91,200)+30':b='mod(N*53+100,200)+30'",
    '-pix_fmt', 'yuv420p', '-f', 'yuv4mpegpipe', file]);
  return file;
}

function cameraArgs(video) {
  return ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream', `--use-file-for-fake-video-capture=${video}`];
}

async function startAccount(server, name) {
  const user = { name, password: `${name}s kode til filmen` };
  user.id = (await createAccount(server.base, user.name, user.password)).ID;
  return user;
}

async function studioPage(browser, problems) {
  const page = await browser.newPage();
  await page.setViewport(TABLET);
  await page.evaluateOnNewDocument(() => { window.vidoraStudioProbe = true; });
  page.on('pageerror', (error) => problems.push(error.message));
  return page;
}

// From the list of films through "Lav ny film" to the studio of the new film; gives its id.
async function newFilm(page, title) {
  await Promise.all([page.waitForNavigation(), page.click('#new-film')]);
  await page.type('#new-title', title);
  await Promise.all([page.waitForNavigation(), page.click('form[action="/vidora/ny"] button')]);
  const found = page.url().match(/\/vidora\/studio\/(\d+)$/);
  assert.ok(found, `the studio opens: ${page.url()}`);
  await page.evaluate(() => window.vidoraStudio.ready);
  return Number(found[1]);
}

async function cameraOn(page) {
  await until(page, () => window.vidoraStudio.camera === 'on' && document.getElementById('camera').readyState >= 2,
    'the live picture');
}

// Taps the live picture `count` times, a little apart so the camera shows another frame each time.
async function tap(page, count) {
  const box = await (await page.$('#live')).boundingBox();
  for (let i = 0; i < count; i++) {
    const before = await page.evaluate(() => window.vidoraStudio.taken);
    await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
    await until(page, (n) => window.vidoraStudio.taken > n || window.vidoraStudio.stopped, 'the frame kept', before);
    if (await page.evaluate(() => window.vidoraStudio.stopped)) return;
    await new Promise((resolve) => setTimeout(resolve, 130));
  }
}

// Waits for the line about the uploads to begin with `start`.
async function uploads(page, start) {
  try {
    await until(page, (line) => document.getElementById('upload-status').textContent.startsWith(line), `"${start}"`, start);
  } catch (error) {
    throw new Error(`${error.message}; the line says "${await page.$eval('#upload-status', (p) => p.textContent)}"`);
  }
}

const allSaved = (page) => uploads(page, 'alle billeder er gemt');

// The film's frames as the server keeps them: its timeline, and each frame's size and middle colour.
async function serverFrames(page, film) {
  return page.evaluate(async (id) => {
    const state = (await (await fetch(`/vidora/api/films/${id}`)).json()).film;
    const frames = [];
    for (const [image, entries] of state.runs) {
      const bitmap = await createImageBitmap(await (await fetch(`/vidora/image/${image}`)).blob());
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const context = canvas.getContext('2d');
      context.drawImage(bitmap, 0, 0);
      const pixels = context.getImageData((bitmap.width - 32) / 2, (bitmap.height - 32) / 2, 32, 32).data;
      const sum = [0, 0, 0];
      for (let i = 0; i < pixels.length; i += 4) for (let c = 0; c < 3; c++) sum[c] += pixels[i + c];
      frames.push({ image, entries, width: bitmap.width, height: bitmap.height, colour: sum.map((v) => Math.round(v / 1024)) });
    }
    return frames;
  }, film);
}

// Every captured frame on the server once, in the order of the taps, as the camera showed it.
async function assertFramesInOrder(page, film, count) {
  const frames = await serverFrames(page, film);
  const captures = await page.evaluate(() => window.vidoraStudio.captures);
  assert.equal(frames.length, count, 'as many frames as taps');
  assert.equal(new Set(frames.map((f) => f.image)).size, count, 'no frame twice');
  assert.deepEqual(frames.map((f) => f.image), [...frames.map((f) => f.image)].sort((a, b) => a - b), 'stored in order');
  for (const frame of frames) {
    assert.equal(frame.width, 1024);
    assert.equal(frame.height, 576);
    assert.equal(frame.entries, 1, 'one frame at 12 a second');
  }
  assert.equal(captures.length, count);
  frames.forEach((frame, i) => {
    const off = Math.max(...frame.colour.map((value, c) => Math.abs(value - captures[i].colour[c])));
    assert.ok(off <= 12, `frame ${i + 1} is the picture of tap ${i + 1}: ${frame.colour} vs ${captures[i].colour}`);
  });
  const colours = new Set(captures.map((c) => c.colour.map((v) => Math.round(v / 16)).join()));
  assert.ok(colours.size >= count / 3, `the camera showed different frames: ${colours.size} colours`);
}

test('a new film: taps, a lost network and a reload, every frame on the server once and in order', { timeout: 240000 }, async () => {
  const server = await startServer(binary);
  const { browser, close } = await launch({ extraArgs: cameraArgs(cameraVideo(server.work)) });
  const problems = [];
  try {
    const user = await startAccount(server, 'Mads');
    const page = await studioPage(browser, problems);
    await logIn(page, server.base, user);
    await shot(page, 'empty-list');
    const film = await newFilm(page, 'Dinosaurens dag');
    await cameraOn(page);
    assert.equal(await page.$eval('#studio-heading', (h) => h.textContent), 'Dinosaurens dag');

    await tap(page, 10);
    await allSaved(page);
    await shot(page, 'live');
    await assertFramesInOrder(page, film, 10);
    assert.equal(await page.$eval('#onion', (img) => !img.hidden && img.src.startsWith('blob:')), true,
      'the last frame lies over the live picture');
    await page.click('#onion-toggle');
    assert.equal(await page.$eval('#onion', (img) => img.hidden), true, 'the onion skin goes off');
    await page.click('#onion-toggle');
    assert.equal(await page.$eval('#onion', (img) => img.hidden), false, 'and on again');

    // The network gone for 20 taps: they wait in the browser, and all arrive when it is back.
    await page.setOfflineMode(true);
    await tap(page, 20);
    await uploads(page, '20 billeder venter');
    assert.equal(await page.$$eval('#waiting-strip .frame', (items) => items.length), 20);
    await shot(page, 'offline');
    await page.setOfflineMode(false);
    await allSaved(page);
    await assertFramesInOrder(page, film, 30);
    assert.equal(await page.$$eval('#waiting-strip .frame', (items) => items.length), 0);

    // Frames still waiting when the page is reloaded are sent by the page that opens next.
    const cdp = await page.target().createCDPSession();
    await cdp.send('Network.enable');
    await cdp.send('Network.setBlockedURLs', { urls: ['*/frames/*'] });
    await tap(page, 5);
    const captured = await page.evaluate(() => window.vidoraStudio.captures);
    await page.reload();
    await page.evaluate(() => window.vidoraStudio.ready);
    await uploads(page, '5 billeder venter');
    assert.equal(await page.$$eval('#waiting-strip .frame', (items) => items.length), 5);
    await cdp.send('Network.setBlockedURLs', { urls: [] });
    await allSaved(page);
    const frames = await serverFrames(page, film);
    assert.equal(frames.length, 35);
    assert.equal(new Set(frames.map((f) => f.image)).size, 35, 'no frame twice');

    assert.equal(captured.length, 35);

    // The web version's strip under the live picture: delete, hold and move a frame.
    const strip = () => page.$$eval('#strip .frame', (items) => items.map((item) => Number(item.dataset.image)));
    await until(page, (first) => document.querySelector('#strip .frame')?.dataset.image === String(first),
      'the strip', frames[0].image);
    await page.click('#strip .frame .delete-frame');
    await until(page, () => document.getElementById('count').textContent.startsWith('34 billeder'), 'a frame deleted');
    assert.equal((await strip())[0], frames[1].image);
    await page.click('#strip .frame button[aria-label="Vis billedet længere"]');
    await until(page, () => document.querySelector('#strip .frame .hold')?.textContent === '×2', 'a frame held');
    await page.click('#strip .frame button[aria-label="Flyt billedet til højre"]');
    await until(page, (second) => document.querySelector('#strip .frame')?.dataset.image === String(second),
      'a frame moved', frames[2].image);
    assert.deepEqual((await serverFrames(page, film)).slice(0, 2).map((f) => [f.image, f.entries]),
      [[frames[2].image, 1], [frames[1].image, 2]]);

    // Playing shows the film over the live picture; a tap on it stops the replay and takes no frame.
    await page.click('#play');
    await until(page, () => !document.getElementById('canvas').hidden &&
      document.getElementById('play').getAttribute('aria-pressed') === 'true', 'the replay');
    await shot(page, 'replay');
    const taken = await page.evaluate(() => window.vidoraStudio.taken);
    const box = await (await page.$('#live')).boundingBox();
    await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
    await until(page, () => document.getElementById('canvas').hidden, 'the replay stopped by a tap');
    assert.equal(await page.evaluate(() => window.vidoraStudio.taken), taken, 'the tap took no frame');

    // The film is one of "Mine film", and opens in the studio from there.
    await page.goto(`${server.base}/vidora/mine`);
    await Promise.all([page.waitForNavigation(), page.click(`a.studio-link[href="/vidora/studio/${film}"]`)]);
    await page.evaluate(() => window.vidoraStudio.ready);
    assert.match(await page.$eval('#count', (c) => c.textContent), /^34 billeder/);
    assert.deepEqual(problems, []);
  } finally {
    await close();
    server.stop();
  }
});

test('a full browser storage stops capturing with a message and loses no frame', { timeout: 120000 }, async () => {
  const server = await startServer(binary);
  const { browser, close } = await launch({ extraArgs: cameraArgs(cameraVideo(server.work)) });
  const problems = [];
  try {
    const user = await startAccount(server, 'Ida');
    const page = await studioPage(browser, problems);
    await logIn(page, server.base, user);
    const film = await newFilm(page, 'Fuld');
    await cameraOn(page);
    await page.setOfflineMode(true);
    const cdp = await page.target().createCDPSession();
    await cdp.send('Storage.overrideQuotaForOrigin', { origin: server.base, quotaSize: 120 * 1024 });
    await tap(page, 60);
    const { stopped, taken } = await page.evaluate(() => window.vidoraStudio);
    assert.equal(stopped, 'studio_storage_full', 'the storage ran full');
    assert.ok(taken > 0, 'frames were kept before it did');
    assert.match(await page.$eval('#studio-message', (m) => m.textContent), /ikke mere plads i browseren/);
    assert.equal(await page.$eval('#capture', (b) => b.disabled), true, 'capturing stops');
    await shot(page, 'storage-full');
    await page.setOfflineMode(false);
    await allSaved(page);
    assert.equal((await serverFrames(page, film)).length, taken, 'every kept frame is on the server');
    assert.deepEqual(problems, []);
  } finally {
    await close();
    server.stop();
  }
});

test('a camera refused or missing says what to do', { timeout: 120000 }, async () => {
  const server = await startServer(binary);
  const user = await startAccount(server, 'Noah');
  const cases = [
    { what: 'refused', args: ['--use-fake-device-for-media-stream'], deny: true, message: /ikke givet lov/ },
    { what: 'missing', args: [], deny: false, message: /ikke noget kamera/ },
  ];
  try {
    for (const { what, args, deny, message } of cases) {
      const { browser, close } = await launch({ extraArgs: args });
      try {
        if (deny) await browser.defaultBrowserContext().overridePermissions(server.base, []);
        const page = await studioPage(browser, []);
        await logIn(page, server.base, user);
        await newFilm(page, `Kamera ${what}`);
        await until(page, () => window.vidoraStudio.camera && window.vidoraStudio.camera !== 'on', `camera ${what}`);
        assert.match(await page.$eval('#camera-message', (m) => m.textContent), message, what);
        assert.equal(await page.$eval('#capture', (b) => b.disabled), true, `${what}: nothing to capture`);
        await shot(page, `camera-${what}`);
      } finally {
        await close();
      }
    }
  } finally {
    server.stop();
  }
});
