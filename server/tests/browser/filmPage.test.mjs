// The film page as a child uses it with a finger, with the keyboard alone, and on a network that
// drops a request, in a real browser against the real server.
// Usage: node filmPage.test.mjs SERVER_BINARY
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { launch } from './chromium.mjs';
import { becomeTeacher, logIn, openFilm, saved, stripOrder, until, withFilm } from './filmFlow.mjs';
import { createAccount, exportFilm, makeMedia, startServer } from './webServer.mjs';

const [binary] = process.argv.slice(2);
const PHONE = { width: 390, height: 844, hasTouch: true, isMobile: true, deviceScaleFactor: 1 };

// The centre of the n-th frame's picture, in the viewport.
async function frameCentre(page, n) {
  return page.$eval(`#strip .frame:nth-child(${n + 1}) img`, (img) => {
    const box = img.getBoundingClientRect();
    return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
  });
}

async function touch(cdp, type, points) {
  await cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points.map(({ x, y }) => ({ x, y })) });
}

// A finger that moves from `from` to `to` in steps (each a touch move, as a real finger sends).
async function slide(cdp, from, to, steps = 12) {
  for (let i = 1; i <= steps; i++)
    await touch(cdp, 'touchMove', [{ x: from.x + ((to.x - from.x) * i) / steps, y: from.y + ((to.y - from.y) * i) / steps }]);
}

test('a finger holds a frame to pick it up and drags it; a swipe only scrolls the strip', { timeout: 120000 }, async () => {
  await withFilm(binary, { frames: 8 }, async ({ film, page, url }) => {
    await page.setViewport(PHONE);
    await logIn(page, new URL(url).origin, { name: 'Alma', password: 'almas gode kode' });
    await openFilm(page, url);
    const cdp = await page.createCDPSession();

    // Held still, the second frame lifts; dragged onto the first frame's left half, it goes first.
    // A finger moving left would scroll the strip on: it stays where it was.
    await page.$eval('#strip', (strip) => { strip.scrollIntoView({ block: 'center' }); strip.scrollLeft = 0; });
    const second = await frameCentre(page, 1);
    await touch(cdp, 'touchStart', [second]);
    await until(page, () => document.querySelector('#strip .frame.lifted') !== null, 'the frame to lift');
    const first = await page.$eval('#strip .frame:first-child', (item) => {
      const box = item.getBoundingClientRect();
      return { x: box.left + 20, y: box.top + 40 };
    });
    await slide(cdp, second, first);
    assert.deepEqual(await page.evaluate(() => [document.getElementById('strip').scrollLeft, window.scrollX]), [0, 0],
      'the drag scrolls neither the strip nor the page');
    await touch(cdp, 'touchEnd', []);
    await saved(page);
    const images = film.images;
    assert.deepEqual(await stripOrder(page), [images[1], images[0], ...images.slice(2)]);
    assert.equal(await page.$('#strip .lifted, #strip .drop-before, #strip .drop-after'), null, 'the marks go');

    // A finger that moves at once scrolls the strip and moves no frame, and a swipe to the right
    // at the strip's start stays on the page.
    const order = await stripOrder(page);
    const start = await frameCentre(page, 1);
    await touch(cdp, 'touchStart', [start]);
    await slide(cdp, start, { x: start.x - 200, y: start.y }, 8);
    await touch(cdp, 'touchEnd', []);
    await until(page, () => document.getElementById('strip').scrollLeft > 0, 'the strip to scroll');
    await page.$eval('#strip', (strip) => { strip.scrollLeft = 0; });
    const back = await frameCentre(page, 0);
    await touch(cdp, 'touchStart', [back]);
    await slide(cdp, back, { x: back.x + 250, y: back.y }, 8);
    await touch(cdp, 'touchEnd', []);
    await new Promise((resolve) => setTimeout(resolve, 500)); // what a swipe back would need to start
    assert.equal(page.url(), url, 'no swipe leaves the page');
    assert.deepEqual(await page.evaluate(() => [getComputedStyle(document.getElementById('strip')).overscrollBehaviorX,
      getComputedStyle(document.documentElement).overscrollBehaviorX]), ['contain', 'none'],
    'the strip keeps its swipes, and no sideways swipe on the page goes back');
    assert.deepEqual(await stripOrder(page), order, 'no frame moved');
    assert.equal(await page.$('#strip .lifted'), null);
  });
});

// Where the focus is: the element's id, the frame it is in (image id and place) and which of
// the frame's controls it is.
function focused(page) {
  return page.evaluate(() => {
    const element = document.activeElement;
    const frame = element.closest('#strip .frame');
    return { id: element.id, tag: element.tagName, key: element.dataset?.key ?? null, href: element.getAttribute('href'),
      frame: frame ? Number(frame.dataset.image) : null, index: frame ? Number(frame.dataset.index) : null };
  });
}

// Presses Tab until `wanted(focus)` holds; the presses it took.
async function tabTo(page, wanted, what, limit = 40, keys = 'Tab') {
  for (let presses = 1; presses <= limit; presses++) {
    if (keys === 'Tab') await page.keyboard.press('Tab');
    else {
      await page.keyboard.down('Shift');
      await page.keyboard.press('Tab');
      await page.keyboard.up('Shift');
    }
    if (wanted(await focused(page))) return presses;
  }
  throw new Error(`${limit} presses of ${keys} never reached ${what}`);
}

async function press(page, key, shift = false) {
  if (shift) await page.keyboard.down('Shift');
  await page.keyboard.press(key);
  if (shift) await page.keyboard.up('Shift');
}

test('with the keyboard alone: log in, edit in the strip, skip it, and take the film home as MP4', { timeout: 200000 }, async () => {
  await withFilm(binary, { frames: 24 }, async ({ server, user, film, page, url }) => {
    await page.setViewport({ width: 1024, height: 768 });
    await page.goto(`${server.base}/vidora/login`);
    await tabTo(page, (f) => f.id === 'name', 'the name');
    await page.keyboard.type(user.name);
    await press(page, 'Tab');
    assert.equal((await focused(page)).id, 'password');
    await page.keyboard.type(user.password);
    await Promise.all([page.waitForNavigation(), press(page, 'Enter')]);
    assert.match(page.url(), /\/vidora\/mine$/);
    await tabTo(page, (f) => f.href === new URL(url).pathname, 'the film');
    await Promise.all([page.waitForNavigation(), press(page, 'Enter')]);
    assert.equal(page.url(), url);
    await until(page, () => document.querySelectorAll('#strip .frame').length > 0, 'the strip');

    // From the title every control after the strip is a few presses away: the strip is one stop.
    await tabTo(page, (f) => f.id === 'title', 'the title');
    const stops = [];
    await tabTo(page, (f) => { stops.push(f); return f.id === 'delete-film'; }, '"Slet filmen"', 60);
    assert.equal(stops.filter((f) => f.frame !== null).length, 1, 'the strip is one Tab stop');
    assert.equal(stops[1].index, 0, 'the strip is entered at its first frame');
    const reached = stops.map((f) => f.id);
    for (const id of ['mp4', 'delete-film']) assert.ok(reached.includes(id), `${id} is reached`);
    assert.ok(stops.filter((f) => f.tag === 'BUTTON' && f.id === '').length >= 6 + 21, 'the rates and the music are reached');

    // Inside the strip: the arrows go from frame to frame, + and − hold, Shift and an arrow
    // moves; after every change the focus is on the same frame.
    await tabTo(page, (f) => f.frame !== null, 'the strip', 60, 'Shift+Tab');
    await press(page, 'ArrowRight');
    const chosen = await focused(page);
    assert.deepEqual([chosen.frame, chosen.index], [film.images[1], 1]);
    const label = () => page.evaluate(() => document.activeElement.getAttribute('aria-label'));
    for (const [key, shift, index, hold] of [['+', false, 1, '×2'], ['ArrowRight', true, 2, '×2'],
      ['ArrowLeft', true, 1, '×2'], ['-', false, 1, '×1']]) {
      await press(page, key, shift);
      await saved(page);
      await page.evaluate(() => { document.getElementById('status').textContent = ''; });
      const now = await focused(page);
      assert.deepEqual([now.frame, now.index], [film.images[1], index], `after ${shift ? 'Shift+' : ''}${key}`);
      assert.match(await label(), new RegExp(`${hold}$`));
    }
    assert.deepEqual((await stripOrder(page)).slice(0, 3), film.images.slice(0, 3));

    // Delete asks, with the focus on "Nej, behold det": Enter keeps the frame.
    await press(page, 'Delete');
    await until(page, () => document.getElementById('confirm-frame').open, 'the frame question');
    assert.equal((await focused(page)).id, 'confirm-frame-no');
    await press(page, 'Enter');
    assert.equal((await focused(page)).frame, film.images[1], 'the focus is back on the frame');
    await press(page, 'Delete');
    await until(page, () => document.getElementById('confirm-frame').open, 'the frame question again');
    await press(page, 'Tab');
    assert.equal((await focused(page)).id, 'confirm-frame-yes');
    await press(page, 'Enter');
    await saved(page);
    const after = await focused(page);
    assert.deepEqual([after.frame, after.index], [film.images[2], 1], 'the focus is on the next frame');
    assert.match(await label(), / af 23, /, 'one frame fewer');

    // The skip link leads past the strip, to the frame rates.
    await tabTo(page, (f) => f.tag === 'A', 'the skip link', 2, 'Shift+Tab');
    await press(page, 'Enter');
    await press(page, 'Tab');
    assert.equal(await page.evaluate(() => document.activeElement.closest('fieldset')?.id), 'fps');

    // "Hent som MP4" keeps the focus while the film is made; then its link is the next stops.
    await tabTo(page, (f) => f.id === 'mp4', '"Hent som MP4"');
    await press(page, 'Enter');
    assert.equal((await focused(page)).id, 'mp4');
    await until(page, () => !document.getElementById('mp4-link').hidden, 'the MP4');
    assert.equal((await focused(page)).id, 'mp4', 'the focus stayed on the button');
    await tabTo(page, (f) => f.id === 'mp4-link', 'the link to the MP4', 3);
    const head = await page.evaluate(async () => {
      const response = await fetch(document.activeElement.href);
      return new TextDecoder().decode(new Uint8Array(await response.arrayBuffer()).slice(4, 8));
    });
    assert.equal(head, 'ftyp', 'the link gives the MP4');

    // "Slet filmen" asks with the focus on "Nej, behold den"; Escape gives the focus back.
    await tabTo(page, (f) => f.id === 'delete-film', '"Slet filmen"', 3, 'Shift+Tab');
    await press(page, 'Enter');
    await until(page, () => document.getElementById('confirm').open, 'the question');
    assert.equal((await focused(page)).id, 'confirm-no');
    await press(page, 'Escape');
    assert.equal((await focused(page)).id, 'delete-film');
  });
});

test('Tab enters a strip scrolled by hand at the first frame in view', { timeout: 120000 }, async () => {
  await withFilm(binary, { frames: 40 }, async ({ server, user, film, page, url }) => {
    await page.setViewport({ width: 1024, height: 768 });
    await logIn(page, server.base, user);
    await openFilm(page, url);
    const scrolledTo = 20;
    await page.$eval('#strip', (strip, to) => { strip.scrollLeft = to * 178; }, scrolledTo);
    await until(page, (image) => document.querySelector(`#strip .frame[data-image="${image}"]`) !== null,
      'the frames in view', film.images[scrolledTo]);
    await page.focus('#title');
    await tabTo(page, (f) => f.frame !== null, 'the strip', 3);
    const entered = await focused(page);
    assert.deepEqual([entered.index, entered.frame], [scrolledTo, film.images[scrolledTo]]);
  });
});

test('a control clicked on a frame keeps the focus once the strip is made anew', { timeout: 120000 }, async () => {
  await withFilm(binary, { frames: 6 }, async ({ server, user, film, page, url }) => {
    await logIn(page, server.base, user);
    await openFilm(page, url);
    const image = film.images[2];
    // Each control of the third frame in turn; − and ← after + and → keep them enabled.
    for (const key of ['more', 'more', 'less', 'right', 'left']) {
      await page.click(`#strip .frame[data-image="${image}"] [data-key="${key}"]`);
      await saved(page);
      await page.evaluate(() => { document.getElementById('status').textContent = ''; });
      const now = await focused(page);
      assert.deepEqual([now.frame, now.key], [image, key], `after ${key}`);
    }
    // ← on the second frame makes it the first: ← is disabled there, the frame takes the focus.
    await page.click(`#strip .frame[data-image="${film.images[1]}"] [data-key="left"]`);
    await saved(page);
    const first = await focused(page);
    assert.deepEqual([first.frame, first.index, first.key, first.tag], [film.images[1], 0, null, 'LI']);
  });
});

// Lets the page's requests through, but fails the next `times` requests that `rule` picks as a
// lost connection would; counts the requests each rule saw.
async function failing(page) {
  const rules = [];
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    const rule = rules.findLast((r) => r.matches(request)); // the newest rule for a request
    if (rule) rule.seen++;
    if (rule && rule.times > 0) {
      rule.times--;
      request.abort('failed');
    } else request.continue();
  });
  return (matches, times = 1) => {
    const rule = { matches, times, seen: 0 };
    rules.push(rule);
    return rule;
  };
}

const posting = (pattern) => (request) => request.method() === 'POST' && pattern.test(new URL(request.url()).pathname);
const asking = (pattern) => (request) => request.method() === 'GET' && pattern.test(new URL(request.url()).pathname);

// After a lost request the MP4 box says so and offers "Prøv igen", which then makes the film.
async function mp4AfterLoss(page, rule, what) {
  await page.click('#mp4');
  await until(page, () => !document.getElementById('mp4-retry').hidden, `"Prøv igen" after the lost ${what}`);
  assert.deepEqual(await page.evaluate(() => ({ text: document.getElementById('mp4-text').textContent,
    busy: document.getElementById('mp4').getAttribute('aria-disabled') })),
  { text: 'Ingen forbindelse til serveren. Prøv igen.', busy: null }, `what a lost ${what} says`);
  assert.equal(rule.times, 0);
  await page.click('#mp4-retry');
  await until(page, () => !document.getElementById('mp4-link').hidden, `the MP4 after the lost ${what}`);
  assert.equal(await page.$eval('#mp4-retry', (b) => b.hidden), true);
}

test('a lost request in "Hent som MP4" and "Slet filmen" is said, and trying again works', { timeout: 120000 }, async () => {
  await withFilm(binary, { frames: 4 }, async ({ server, user, page, url }) => {
    await logIn(page, server.base, user);
    const fail = await failing(page);
    await openFilm(page, url);

    const start = fail(posting(/\/render$/));
    await mp4AfterLoss(page, start, 'start');
    assert.equal(start.seen, 2, 'the start is asked again');

    // A lost progress request keeps the film being made: trying again follows the same one.
    const renders = fail(posting(/\/render$/), 0);
    fail(asking(/^\/vidora\/api\/render\//));
    await mp4AfterLoss(page, renders, 'progress');
    assert.equal(renders.seen, 1, 'no second film is started');

    await page.click('#delete-film');
    await until(page, () => document.getElementById('confirm').open, 'the question');
    fail(posting(/\/bin$/));
    await page.click('#confirm-yes');
    await until(page, () => !document.getElementById('confirm-error').hidden, 'what went wrong');
    assert.deepEqual(await page.evaluate(() => ({ open: document.getElementById('confirm').open,
      said: document.getElementById('confirm-error').textContent,
      busy: document.getElementById('confirm-yes').getAttribute('aria-disabled') })),
    { open: true, said: 'Ingen forbindelse til serveren. Prøv igen.', busy: null });
    await Promise.all([page.waitForNavigation(), page.click('#confirm-yes')]);
    assert.match(page.url(), /\/vidora\/mine$/);
    assert.equal(await page.$(`a[href="${new URL(url).pathname}"]`), null, 'the film is gone');
  });
});

test('the class film page says a lost MP4 request and follows the same film when asked again', { timeout: 120000 }, async () => {
  const server = await startServer(binary);
  const { browser, close } = await launch();
  try {
    const teacher = { name: 'Bente', password: 'bentes lange kode' };
    await createAccount(server.base, teacher.name, teacher.password);
    const page = await browser.newPage();
    const submit = (selector) => Promise.all([page.waitForNavigation(), page.click(selector)]);
    await logIn(page, server.base, teacher);
    await becomeTeacher(page, server, 'bente@skole.dk');
    await page.type('#class-name', '4.A');
    await submit('main button[type=submit]');
    await page.type('#names', 'Ida');
    await submit('#make-pupils');
    const pupil = await page.$eval('.login-card', (card) => ({
      name: card.querySelector('.card-name').textContent, password: card.querySelector('.card-password').textContent }));
    const body = new URLSearchParams({ ...pupil, email: '', action: 'login' }).toString();
    const login = await (await fetch(`${server.base}/scripts/data.php`, { method: 'POST',
      headers: { 'Content-Type': 'application/x-www-form-urlencoded' }, body })).json();
    await exportFilm(server.base, { ...pupil, id: login.ID }, { title: 'Idas hest', fps: 6, track: 0,
      media: makeMedia(server.work, 3, 1) });
    await page.goBack();
    await page.reload();
    const fail = await failing(page);
    await submit('.class-film a.button');
    const renders = fail(posting(/\/mp4$/), 0);
    fail(asking(/\/mp4\/[0-9a-f]+$/));
    await mp4AfterLoss(page, renders, 'progress');
    assert.equal(renders.seen, 1, 'no second film is started');
  } finally {
    await close();
    await server.stop();
  }
});
