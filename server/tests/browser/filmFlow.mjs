// The steps of a child with an exported film in the web version, in a real browser: the film is
// listed with its picture, plays with its sound, is edited, kept over a reload, taken home as
// MP4, and the film page refuses once logged out.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launch } from './chromium.mjs';
import { createAccount, exportFilm, makeMedia, startServer } from './webServer.mjs';

// Waits for a state the page reaches, bounded.
export async function until(page, check, what, ...args) {
  try {
    await page.waitForFunction(check, { timeout: 30000, polling: 50 }, ...args);
  } catch (error) {
    throw new Error(`waiting for ${what}: ${error.message}`);
  }
}

// The strip's frames by image id, in order.
export async function stripOrder(page) {
  return page.$$eval('#strip .frame', (items) => items.map((item) => Number(item.dataset.image)));
}

export async function saved(page) {
  await until(page, () => document.getElementById('status').textContent === 'Gemt', '"Gemt"')
    .catch(async (error) => {
      throw new Error(`${error.message} (the page says "${await page.$eval('#status', (s) => s.textContent)}")`);
    });
}

// A frame's ✕ asks first; "Ja, slet det" deletes it.
export async function deleteFrame(page, selector) {
  await page.click(`${selector} .delete-frame`);
  await until(page, () => document.getElementById('confirm-frame').open, 'the frame question');
  await page.click('#confirm-frame-yes');
  await saved(page);
}

// "Jeg er lærer" on the classes page, then the mailed link (in the server's log: no mail program
// is set) and its button: the account is a teacher's, on the classes page.
export async function becomeTeacher(page, server, email) {
  const submit = () => Promise.all([page.waitForNavigation(), page.click('main button[type=submit]')]);
  if (!page.url().endsWith('/vidora/klasser')) await page.goto(`${server.base}/vidora/klasser`);
  await page.$eval('#email', (input, value) => { input.value = value; }, email);
  await submit();
  const links = [...server.log().matchAll(/(http:\S+\/vidora\/klasser\/bekraeft\?kode=[0-9a-f]{64})/g)];
  assert.ok(links.length > 0, `the confirmation link in the log: ${server.log()}`);
  await page.goto(links[links.length - 1][1]);
  await submit();
  await page.goto(`${server.base}/vidora/klasser`);
}

// Logs in through the login form; the list of films opens.
export async function logIn(page, base, user) {
  await page.goto(`${base}/vidora`);
  assert.match(page.url(), /\/vidora\/login$/);
  await page.type('#name', user.name);
  await page.type('#password', user.password);
  await Promise.all([page.waitForNavigation(), page.click('button[type=submit]')]);
  assert.match(page.url(), /\/vidora\/mine$/);
  assert.ok(!page.url().includes(user.password), 'no password in the address');
}

// From the list (open in page) to the log-out. film: { project, title, frames, fps, images? };
// work: a folder for the downloaded MP4; shot(name): a screenshot, or nothing; check(state): the
// page's checks in that state (accessibility), or nothing.
export async function filmFlow(page, { base, film, work, shot = async () => {}, check = async () => {} }) {
  const link = `.film-link[href="/vidora/mine/${film.project}"]`;
  // The first frame's small thumbnail, made by the server the first time it is asked for.
  await until(page, (selector) => {
    const img = document.querySelector(`${selector} img`);
    return img && img.complete && img.naturalWidth > 0;
  }, 'the list picture', link);
  const listed = await page.$eval(link, (item) => ({
    title: item.querySelector('.film-title').textContent,
    facts: item.querySelector('.film-facts').textContent,
    picture: item.querySelector('img').naturalWidth,
    source: new URL(item.querySelector('img').src).pathname,
    alt: item.querySelector('img').alt,
  }));
  assert.equal(listed.title, film.title);
  assert.match(listed.facts, new RegExp(`${film.frames} billeder`));
  assert.equal(listed.picture, 160, 'the first frame is shown as its small thumbnail');
  assert.match(listed.source, /^\/vidora\/thumb\/\d+$/);
  if (film.images) assert.equal(listed.source, `/vidora/thumb/${film.images[0]}`);
  assert.ok(listed.alt.length > 0);
  await shot('list');
  // Each film's way into the studio stands in its film's cell, not over what follows the list.
  assert.deepEqual(await page.$$eval('.films .film', (items) => items.filter((item) => {
    const link = item.querySelector('.studio-link');
    return link && link.getBoundingClientRect().bottom > item.getBoundingClientRect().bottom + 0.5;
  }).length), 0, '"Tag billeder" inside its film');
  await check('"Mine film" with a film');

  await Promise.all([page.waitForNavigation(), page.click(`.film-link[href="/vidora/mine/${film.project}"]`)]);
  await until(page, () => window.vidoraFilm && window.vidoraFilm.loaded.voice && window.vidoraFilm.loaded.track, 'the sounds');
  const images = await stripOrder(page);
  assert.equal(images.length, film.frames);
  if (film.images) assert.deepEqual(images, film.images);
  // The strip shows small thumbnails, not the whole frames the player draws.
  const pictures = await page.$$eval('#strip .frame', (items) => items.map((item) =>
    [new URL(item.querySelector('img').src).pathname, `/vidora/thumb/${item.dataset.image}`]));
  for (const [shown, thumbnail] of pictures) assert.equal(shown, thumbnail);
  await page.$eval('#strip', (strip) => strip.scrollIntoView());
  await until(page, () => Array.from(document.querySelectorAll('#strip .frame img'))
    .filter((img) => img.getBoundingClientRect().left < window.innerWidth)
    .every((img) => img.complete && img.naturalWidth === 160), 'the thumbnails in view, 160 wide');
  await page.evaluate(() => window.scrollTo(0, 0));
  await check('the film page');
  await page.click('#play');
  // Each frame holds 12 / fps entries of the 12-a-second timeline: the picture changes at the film's rate.
  const hold = 12 / film.fps;
  await until(page, (n) => window.vidoraFilm.position >= n, 'the film to play on', 3 * hold);
  const playing = await page.evaluate(() => ({ audio: window.vidoraFilm.audioState, stats: window.vidoraFilm.stats }));
  assert.equal(playing.audio, 'running', 'the audio context runs');
  assert.ok(playing.stats.shown >= 3, 'frames advance');
  await shot('playing');
  await until(page, () => !window.vidoraFilm.playing, 'the end of the film');
  const played = await page.evaluate(() => window.vidoraFilm.stats);
  assert.ok(played.shown + played.late >= film.frames, `every frame came up (${JSON.stringify(played)})`);

  // Delete the second frame, drag the last before the first, retitle, another track.
  await deleteFrame(page, '#strip .frame:nth-child(2)');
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
  const expected = [images.at(-1), images[0], ...images.slice(2, -1)];
  assert.deepEqual(await stripOrder(page), expected);
  const title = `${film.title} 2`;
  await page.click('#title', { clickCount: 3 });
  await page.type('#title', title);
  await page.keyboard.press('Enter');
  await saved(page);
  await page.click('#tracks button[data-track="196"]');
  await saved(page);
  await shot('editing');

  await page.reload();
  await until(page, () => window.vidoraFilm, 'the film page');
  assert.deepEqual(await stripOrder(page), expected, 'the frames are kept');
  assert.equal(await page.$eval('#title', (t) => t.value), title);
  assert.equal(await page.$eval('#tracks button[data-track="196"]', (b) => b.getAttribute('aria-pressed')), 'true');

  await page.click('#mp4');
  await until(page, () => !document.getElementById('mp4-link').hidden, 'the MP4');
  await shot('mp4');
  const download = await page.$eval('#mp4-link', (a) => a.href);
  const bytes = await page.evaluate(async (url) => {
    const response = await fetch(url);
    return Array.from(new Uint8Array(await response.arrayBuffer()));
  }, download);
  const file = join(work, 'film.mp4');
  writeFileSync(file, Buffer.from(bytes));
  const probe = JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-count_frames', '-show_streams', '-of', 'json', file]));
  const video = probe.streams.find((s) => s.codec_type === 'video');
  const audio = probe.streams.find((s) => s.codec_type === 'audio');
  assert.equal(video.codec_name, 'h264');
  assert.equal(Number(video.nb_read_frames), film.frames - 1, 'one frame deleted');
  assert.equal(video.r_frame_rate, `${film.fps}/1`);
  assert.equal(audio.codec_name, 'aac');
  const loudness = spawnSync('ffmpeg', ['-hide_banner', '-i', file, '-map', '0:a', '-af', 'volumedetect', '-f', 'null', '-']).stderr.toString();
  const peak = Number(loudness.match(/max_volume: (-?[\d.]+) dB/)?.[1]);
  assert.ok(peak > -30, `the film has its sound (peak ${peak} dB)`);

  // Deleting the film asks first; "no" keeps it, "yes" takes it out of the list.
  await page.click('#delete-film');
  await until(page, () => document.getElementById('confirm').open, 'the question');
  await check('the film page\'s delete question');
  await page.click('#confirm-no');
  assert.equal(await page.$eval('#confirm', (d) => d.open), false, 'no keeps the film');
  await page.click('#delete-film');
  await until(page, () => document.getElementById('confirm').open, 'the question again');
  await Promise.all([page.waitForNavigation(), page.click('#confirm-yes')]);
  assert.match(page.url(), /\/vidora\/mine$/, 'back at the list');
  assert.equal(await page.$(`a[href="/vidora/mine/${film.project}"]`), null, 'the film is gone from the list');
  await page.reload();
  assert.equal(await page.$(`a[href="/vidora/mine/${film.project}"]`), null, 'and stays gone');

  await Promise.all([page.waitForNavigation(), page.click('.logout button')]);
  assert.match(page.url(), /\/vidora\/login\?ud=1$/);
  assert.equal(await page.$eval('main [role=status]', (p) => p.textContent), 'Du er logget ud.', 'the login page says so');
  await check('the login page after logging out');
  await page.goto(`${base}/vidora/mine/${film.project}`);
  assert.match(page.url(), /\/vidora\/login$/, 'the film page refuses without a session');
}

// A server with one account and one exported film of `frames` frames; `run` gets a fresh page
// (at `viewport` when given, logged in when `loggedIn`).
export async function withFilm(binary, { frames, viewport, loggedIn = false }, run) {
  const server = await startServer(binary);
  const { browser, close } = await launch();
  try {
    const user = { name: 'Alma', password: 'almas gode kode' };
    user.id = (await createAccount(server.base, user.name, user.password)).ID;
    const film = await exportFilm(server.base, user, { title: 'Skibet', fps: 6, track: 151,
      media: makeMedia(server.work, frames, 1) });
    const page = await browser.newPage();
    if (viewport) await page.setViewport(viewport);
    const problems = [];
    page.on('pageerror', (error) => problems.push(error.message));
    if (loggedIn) await logIn(page, server.base, user);
    await run({ server, user, film, page, url: `${server.base}/vidora/mine/${film.project}` });
    assert.deepEqual(problems, [], 'no script error');
  } finally {
    await close();
    await server.stop();
  }
}

// Opens the film page and waits for its strip.
export async function openFilm(page, url) {
  await page.goto(url);
  await until(page, () => document.querySelectorAll('#strip .frame').length > 0, 'the strip');
}
