// The web version in a real browser against the real server: log in, find the exported film,
// play it with its sound, edit it, reload, take it home as MP4, log out.
// Usage: node webVersion.test.mjs SERVER_BINARY [SCREENSHOT_DIR]
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launch } from './chromium.mjs';
import { createAccount, exportFilm, makeMedia, startServer } from './webServer.mjs';

const [binary, shots] = process.argv.slice(2);
const FRAMES = 8;
const FPS = 6;

async function shot(page, name) {
  if (!shots) return;
  mkdirSync(shots, { recursive: true });
  await page.screenshot({ path: join(shots, `web-${name}.png`), fullPage: true });
}

// Waits for a state the page reaches, bounded.
async function until(page, check, what, ...args) {
  try {
    await page.waitForFunction(check, { timeout: 30000, polling: 50 }, ...args);
  } catch (error) {
    throw new Error(`waiting for ${what}: ${error.message}`);
  }
}

async function stripOrder(page) {
  return page.$$eval('#strip .frame', (items) => items.map((item) => Number(item.dataset.image)));
}

async function saved(page) {
  await until(page, () => document.getElementById('status').textContent === 'Gemt', '"Gemt"');
}

test('a film is found, played, edited, kept, downloaded and left', { timeout: 240000 }, async () => {
  const server = await startServer(binary);
  const { browser, close } = await launch();
  try {
    const user = { name: 'Signe', password: 'min hemmelige kode' };
    user.id = (await createAccount(server.base, user.name, user.password)).ID;
    const page = await browser.newPage();
    const outside = [];
    page.on('request', (request) => { if (!request.url().startsWith(server.base)) outside.push(request.url()); });
    const problems = [];
    page.on('pageerror', (error) => problems.push(error.message));
    page.on('console', (message) => { if (message.type() === 'error') problems.push(message.text()); });

    await page.goto(`${server.base}/vidora`);
    assert.match(page.url(), /\/vidora\/login$/);
    await shot(page, 'login');
    await page.type('#name', user.name);
    await page.type('#password', user.password);
    await Promise.all([page.waitForNavigation(), page.click('button[type=submit]')]);
    assert.match(page.url(), /\/vidora\/mine$/);
    assert.ok(!page.url().includes(user.password), 'no password in the address');
    assert.match(await page.$eval('main', (m) => m.textContent), /Du har ingen film her endnu/);
    await shot(page, 'empty');

    const media = makeMedia(server.work, FRAMES);
    const film = await exportFilm(server.base, user, { title: 'Rumrejsen', fps: FPS, track: 151, media });
    await page.reload();
    const listed = await page.$eval('.film', (item) => ({
      title: item.querySelector('.film-title').textContent,
      facts: item.querySelector('.film-facts').textContent,
      picture: item.querySelector('img').complete && item.querySelector('img').naturalWidth,
      alt: item.querySelector('img').alt,
    }));
    assert.equal(listed.title, 'Rumrejsen');
    assert.match(listed.facts, new RegExp(`${FRAMES} billeder`));
    assert.equal(listed.picture, 1024, 'the first frame is shown');
    assert.ok(listed.alt.length > 0);
    await shot(page, 'list');

    await Promise.all([page.waitForNavigation(), page.click('.film-link')]);
    await until(page, () => window.vidoraFilm && window.vidoraFilm.loaded.voice && window.vidoraFilm.loaded.track, 'the sounds');
    await page.click('#play');
    await until(page, () => window.vidoraFilm.position >= 6, 'the film to play on');
    const playing = await page.evaluate(() => ({ audio: window.vidoraFilm.audioState, stats: window.vidoraFilm.stats }));
    assert.equal(playing.audio, 'running', 'the audio context runs');
    assert.ok(playing.stats.shown >= 3, 'frames advance');
    await shot(page, 'playing');
    await until(page, () => !window.vidoraFilm.playing, 'the end of the film');

    // Delete the second frame, drag the last before the first, retitle, another track.
    assert.deepEqual(await stripOrder(page), film.images);
    await page.click('#strip .frame:nth-child(2) .delete-frame');
    await saved(page);
    await page.evaluate(() => {
      const items = document.querySelectorAll('#strip .frame');
      const from = items[items.length - 1];
      const to = items[0];
      const data = new DataTransfer();
      const box = to.getBoundingClientRect();
      from.dispatchEvent(new DragEvent('dragstart', { bubbles: true, dataTransfer: data }));
      to.dispatchEvent(new DragEvent('dragover', { bubbles: true, cancelable: true, dataTransfer: data, clientX: box.left + 5 }));
      to.dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: data, clientX: box.left + 5 }));
      from.dispatchEvent(new DragEvent('dragend', { bubbles: true, dataTransfer: data }));
    });
    await saved(page);
    const expected = [film.images.at(-1), film.images[0], ...film.images.slice(2, -1)];
    assert.deepEqual(await stripOrder(page), expected);
    await page.click('#title', { clickCount: 3 });
    await page.type('#title', 'Rumrejsen 2');
    await page.keyboard.press('Enter');
    await saved(page);
    await page.click('#tracks button[data-track="196"]');
    await saved(page);
    await shot(page, 'editing');

    await page.reload();
    await until(page, () => window.vidoraFilm, 'the film page');
    assert.deepEqual(await stripOrder(page), expected, 'the frames are kept');
    assert.equal(await page.$eval('#title', (t) => t.value), 'Rumrejsen 2');
    assert.equal(await page.$eval('#tracks button[data-track="196"]', (b) => b.getAttribute('aria-pressed')), 'true');

    await page.click('#mp4');
    await until(page, () => !document.getElementById('mp4-link').hidden, 'the MP4');
    await shot(page, 'mp4');
    const download = await page.$eval('#mp4-link', (a) => a.href);
    const bytes = await page.evaluate(async (url) => {
      const response = await fetch(url);
      return Array.from(new Uint8Array(await response.arrayBuffer()));
    }, download);
    const file = join(server.work, 'film.mp4');
    writeFileSync(file, Buffer.from(bytes));
    const probe = JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-count_frames', '-show_streams', '-of', 'json', file]));
    const video = probe.streams.find((s) => s.codec_type === 'video');
    const audio = probe.streams.find((s) => s.codec_type === 'audio');
    assert.equal(video.codec_name, 'h264');
    assert.equal(Number(video.nb_read_frames), FRAMES - 1, 'one frame deleted');
    assert.equal(video.r_frame_rate, `${FPS}/1`);
    assert.equal(audio.codec_name, 'aac');
    const loudness = spawnSync('ffmpeg', ['-hide_banner', '-i', file, '-map', '0:a', '-af', 'volumedetect', '-f', 'null', '-']).stderr.toString();
    const peak = Number(loudness.match(/max_volume: (-?[\d.]+) dB/)?.[1]);
    assert.ok(peak > -30, `the film has its sound (peak ${peak} dB)`);

    await Promise.all([page.waitForNavigation(), page.click('.logout button')]);
    assert.match(page.url(), /\/vidora\/login$/);
    await page.goto(`${server.base}/vidora/mine/${film.project}`);
    assert.match(page.url(), /\/vidora\/login$/, 'the film page refuses without a session');
    assert.deepEqual(outside, [], 'no request leaves the server');
    assert.deepEqual(problems, [], 'no script error and no refused resource');
    assert.ok(!server.log().includes(user.password), 'the password is never logged');
  } finally {
    await close();
    server.stop();
  }
});
