// Classes in a real browser against the real server: a teacher makes a class of three pupils and
// prints their sheet; a pupil logs in with the app's login action and exports a film; the teacher
// sees and plays it; a gallery is opened without a login, turned off, and then refused.
// Usage: node classes.test.mjs SERVER_BINARY [SCREENSHOT_DIR]
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { checkAccessibility } from './accessibility.mjs';
import { launch } from './chromium.mjs';
import { createAccount, exportFilm, makeMedia, startServer } from './webServer.mjs';

const [binary, shots] = process.argv.slice(2);

async function shot(page, name) {
  if (!shots) return;
  mkdirSync(shots, { recursive: true });
  await page.screenshot({ path: join(shots, `web-${name}.png`), fullPage: true });
}

async function until(page, check, what, ...args) {
  try {
    await page.waitForFunction(check, { timeout: 30000, polling: 50 }, ...args);
  } catch (error) {
    throw new Error(`waiting for ${what}: ${error.message}`);
  }
}

// The film page asks for the first picture ahead (its preload) and the player takes that answer:
// one request of it, and the browser warns of no preload left unused.
async function firstPictureOnce(page, path) {
  await until(page, () => window.vidoraFilm && window.vidoraFilm.stats.firstFrameMs !== null, 'the first frame');
  const asked = await page.evaluate((first) => ({
    preload: document.querySelector('link[rel=preload]')?.getAttribute('href'),
    requests: performance.getEntriesByType('resource').filter((r) => new URL(r.name).pathname === first).length,
  }), path);
  assert.deepEqual(asked, { preload: path, requests: 1 });
}

// autofocus acts when the page is next drawn, not at its load.
async function focusedOnNo(page) {
  await until(page, () => document.activeElement?.id === 'answer-no', 'the focus on the safe answer');
}

async function submit(page, selector) {
  await Promise.all([page.waitForNavigation(), page.click(selector)]);
}

// The studio's login action, sent as its login form sends it (all four variables).
async function studioLogin(base, name, password) {
  const body = new URLSearchParams({ name, password, email: '', action: 'login' }).toString();
  const response = await fetch(`${base}/scripts/data.php`, { method: 'POST',
    headers: { 'Content-Type': 'application/x-www-form-urlencoded' }, body });
  return response.json();
}

test('a teacher gathers and shows the class films', { timeout: 240000 }, async () => {
  const server = await startServer(binary);
  const { browser, close } = await launch();
  try {
    const teacher = { name: 'Anne', password: 'annes lange kode' };
    await createAccount(server.base, teacher.name, teacher.password);
    const page = await browser.newPage();
    const outside = [];
    page.on('request', (request) => { if (!request.url().startsWith(server.base)) outside.push(request.url()); });
    const problems = [];
    page.on('pageerror', (error) => problems.push(error.message));

    await page.goto(`${server.base}/vidora/login`);
    await page.type('#name', teacher.name);
    await page.type('#password', teacher.password);
    await submit(page, 'button[type=submit]');
    await page.goto(`${server.base}/vidora/klasser`);
    await checkAccessibility(page, '"Jeg er lærer"');
    await page.$eval('#email', (input) => { input.value = ''; });
    await page.type('#email', 'anne@skole.dk');
    await submit(page, 'main button[type=submit]');
    assert.equal(await page.$('#class-name'), null, 'no class before the e-mail is confirmed');
    // The mail's link (in the server's log: no mail program is set) and its button.
    const links = [...server.log().matchAll(/(http:\S+\/vidora\/klasser\/bekraeft\?kode=[0-9a-f]{64})/g)];
    assert.equal(links.length, 1, server.log());
    await page.goto(links[0][1]);
    await shot(page, 'teacher-confirm');
    await submit(page, 'main button[type=submit]');
    await page.goto(`${server.base}/vidora/klasser`);
    await shot(page, 'classes');
    await checkAccessibility(page, 'the classes page');
    // A name of spaces only is refused, and the page says why.
    await page.type('#class-name', '   ');
    await submit(page, 'main button[type=submit]');
    assert.match(await page.$eval('main [role=alert]', (p) => p.textContent), /Skriv et navn til klassen/);
    await checkAccessibility(page, 'the classes page with a refused name');
    await page.type('#class-name', '3.B 2027');
    await submit(page, 'main button[type=submit]');
    assert.match(page.url(), /\/vidora\/klasser\/\d+$/);
    const classUrl = page.url();
    // Drawn for the class, not made from its name: every pupil's name ends in it.
    const tag = await page.$eval('.class-tag', (element) => element.textContent);
    assert.match(tag, /^[a-z2-9]{3}$/);
    await page.type('#names', 'Ida\nNoah\nEmma');
    await submit(page, '#make-pupils');

    const cards = await page.$$eval('.login-card', (items) => items.map((card) => ({
      first: card.querySelector('.card-first').textContent,
      name: card.querySelector('.card-name').textContent,
      password: card.querySelector('.card-password').textContent })));
    assert.deepEqual(cards.map((card) => card.name), [`ida ${tag}`, `noah ${tag}`, `emma ${tag}`]);
    await shot(page, 'class-sheet');
    await checkAccessibility(page, 'the sheet');
    // The print layout: only the cards, two a row, as the teacher's printer gets them.
    const pdf = join(server.work, 'sheet.pdf');
    await page.pdf({ path: pdf, format: 'A4', printBackground: true });
    const png = shots ? join(shots, 'web-class-sheet-print') : join(server.work, 'sheet-print');
    if (shots) mkdirSync(shots, { recursive: true });
    execFileSync('pdftoppm', ['-png', '-r', '60', '-singlefile', pdf, png]);
    assert.ok(statSync(`${png}.png`).size > 5000, 'the printed sheet has its cards');
    await page.emulateMediaType('print');
    assert.equal(await page.$eval('header.bar', (bar) => getComputedStyle(bar).display), 'none');
    assert.equal(await page.$eval('#print', (button) => button.offsetParent), null, 'the print button is not printed');
    await page.emulateMediaType('screen');

    // Ida logs in as the studio does and exports a film.
    const ida = cards[0];
    const reply = await studioLogin(server.base, ida.name, ida.password);
    assert.equal(reply.success, true, JSON.stringify(reply));
    assert.equal(reply.name, ida.name);
    const media = makeMedia(server.work, 6);
    const film = await exportFilm(server.base, { name: ida.name, password: ida.password, id: reply.ID },
      { title: 'Idas drage', fps: 6, track: 151, media });
    const classPath = new URL(classUrl).pathname;

    // Ida on the web version: her films, and classes are for teachers.
    const idas = await browser.createBrowserContext();
    const pupilPage = await idas.newPage();
    await pupilPage.goto(`${server.base}/vidora/login`);
    await pupilPage.type('#name', ida.name);
    await pupilPage.type('#password', ida.password);
    await submit(pupilPage, 'main button[type=submit]');
    assert.match(pupilPage.url(), /\/vidora\/mine$/, 'a pupil lands on "Mine film"');
    await checkAccessibility(pupilPage, '"Mine film" of a pupil');
    assert.equal((await pupilPage.goto(`${server.base}/vidora/klasser`)).status(), 403);
    await checkAccessibility(pupilPage, 'the classes page for a pupil');
    await idas.close();

    await page.goto(classUrl);
    assert.match(await page.$eval('.class-films', (list) => list.textContent), /Idas drage[\s\S]*Ida/);
    await until(page, () => [...document.querySelectorAll('.class-film img')].every((img) => img.complete && img.naturalWidth > 0),
      'the film picture');
    // The list shows the small thumbnail, as "Mine film" does, not the whole frame.
    assert.deepEqual(await page.$$eval('.class-film img', (imgs) => imgs.map((img) => [new URL(img.src).pathname, img.naturalWidth])),
      [[`${classPath}/thumb/${film.images[0]}`, 160]]);
    await shot(page, 'class');
    await checkAccessibility(page, 'the class page');
    await submit(page, '.class-film a.button');
    await firstPictureOnce(page, `${classPath}/image/${film.images[0]}`);
    await checkAccessibility(page, 'a film of the class');
    await page.click('#play');
    await until(page, () => window.vidoraFilm.position >= 6 && window.vidoraFilm.audioState === 'running',
      'the film playing with its sound');
    await shot(page, 'class-film');

    // The gallery: the film chosen, switched on for a week, opened without a login.
    await page.goto(classUrl);
    await page.click('input[name=film]');
    await page.click('#gallery-on');
    await page.$eval('#gallery-days', (input) => { input.value = '7'; });
    await submit(page, '#gallery-save');
    const link = await page.$eval('#gallery-link', (a) => a.href);
    assert.match(link, /\/vidora\/galleri\/[0-9a-f]{64}$/);
    await shot(page, 'class-gallery-on');
    await checkAccessibility(page, 'the class page with the gallery\'s new link');
    const visitor = await browser.createBrowserContext();
    const guest = await visitor.newPage();
    const opened = await guest.goto(link);
    assert.equal(opened.status(), 200);
    const shown = await guest.$eval('main', (main) => main.textContent);
    assert.match(shown, /Idas drage/);
    assert.match(shown, /Ida/);
    assert.doesNotMatch(shown, new RegExp(`ida ${tag}|Noah|Emma`), 'first names only, and only the chosen film');
    const galleryPath = new URL(link).pathname;
    await until(guest, () => [...document.querySelectorAll('.films img')].every((img) => img.complete && img.naturalWidth > 0),
      'the gallery\'s pictures');
    assert.deepEqual(await guest.$$eval('.films img', (imgs) => imgs.map((img) => [new URL(img.src).pathname, img.naturalWidth])),
      [[`${galleryPath}/thumb/${film.images[0]}`, 160]], 'the gallery shows thumbnails through its own address');
    await shot(guest, 'gallery');
    await checkAccessibility(guest, 'the gallery');
    await submit(guest, '.films a');
    await firstPictureOnce(guest, `${galleryPath}/image/${film.images[0]}`);
    await checkAccessibility(guest, 'a film of the gallery');
    await guest.click('#play');
    await until(guest, () => window.vidoraFilm.position >= 3, 'the gallery film playing');

    await page.click('#gallery-on');
    await submit(page, '#gallery-save');
    const refused = await guest.goto(link);
    assert.equal(refused.status(), 404, 'the switch turns the gallery off at once');
    // The visitor is told the gallery is closed, and not offered anyone's films.
    assert.equal(await guest.$eval('main h1', (h) => h.textContent), 'Galleriet er lukket');
    assert.equal(await guest.$('main a[href="/vidora"], main a[href="/vidora/mine"]'), null);
    await checkAccessibility(guest, 'a closed gallery');
    await visitor.close();

    // Ida deletes her film: the class page shows it in her bin, marked, and brings it back.
    const idaAgain = await browser.createBrowserContext();
    const idaPage = await idaAgain.newPage();
    await idaPage.goto(`${server.base}/vidora/login`);
    await idaPage.type('#name', ida.name);
    await idaPage.type('#password', ida.password);
    await submit(idaPage, 'main button[type=submit]');
    await idaPage.goto(`${server.base}/vidora/mine/${film.project}`);
    await idaPage.click('#delete-film');
    await until(idaPage, () => document.getElementById('confirm').open, 'the question');
    await submit(idaPage, '#confirm-yes');
    assert.equal(await idaPage.$(`.films a[href="/vidora/mine/${film.project}"]`), null);
    await page.goto(classUrl);
    assert.match(await page.$eval('.class-film.binned', (item) => item.textContent), /Idas drage[\s\S]*I papirkurven/);
    assert.equal(await page.$('.class-film.binned input[name=film]'), null, 'no gallery for a film in the bin');
    await page.$eval('.class-film.binned', (item) => item.scrollIntoView({ block: 'center' }));
    await shot(page, 'class-film-binned');
    await checkAccessibility(page, 'the class page with a film in a bin');
    await submit(page, '.class-film.binned .film-restore');
    assert.match(await page.$eval('main [role=status], main .message', (p) => p.textContent), /hentet tilbage/);
    assert.equal(await page.$('.class-film.binned'), null);
    await idaPage.goto(`${server.base}/vidora/mine`);
    assert.ok(await idaPage.$(`.films a[href="/vidora/mine/${film.project}"]`), 'back in her list');
    await idaAgain.close();

    // "Ny kode" and "Tag ud af klassen" ask first, the safe answer in front and focused.
    await page.goto(classUrl);
    const noahRow = '.pupils li:nth-child(2)';
    await submit(page, `${noahRow} form[action$="/kode"] button`);
    assert.match(page.url(), /\/elever\/\d+\/kode$/);
    await focusedOnNo(page);
    assert.deepEqual(await page.$$eval('.answers a, .answers button', (items) => items.map((item) => item.id)),
      ['answer-no', 'answer-yes'], 'the safe answer first');
    await checkAccessibility(page, 'the question before a new password');
    await Promise.all([page.waitForNavigation(), page.keyboard.press('Enter')]);
    assert.equal(page.url(), classUrl, 'Enter on the question keeps the password');
    assert.equal((await studioLogin(server.base, cards[1].name, cards[1].password)).success, true);
    await submit(page, `${noahRow} form[action$="/ud"] button`);
    await focusedOnNo(page);
    await checkAccessibility(page, 'the question before taking a pupil out');
    await submit(page, '#answer-yes');
    assert.deepEqual(await page.$$eval('.taken-out .login', (items) => items.map((item) => item.textContent)), [`noah ${tag}`]);
    assert.ok(!(await page.$$eval('.pupils:not(.taken-out) .login', (items) => items.map((item) => item.textContent))).includes(`noah ${tag}`));
    await shot(page, 'class-taken-out');
    await checkAccessibility(page, 'the class page with a pupil taken out');
    await submit(page, '.taken-out button');
    assert.equal(await page.$('.taken-out'), null, 'back in the class');
    assert.ok((await page.$$eval('.pupils .login', (items) => items.map((item) => item.textContent))).includes(`noah ${tag}`));
    // Deleting the class asks the same way.
    await page.goto(`${classUrl}/slet`);
    await focusedOnNo(page);
    await checkAccessibility(page, 'the question before deleting the class');
    await submit(page, '#answer-no');
    assert.equal(page.url(), classUrl);

    assert.deepEqual(outside, [], 'no request leaves the server');
    assert.deepEqual(problems, []);
    assert.ok(!server.log().includes(ida.password) && !server.log().includes(ida.name), 'no pupil in the log');
  } finally {
    await close();
    await server.stop();
  }
});
