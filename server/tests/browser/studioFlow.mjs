// The studio's steps in a real browser with Chromium's fake camera, for its tests and benchmarks:
// a camera video whose frames differ in colour, an account, a new film from "Mine film", taps on
// the live picture, and the frames as the server keeps them.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { until } from './filmFlow.mjs';
import { createAccount } from './webServer.mjs';

export const TABLET = { width: 1180, height: 820, hasTouch: true };
export const PHONE = { width: 390, height: 844, hasTouch: true }; // the same touch: no reload when it changes

// 60 frames at 10 a second, each of its own colour, small: the browser scales it up.
// `source`: an ffmpeg lavfi source of a camera's own size and detail instead.
export function cameraVideo(work, source = null) {
  const file = join(work, 'camera.y4m');
  execFileSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', source ??
    "nullsrc=s=320x180:r=10:d=6,format=rgb24,geq=r='mod(N*37,200)+30':g='mod(N*91,200)+30':b='mod(N*53+100,200)+30'",
    '-pix_fmt', 'yuv420p', '-f', 'yuv4mpegpipe', file]);
  return file;
}

export function cameraArgs(video) {
  return ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream', `--use-file-for-fake-video-capture=${video}`];
}

export async function startAccount(server, name) {
  const user = { name, password: `${name}s kode til filmen` };
  user.id = (await createAccount(server.base, user.name, user.password)).ID;
  return user;
}

export async function studioPage(browser, problems) {
  const page = await browser.newPage();
  await page.setViewport(TABLET);
  await page.evaluateOnNewDocument(() => { window.vidoraStudioProbe = true; });
  page.on('pageerror', (error) => problems.push(error.message));
  return page;
}

// From the list of films through "Lav ny film" to the studio of the new film; gives its id.
export async function newFilm(page, title) {
  await Promise.all([page.waitForNavigation(), page.click('#new-film')]);
  await page.type('#new-title', title);
  await Promise.all([page.waitForNavigation(), page.click('form[action="/vidora/ny"] button')]);
  const found = page.url().match(/\/vidora\/studio\/(\d+)$/);
  assert.ok(found, `the studio opens: ${page.url()}`);
  await page.evaluate(() => window.vidoraStudio.ready);
  return Number(found[1]);
}

export async function cameraOn(page) {
  await until(page, () => window.vidoraStudio.camera === 'on' && document.getElementById('camera').readyState >= 2,
    'the live picture');
}

// Taps the live picture `count` times, `apartMs` apart so the camera shows another frame each time.
export async function tap(page, count, apartMs = 130) {
  await page.$eval('#live', (live) => live.scrollIntoView({ block: 'nearest' })); // a reload keeps the scroll
  const box = await (await page.$('#live')).boundingBox();
  for (let i = 0; i < count; i++) {
    const before = await page.evaluate(() => window.vidoraStudio.taken);
    await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
    // Kept, stopped, or refused with a message (the film's length).
    await until(page, (n) => window.vidoraStudio.taken > n || window.vidoraStudio.stopped ||
      !document.getElementById('studio-message').hidden, 'the frame kept', before);
    if (await page.evaluate(() => window.vidoraStudio.stopped || !document.getElementById('studio-message').hidden)) return;
    await new Promise((resolve) => setTimeout(resolve, apartMs));
  }
}

// Waits for the line about the uploads to begin with `start`.
export async function uploads(page, start) {
  try {
    await until(page, (line) => document.getElementById('upload-status').textContent.startsWith(line), `"${start}"`, start);
  } catch (error) {
    throw new Error(`${error.message}; the line says "${await page.$eval('#upload-status', (p) => p.textContent)}"`);
  }
}

export const allSaved = (page) => uploads(page, 'alle billeder er gemt');

// The film's frames as the server keeps them: its timeline, and each frame's size and middle colour.
export async function serverFrames(page, film) {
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
export async function assertFramesInOrder(page, film, count) {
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

