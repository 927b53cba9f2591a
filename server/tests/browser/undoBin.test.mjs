// "Fortryd" on the film page and the recycle bin of "Mine film" as a child uses them, at phone and
// desktop sizes, in a real browser against the real server.
// Usage: node undoBin.test.mjs SERVER_BINARY [SCREENSHOT_DIR]
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { checkAccessibility } from './accessibility.mjs';
import { launch } from './chromium.mjs';
import { deleteFrame, logIn, openFilm, saved, stripOrder, until, withFilm } from './filmFlow.mjs';
import { TABLET, allSaved, cameraArgs, cameraOn, cameraVideo, newFilm, serverFrames, startAccount, studioPage, tap }
  from './studioFlow.mjs';
import { startServer } from './webServer.mjs';

const [binary, shots] = process.argv.slice(2);
const SIZES = {
  phone: { width: 390, height: 844, hasTouch: true, isMobile: true, deviceScaleFactor: 1 },
  desktop: { width: 1280, height: 800, deviceScaleFactor: 1 },
};
const UNDONE = 'Den sidste ændring er fortrudt.';

async function shot(page, name) {
  if (!shots) return;
  mkdirSync(shots, { recursive: true });
  await page.screenshot({ path: join(shots, `undo-bin-${name}.png`), fullPage: true });
}

const undoOff = (page) => page.$eval('#undo', (b) => b.getAttribute('aria-disabled'));

async function pressUndo(page) {
  await page.click('#undo');
  await until(page, (said) => document.getElementById('status').textContent === said, `"${UNDONE}"`, UNDONE);
}

for (const size of Object.keys(SIZES)) {
  test(`"Fortryd" takes edits back, also after a reload (${size})`, { timeout: 120000 }, async () => {
    await withFilm(binary, { frames: 5, viewport: SIZES[size], loggedIn: true }, async ({ page, url }) => {
      await openFilm(page, url);
      const order = await stripOrder(page);
      assert.equal(await undoOff(page), 'true', 'nothing to undo in a film as exported');

      await deleteFrame(page, `#strip .frame[data-image="${order[1]}"]`);
      assert.deepEqual(await stripOrder(page), [order[0], ...order.slice(2)]);
      assert.equal(await undoOff(page), 'false');
      await page.$eval('#undo', (b) => b.scrollIntoView({ block: 'center' }));
      await shot(page, `film-after-delete-${size}`);
      await checkAccessibility(page, `the film page with "Fortryd" (${size})`);
      await pressUndo(page);
      assert.deepEqual(await stripOrder(page), order, 'the frame is back in its place');
      assert.equal(await undoOff(page), 'true');

      // A new title, then a reload: the history is the server's.
      await page.$eval('#title', (input) => { input.value = ''; });
      await page.type('#title', 'Skibet sejler');
      await page.keyboard.press('Enter');
      await saved(page);
      await page.click('#fps button[data-fps="12"]');
      await saved(page);
      await openFilm(page, url);
      assert.equal(await page.$eval('#film-heading', (h) => h.textContent), 'Skibet sejler');
      await pressUndo(page);
      assert.equal(await page.$eval('#fps button[aria-pressed="true"]', (b) => b.dataset.fps), '6');
      await pressUndo(page);
      assert.equal(await page.$eval('#film-heading', (h) => h.textContent), 'Skibet');
      await shot(page, `film-undone-${size}`);
      // Pressed once more: nothing is left, and the page says so.
      await page.click('#undo');
      await until(page, () => document.getElementById('status').textContent === 'Der er ikke mere at fortryde.',
        'what an empty history says');
    });
  });

  test(`a deleted film waits in "Papirkurv" and comes back or goes for good (${size})`, { timeout: 120000 }, async () => {
    await withFilm(binary, { frames: 5, viewport: SIZES[size], loggedIn: true }, async ({ server, film, page, url }) => {
      const listed = () => page.$(`.films a[href="/vidora/mine/${film.project}"]`);
      await openFilm(page, url);
      await page.click('#delete-film');
      await until(page, () => document.getElementById('confirm').open, 'the question');
      assert.match(await page.$eval('#confirm-question', (p) => p.textContent), /papirkurven i 30 dage/);
      await Promise.all([page.waitForNavigation(), page.click('#confirm-yes')]);
      assert.match(page.url(), /\/vidora\/mine$/);
      assert.equal(await listed(), null, 'out of the list at once');

      await Promise.all([page.waitForNavigation(), page.click('#bin-link')]);
      assert.match(page.url(), /\/vidora\/mine\/papirkurv$/);
      assert.deepEqual(await page.$$eval('#bin .film-title', (titles) => titles.map((t) => t.textContent)), ['Skibet']);
      await until(page, () => [...document.querySelectorAll('#bin img')].every((img) => img.complete && img.naturalWidth > 0),
        'the first frame in the bin');
      await shot(page, `bin-${size}`);
      await checkAccessibility(page, `"Papirkurv" with a film (${size})`);

      await Promise.all([page.waitForNavigation(), page.click('#bin .bin-restore')]);
      assert.equal(await page.$('#bin'), null);
      assert.ok(await page.$('#bin-empty'), 'the bin is empty');
      await shot(page, `bin-empty-${size}`);
      await page.goto(`${server.base}/vidora/mine`);
      assert.ok(await listed(), 'back in the list');
      await openFilm(page, url);
      assert.equal((await stripOrder(page)).length, 5, 'with every frame');

      // Deleted again, then for good: asked first, "Nej" keeps it.
      await page.click('#delete-film');
      await until(page, () => document.getElementById('confirm').open, 'the question');
      await Promise.all([page.waitForNavigation(), page.click('#confirm-yes')]);
      await page.goto(`${server.base}/vidora/mine/papirkurv`);
      await Promise.all([page.waitForNavigation(), page.click('#bin .bin-delete')]);
      assert.equal(await page.$eval('main h1', (h) => h.textContent), 'Slet filmen for altid?');
      await shot(page, `bin-delete-question-${size}`);
      await checkAccessibility(page, `the question before deleting for good (${size})`);
      await Promise.all([page.waitForNavigation(), page.click('#answer-no')]);
      assert.ok(await page.$('#bin .bin-delete'), 'kept');
      await Promise.all([page.waitForNavigation(), page.click('#bin .bin-delete')]);
      await Promise.all([page.waitForNavigation(), page.click('#answer-yes')]);
      assert.ok(await page.$('#bin-empty'), 'gone for good');
      assert.equal((await page.goto(url)).status(), 404);
    });
  });
}

test('"Fortryd" in the browser studio takes the last frame back, and the one before', { timeout: 180000 }, async () => {
  const server = await startServer(binary);
  const { browser, close } = await launch({ extraArgs: cameraArgs(cameraVideo(server.work)) });
  try {
    const problems = [];
    const page = await studioPage(browser, problems);
    const user = await startAccount(server, 'Emil');
    await logIn(page, server.base, user);
    const film = await newFilm(page, 'Fortrudt');
    await cameraOn(page);
    await tap(page, 3);
    await allSaved(page);
    const taken = (await serverFrames(page, film)).map((f) => f.image);
    assert.equal(taken.length, 3);
    const strip = () => page.$$eval('#strip .frame', (items) => items.map((item) => Number(item.dataset.image)));
    await until(page, () => document.querySelectorAll('#strip .frame').length === 3, 'three frames in the strip');
    assert.equal(await undoOff(page), 'false');
    await shot(page, 'studio-before-undo-tablet');
    for (const size of ['tablet', 'phone']) {
      await page.setViewport(size === 'phone' ? { ...SIZES.phone, isMobile: false } : TABLET);
      await page.click('#undo');
      await until(page, (n) => document.querySelectorAll('#strip .frame').length === n, 'a frame fewer', size === 'phone' ? 1 : 2);
      await until(page, (said) => document.getElementById('edit-status').textContent === said, `"${UNDONE}"`, UNDONE);
      await shot(page, `studio-undone-${size}`);
      await checkAccessibility(page, `the studio after "Fortryd" (${size})`);
    }
    assert.deepEqual(await strip(), [taken[0]]);
    assert.deepEqual((await serverFrames(page, film)).map((f) => f.image), [taken[0]], 'the server has the frame before');
    // A frame taken after the undo lands at the end again.
    await page.setViewport(TABLET);
    await tap(page, 1);
    await allSaved(page);
    const after = (await serverFrames(page, film)).map((f) => f.image);
    assert.equal(after.length, 2);
    assert.equal(after[0], taken[0]);
    assert.deepEqual(problems, [], 'no script error');
  } finally {
    await close();
    await server.stop();
  }
});
