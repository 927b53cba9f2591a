// Every page of the web version on a phone, in a real browser against the real server: at 390 and
// 360 pixels wide no page scrolls sideways, the questions fit the screen, and the teacher can copy
// the gallery's link and find it again.
// Usage: node narrow.test.mjs SERVER_BINARY [SCREENSHOT_DIR]
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { launch } from './chromium.mjs';
import { becomeTeacher, logIn, until } from './filmFlow.mjs';
import { createAccount, exportFilm, makeMedia, startServer } from './webServer.mjs';

const [binary, shots] = process.argv.slice(2);
const WIDTHS = [390, 360];

// The page at each phone width: nothing wider than the screen (the strip scrolls inside itself).
async function fits(page, what) {
  for (const width of WIDTHS) {
    await page.setViewport({ width, height: 800 });
    const seen = await page.evaluate(() => ({
      scrollWidth: document.documentElement.scrollWidth,
      wider: [...document.querySelectorAll('body *')]
        .filter((element) => element.getBoundingClientRect().right > innerWidth + 1 && !element.closest('.strip'))
        .slice(0, 4).map((element) => `${element.tagName}#${element.id}.${element.className}`),
    }));
    assert.ok(seen.scrollWidth <= width, `${what} at ${width} px is ${seen.scrollWidth} px wide: ${seen.wider.join(', ')}`);
    if (shots) {
      mkdirSync(shots, { recursive: true });
      await page.screenshot({ path: join(shots, `web-${width}-${what.replace(/\W+/g, '-')}.png`), fullPage: true });
    }
  }
  await page.setViewport({ width: WIDTHS.at(-1), height: 800 });
}

// Every button of an open question lies wholly on the screen.
async function questionFits(page, dialog) {
  const outside = await page.$$eval(`${dialog} button`, (buttons) => buttons
    .map((button) => ({ text: button.textContent, box: button.getBoundingClientRect() }))
    .filter(({ box }) => box.left < 0 || box.right > innerWidth || box.width === 0).map(({ text }) => text));
  assert.deepEqual(outside, [], `the buttons of ${dialog} are on the screen`);
}

async function submit(page, selector) {
  await Promise.all([page.waitForNavigation(), page.click(selector)]);
}

async function go(page, url) {
  const response = await page.goto(url);
  return response.status();
}

test('every page fits a phone without sideways scrolling', { timeout: 240000 }, async () => {
  const server = await startServer(binary);
  const { browser, close } = await launch();
  try {
    const base = server.base;
    const page = await browser.newPage();
    const problems = [];
    page.on('pageerror', (error) => problems.push(error.message));
    await page.setViewport({ width: 360, height: 800 });
    for (const [path, what] of [['/vidora/login', 'login'], ['/vidora/glemt', 'forgot'], ['/vidora/film', 'films'],
      ['/vidora/om', 'about'], [`/vidora/galleri/${'a'.repeat(64)}`, 'missing']]) {
      await go(page, `${base}${path}`);
      await fits(page, what);
    }

    // A teacher with a class, a pupil with a long-titled film, the gallery open.
    const teacher = { name: 'Anne', password: 'annes lange kode' };
    await createAccount(base, teacher.name, teacher.password);
    await logIn(page, base, teacher);
    await fits(page, 'mine empty');
    await go(page, `${base}/vidora/klasser`);
    await fits(page, 'teacher form');
    await becomeTeacher(page, server, 'anne@skole.dk');
    await fits(page, 'classes');
    await page.type('#class-name', '3.B 2027');
    await submit(page, 'main button[type=submit]');
    const classUrl = page.url();
    await go(page, `${base}/vidora/klasser`);
    await fits(page, 'classes with a class');
    await go(page, classUrl);
    await page.type('#names', 'Ida\nNoah');
    await submit(page, '#make-pupils');
    await fits(page, 'sheet');
    const ida = await page.$eval('.login-card', (card) => ({
      name: card.querySelector('.card-name').textContent, password: card.querySelector('.card-password').textContent }));
    const body = new URLSearchParams({ ...ida, email: '', action: 'login' }).toString();
    ida.id = (await (await fetch(`${base}/scripts/data.php`, { method: 'POST',
      headers: { 'Content-Type': 'application/x-www-form-urlencoded' }, body })).json()).ID;
    const film = await exportFilm(base, ida, { title: 'Den lange rejse over havet til øen med de mange fugle',
      fps: 6, track: 196, media: makeMedia(server.work, 12, 1) });
    await go(page, classUrl);
    await page.click('input[name=film]');
    await page.click('#gallery-on');
    await submit(page, '#gallery-save');
    await fits(page, 'class with the gallery link');
    await go(page, `${classUrl}/slet`);
    await fits(page, 'class delete');
    await go(page, classUrl);
    await submit(page, '.pupil a.danger');
    await fits(page, 'pupil delete');
    await go(page, classUrl);
    const galleryLink = await page.$eval('#gallery-link', (a) => a.href);
    await submit(page, '.class-film a.button');
    await fits(page, 'class film');

    const visitor = await browser.createBrowserContext();
    const guest = await visitor.newPage();
    await guest.setViewport({ width: 360, height: 800 });
    await go(guest, galleryLink);
    await fits(guest, 'gallery');
    await submit(guest, '.films a');
    await fits(guest, 'gallery film');
    await visitor.close();

    // The pupil's own pages: the list, the film page, and its questions.
    await submit(page, '.logout button');
    await logIn(page, base, ida);
    await fits(page, 'mine');
    await go(page, `${base}/vidora/mine/${film.project}`);
    await until(page, () => document.querySelectorAll('#strip .frame').length > 0, 'the strip');
    await fits(page, 'film');
    assert.equal(await page.$eval('#time', (time) => time.getBoundingClientRect().height
      < 2 * parseFloat(getComputedStyle(time).fontSize)), true, 'the time is one line');
    await page.click('#delete-film');
    await until(page, () => document.getElementById('confirm').open, 'the question');
    await questionFits(page, '#confirm');
    await page.click('#confirm-no');
    await page.click('#strip .frame .delete-frame');
    await until(page, () => document.getElementById('confirm-frame').open, 'the frame question');
    await questionFits(page, '#confirm-frame');
    await page.click('#confirm-frame-no');
    await go(page, `${base}/vidora/mine/999999`);
    await fits(page, 'missing film');
    assert.deepEqual(problems, []);
  } finally {
    await close();
    await server.stop();
  }
});

test('the teacher copies the gallery link and finds the same link again', { timeout: 120000 }, async () => {
  const server = await startServer(binary);
  const { browser, close } = await launch();
  try {
    const base = server.base;
    await browser.defaultBrowserContext().overridePermissions(base, ['clipboard-read', 'clipboard-write',
      'clipboard-sanitized-write']);
    const page = await browser.newPage();
    await page.setViewport({ width: 360, height: 800 });
    const teacher = { name: 'Anne', password: 'annes lange kode' };
    await createAccount(base, teacher.name, teacher.password);
    await logIn(page, base, teacher);
    await becomeTeacher(page, server, 'anne@skole.dk');
    await page.type('#class-name', '3.B');
    await submit(page, 'main button[type=submit]');
    const classUrl = page.url();
    assert.equal(await page.$('#gallery-copy'), null, 'a closed gallery has no link');
    await page.click('#gallery-on');
    await submit(page, '#gallery-save');
    const link = await page.$eval('#gallery-link', (a) => a.href);
    assert.match(link, /\/vidora\/galleri\/[0-9a-f]{64}$/);
    await page.click('#gallery-copy');
    await until(page, () => document.getElementById('gallery-copied').textContent !== '', 'the copy');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), link);
    assert.match(await page.$eval('#gallery-copied', (p) => p.textContent), /kopieret/);

    await go(page, classUrl);
    assert.equal(await page.$eval('#gallery-link', (a) => a.href), link, 'the link is shown again');
    await submit(page, '#gallery-save');
    assert.equal(await page.$eval('#gallery-link', (a) => a.href), link, 'saving keeps it');
    await page.click('input[name=newlink]');
    await submit(page, '#gallery-save');
    const fresh = await page.$eval('#gallery-link', (a) => a.href);
    assert.notEqual(fresh, link, 'a new link only when asked for');
    assert.equal(await go(page, link), 404);
    assert.equal(await go(page, fresh), 200);
  } finally {
    await close();
    await server.stop();
  }
});
