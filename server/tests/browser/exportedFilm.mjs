// The browser half of the studio's export test: a film the real studio exported to a running
// server, found and handled in the web version. Everything comes from the environment, the
// account's password too, so that it lands on no command line:
// VIDORA_WEB_BASE, VIDORA_WEB_NAME, VIDORA_WEB_PASSWORD, VIDORA_WEB_PROJECT, VIDORA_WEB_TITLE,
// VIDORA_WEB_FRAMES, VIDORA_WEB_FPS, VIDORA_WEB_WORK (a folder for the MP4).
// Ends with 0 when every step held.
import assert from 'node:assert/strict';
import { launch } from './chromium.mjs';
import { filmFlow, logIn } from './filmFlow.mjs';

function env(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set`);
  return value;
}

const base = env('VIDORA_WEB_BASE');
const user = { name: env('VIDORA_WEB_NAME'), password: env('VIDORA_WEB_PASSWORD') };
const film = { project: Number(env('VIDORA_WEB_PROJECT')), title: env('VIDORA_WEB_TITLE'),
  frames: Number(env('VIDORA_WEB_FRAMES')), fps: Number(env('VIDORA_WEB_FPS')) };
const work = env('VIDORA_WEB_WORK');

const { browser, close } = await launch();
let failed = false;
try {
  const page = await browser.newPage();
  const outside = [];
  // The browser's own pictures (its video controls) come as data: addresses, from nowhere.
  page.on('request', (request) => {
    const url = request.url();
    if (!url.startsWith(base) && !url.startsWith('data:')) outside.push(url);
  });
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  page.on('console', (message) => { if (message.type() === 'error') problems.push(message.text()); });
  page.on('response', (response) => { if (response.status() >= 400) problems.push(`${response.status()} ${response.url()}`); });
  await logIn(page, base, user);
  await filmFlow(page, { base, film, work });
  assert.deepEqual(outside, [], 'no request leaves the server');
  assert.deepEqual(problems, [], 'no script error and no refused resource');
  console.log('web version: every step held');
} catch (error) {
  failed = true;
  console.error(error.stack || String(error));
} finally {
  await close();
}
process.exit(failed ? 1 : 0);
