// The studio in a real browser with Chromium's fake camera (a video made here whose frames differ
// in colour): a new film from "Mine film", frames taken by taps on a tablet, kept in the browser
// and sent to the server in order through a lost network, a reload, a full browser storage; and
// the camera refused or missing.
// Usage: node studio.test.mjs SERVER_BINARY [SCREENSHOT_DIR]
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launch } from './chromium.mjs';
import { logIn, until } from './filmFlow.mjs';
import { startServer } from './webServer.mjs';
import { PHONE, TABLET, allSaved, assertFramesInOrder, cameraArgs, cameraOn, cameraVideo, newFilm, serverFrames,
  startAccount, studioPage, tap, uploads } from './studioFlow.mjs';

const [binary, shots] = process.argv.slice(2);

// The page at the tablet's size and at a phone's, for the tour.
async function shot(page, name) {
  if (!shots) return;
  mkdirSync(shots, { recursive: true });
  await page.screenshot({ path: join(shots, `studio-${name}.png`) });
  await page.setViewport(PHONE);
  await page.screenshot({ path: join(shots, `studio-${name}-phone.png`) });
  await page.setViewport(TABLET);
}

test('a new film: taps, a lost network and a reload, every frame on the server once and in order', { timeout: 240000 }, async () => {
  const server = await startServer(binary);
  // Beside the server's folder: the camera goes on when the server is gone.
  const camera = mkdtempSync(join(tmpdir(), 'vidora-camera-'));
  const { browser, close } = await launch({ extraArgs: cameraArgs(cameraVideo(camera)) });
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
    // The last frame lies over the live picture: the onion skin shows the picture of the last tap.
    const onionColour = await page.$eval('#onion', (onion) => {
      if (onion.hidden) return null;
      const pixels = onion.getContext('2d').getImageData((onion.width - 32) / 2, (onion.height - 32) / 2, 32, 32).data;
      const sum = [0, 0, 0];
      for (let i = 0; i < pixels.length; i += 4) for (let c = 0; c < 3; c++) sum[c] += pixels[i + c];
      return sum.map((value) => Math.round(value / 1024));
    });
    const lastTap = (await page.evaluate(() => window.vidoraStudio.captures)).at(-1).colour;
    assert.ok(onionColour && Math.max(...onionColour.map((value, c) => Math.abs(value - lastTap[c]))) <= 12,
      `the onion skin is the last frame: ${onionColour} vs ${lastTap}`);
    assert.equal(await page.evaluate(() => window.vidoraStudio.copies), true,
      'the camera\'s pictures are copied out of video frames, not drawn from the video');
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
    await page.click('#strip .frame .delete-frame'); // it asks first
    await until(page, () => document.getElementById('confirm-frame').open, 'the frame question');
    await page.click('#confirm-frame-yes');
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
    // At 1 frame a second the replay lasts half a minute: it is still playing at the tap.
    await page.click('#fps button[data-fps="1"]');
    await until(page, () => document.querySelector('#fps button[data-fps="1"]').getAttribute('aria-pressed') === 'true',
      'the rate of 1 a second');
    await page.click('#play');
    await until(page, () => !document.getElementById('canvas').hidden &&
      document.getElementById('play').getAttribute('aria-pressed') === 'true', 'the replay');
    await shot(page, 'replay');
    const taken = await page.evaluate(() => window.vidoraStudio.taken);
    await page.$eval('#live', (live) => live.scrollIntoView({ block: 'nearest' }));
    const box = await (await page.$('#live')).boundingBox();
    await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
    await until(page, () => document.getElementById('canvas').hidden, 'the replay stopped by a tap');
    assert.equal(await page.evaluate(() => window.vidoraStudio.taken), taken, 'the tap took no frame');

    // With a keyboard: the space bar on the live picture takes a frame, the arrows walk the strip.
    await page.focus('#live');
    await page.keyboard.press('Space');
    await until(page, (n) => window.vidoraStudio.taken === n + 1, 'a frame taken by the space bar', taken);
    await allSaved(page);
    await until(page, () => document.getElementById('count').textContent.startsWith('35 billeder'), 'the frame counted');
    await page.focus('#strip .frame[tabindex="0"]');
    const focused = () => page.evaluate(() => Number(document.activeElement.closest('#strip .frame')?.dataset.index));
    const start = await focused(); // the frame last used keeps the strip's Tab stop
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    assert.equal(await focused(), start + 2, 'the right arrow walks to the next frames');
    await page.keyboard.press('ArrowLeft');
    assert.equal(await focused(), start + 1, 'and the left arrow back');
    await page.keyboard.press('End');
    assert.equal(await focused(), 34, 'End goes to the last frame, the one of the space bar');

    // The film is one of "Mine film", and opens in the studio from there.
    await page.goto(`${server.base}/vidora/mine`);
    await Promise.all([page.waitForNavigation(), page.click(`a.studio-link[href="/vidora/studio/${film}"]`)]);
    await page.evaluate(() => window.vidoraStudio.ready);
    assert.match(await page.$eval('#count', (c) => c.textContent), /^35 billeder/);
    assert.deepEqual(problems, []);

    // Installable, and opened before: with the server gone the studio still opens from the
    // service worker's copy, and a tap still counts (the frame waits).
    const manifest = await page.evaluate(async () => (await fetch(document.querySelector('link[rel=manifest]').href)).json());
    assert.equal(manifest.display, 'standalone');
    assert.equal((await page.goto(`${server.base}${manifest.icons[0].src}`)).headers()['content-type'], 'image/svg+xml');
    await page.goto(`${server.base}/vidora/studio/${film}`);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.reload(); // now under the worker, which keeps this page
    await until(page, () => !!navigator.serviceWorker.controller, 'the page under the service worker');
    await page.evaluate(() => window.vidoraStudio.ready);
    await server.stop();
    await page.reload();
    await page.evaluate(() => window.vidoraStudio.ready);
    assert.equal(await page.$eval('#studio-heading', (h) => h.textContent), 'Dinosaurens dag');
    await cameraOn(page);
    await tap(page, 1);
    await uploads(page, '1 billede venter');
  } finally {
    await close();
    await server.stop();
    rmSync(camera, { recursive: true, force: true });
  }
});

// The tone's share of a recording's sound: Goertzel at `frequency` against all of it.
function toneShare(samples, rate, frequency) {
  const k = 2 * Math.cos((2 * Math.PI * frequency) / rate);
  let s1 = 0, s2 = 0, energy = 0;
  for (const x of samples) {
    const s0 = x + k * s1 - s2;
    s2 = s1;
    s1 = s0;
    energy += x * x;
  }
  return (2 * (s1 * s1 + s2 * s2 - k * s1 * s2)) / (samples.length * energy || 1);
}

test('a voice recorded while the film plays, a track chosen, the film as MP4', { timeout: 180000 }, async () => {
  const server = await startServer(binary);
  const tone = join(server.work, 'tone.wav');
  execFileSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', 'sine=frequency=440:duration=4:sample_rate=44100',
    '-ac', '1', '-c:a', 'pcm_s16le', tone]);
  const { browser, close } = await launch({ extraArgs: [...cameraArgs(cameraVideo(server.work)),
    `--use-file-for-fake-audio-capture=${tone}`] });
  const problems = [];
  try {
    const page = await studioPage(browser, problems);
    await logIn(page, server.base, await startAccount(server, 'Freja'));
    const film = await newFilm(page, 'Med lyd');
    await cameraOn(page);
    await tap(page, 18, 60);
    await allSaved(page);
    // A page busy 70 ms of every 100 while it records (a slow tablet drawing and sending frames):
    // no piece of the microphone's sound may be lost meanwhile.
    await page.evaluate(() => {
      window.busy = setInterval(() => { const end = performance.now() + 70; while (performance.now() < end); }, 100);
    });
    await page.click('#voice');
    await until(page, () => !document.getElementById('countdown').hidden, 'the countdown');
    await shot(page, 'voice-countdown');
    await until(page, () => document.getElementById('edit-status').textContent === 'Lyden er gemt.', 'the voice stored');
    await page.evaluate(() => clearInterval(window.busy));

    const voice = await page.evaluate(async (id) => {
      const state = (await (await fetch(`/vidora/api/films/${id}`)).json()).film;
      const bytes = new DataView(await (await fetch(`/vidora/sound/${state.voice}`)).arrayBuffer());
      const samples = [];
      for (let at = 44; at + 1 < bytes.byteLength; at += 4) samples.push(bytes.getInt16(at, true) / 32768);
      return { entries: state.entries, channels: bytes.getUint16(22, true), rate: bytes.getUint32(24, true),
        bits: bytes.getUint16(34, true), dataBytes: bytes.getUint32(40, true), samples };
    }, film);
    assert.deepEqual([voice.channels, voice.rate, voice.bits], [2, 44100, 16], 'stored as the app stores a voice');
    assert.equal(voice.dataBytes, Math.round((voice.entries / 12) * 44100) * 4, 'exactly as long as the film');
    const share = toneShare(voice.samples, 44100, 440);
    assert.ok(share > 0.5, `the microphone's tone is in the recording (${share.toFixed(2)} of its sound)`);
    assert.equal(await page.evaluate(() => window.vidoraStudio.voiceWorklet), true, 'the samples come from the audio thread');

    // A track of the library, and the film taken home as MP4.
    await page.click('#tracks button[data-track="157"]');
    await until(page, () => document.querySelector('#tracks button[data-track="157"]').getAttribute('aria-pressed') === 'true',
      'the track chosen');
    await page.$eval('#tracks', (tracks) => tracks.scrollIntoView({ block: 'center' }));
    await shot(page, 'music');
    await page.click('#mp4');
    await until(page, () => !document.getElementById('mp4-link').hidden, 'the MP4');
    const mp4 = await page.evaluate(async () => {
      const bytes = new Uint8Array(await (await fetch(document.getElementById('mp4-link').href)).arrayBuffer());
      let text = '';
      for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode(...bytes.subarray(i, i + 8192));
      return btoa(text);
    });
    const file = join(server.work, 'film.mp4');
    writeFileSync(file, Buffer.from(mp4, 'base64'));
    const probe = JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-show_streams', '-of', 'json', file]));
    const video = probe.streams.find((stream) => stream.codec_type === 'video');
    assert.deepEqual([video.width, video.height], [1024, 576]);
    assert.ok(probe.streams.some((stream) => stream.codec_type === 'audio'), 'with its sound');

    // 90 seconds of film (1 frame a second, the first held long): a tap takes no more.
    await page.evaluate(async (id) => {
      const { csrf } = JSON.parse(document.getElementById('page-data').textContent);
      const edit = (change) => fetch(`/vidora/api/films/${id}/edit`, { method: 'POST',
        headers: { 'Content-Type': 'application/json', 'X-CSRF-Token': csrf }, body: JSON.stringify(change) });
      await edit({ op: 'fps', fps: 1 });
      const { runs } = (await (await fetch(`/vidora/api/films/${id}`)).json()).film;
      await edit({ op: 'hold', image: runs[0][0], frames: 90 - (runs.length - 1) });
    }, film);
    await page.reload();
    await page.evaluate(() => window.vidoraStudio.ready);
    await cameraOn(page);
    await tap(page, 1);
    await until(page, () => document.getElementById('studio-message').textContent === 'Maximum længde på din film er nået!',
      'the film is as long as it may be');
    assert.equal(await page.evaluate(() => window.vidoraStudio.taken), 0, 'no frame taken');
    assert.deepEqual(problems, []);
  } finally {
    await close();
    await server.stop();
  }
});

test('a browser killed with frames waiting sends them when it opens the film again', { timeout: 120000 }, async () => {
  const server = await startServer(binary);
  const profile = mkdtempSync(join(tmpdir(), 'vidora-profile-'));
  const args = cameraArgs(cameraVideo(server.work));
  try {
    const first = await launch({ extraArgs: args, profile });
    const page = await studioPage(first.browser, []);
    const user = await startAccount(server, 'Emma');
    await logIn(page, server.base, user);
    const film = await newFilm(page, 'Afbrudt');
    await cameraOn(page);
    const cdp = await page.target().createCDPSession();
    await cdp.send('Network.enable');
    await cdp.send('Network.setBlockedURLs', { urls: ['*/frames/*'] });
    // More than the strip of waiting frames shows: it shows the newest, the line counts them all.
    await tap(page, 26);
    await uploads(page, '26 billeder venter');
    first.browser.process().kill('SIGKILL');
    await new Promise((resolve) => first.browser.process().once('exit', resolve));

    // The same profile with its waiting frames (the killed browser may not have kept its cookie).
    const again = await launch({ extraArgs: args, profile });
    try {
      const reopened = await studioPage(again.browser, []);
      await reopened.goto(`${server.base}/vidora/mine`);
      if (reopened.url().endsWith('/login')) await logIn(reopened, server.base, user);
      const cdpAgain = await reopened.target().createCDPSession();
      await cdpAgain.send('Network.enable');
      await cdpAgain.send('Network.setBlockedURLs', { urls: ['*/frames/*'] });
      await reopened.goto(`${server.base}/vidora/studio/${film}`);
      await reopened.evaluate(() => window.vidoraStudio.ready);
      await uploads(reopened, '26 billeder venter');
      assert.deepEqual(await reopened.$$eval('#waiting-strip .frame', (items) => items.map((item) => Number(item.dataset.n))),
        Array.from({ length: 24 }, (_, i) => i + 3), 'the strip of waiting frames shows the newest 24');
      await cdpAgain.send('Network.setBlockedURLs', { urls: [] });
      await allSaved(reopened);
      const frames = await serverFrames(reopened, film);
      assert.equal(frames.length, 26, 'every frame kept before the kill arrives');
      assert.equal(new Set(frames.map((f) => f.image)).size, 26);
      assert.equal(await reopened.$$eval('#waiting-strip .frame', (items) => items.length), 0);
    } finally {
      await again.close();
    }
  } finally {
    await server.stop();
    rmSync(profile, { recursive: true, force: true });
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
    await server.stop();
  }
});

test('a camera refused, missing or taken by another program says what to do', { timeout: 120000 }, async () => {
  const server = await startServer(binary);
  const user = await startAccount(server, 'Noah');
  // A school's server by its name over plain http: no secure page, so the browser has no camera.
  const port = new URL(server.base).port;
  const insecure = `http://studio.skole.test:${port}`;
  const cases = [
    { what: 'refused', args: ['--use-fake-device-for-media-stream'], deny: true, message: /ikke givet lov/ },
    { what: 'missing', args: [], message: /ikke noget kamera/ },
    // Another program holds the camera: Chromium then rejects with NotReadableError ("Could not
    // start video source"), which the fake camera cannot be made to give, so the page gets it.
    { what: 'taken', args: ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream'], taken: true,
      message: /^Kameraet bruges af et andet program\. Luk det andet program, og genindlæs siden\.$/ },
    { what: 'insecure', args: ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream',
      '--host-resolver-rules=MAP studio.skole.test 127.0.0.1'], base: insecure, message: /https:\/\// },
  ];
  try {
    for (const { what, args, deny, taken, message, base = server.base } of cases) {
      const { browser, close } = await launch({ extraArgs: args });
      try {
        if (deny) await browser.defaultBrowserContext().overridePermissions(server.base, []);
        const page = await studioPage(browser, []);
        if (taken) {
          await page.evaluateOnNewDocument(() => {
            const open = navigator.mediaDevices.getUserMedia.bind(navigator.mediaDevices);
            navigator.mediaDevices.getUserMedia = (wanted) => (wanted?.video
              ? Promise.reject(new DOMException('Could not start video source', 'NotReadableError')) : open(wanted));
          });
        }
        await logIn(page, base, user);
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
    await server.stop();
  }
});
