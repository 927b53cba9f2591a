// The web version's pages as a child and a teacher meet them, at a phone's, a tablet's and a
// desktop's size: every page has the header and a way on and passes the accessibility checks,
// a teacher lands on the classes, logging out says so, and the pupils' sheet keeps every card's
// text inside its card at any name length, on screen and printed.
// Usage: node pages.test.mjs SERVER_BINARY [SCREENSHOT_DIR]
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { checkAccessibility } from './accessibility.mjs';
import { launch } from './chromium.mjs';
import { becomeTeacher } from './filmFlow.mjs';
import { createAccount, startServer } from './webServer.mjs';

const [binary, shots] = process.argv.slice(2);
const SIZES = [
  { name: 'phone', width: 390, height: 844, isMobile: true, hasTouch: true },
  { name: 'tablet', width: 768, height: 1024, isMobile: true, hasTouch: true },
  { name: 'desktop', width: 1024, height: 768 },
];

async function shot(page, name) {
  if (!shots) return;
  mkdirSync(shots, { recursive: true });
  await page.screenshot({ path: join(shots, `web-${name}.png`), fullPage: true });
}

async function submit(page, selector) {
  await Promise.all([page.waitForNavigation(), page.click(selector)]);
}

async function logIn(page, base, user) {
  await page.goto(`${base}/vidora/login`);
  await page.type('#name', user.name);
  await page.type('#password', user.password);
  await submit(page, 'main button[type=submit]');
}

// The header with the logo home, its picture silent beside the name it shows, and no page wider
// than the screen.
async function checkFrame(page, state) {
  const frame = await page.evaluate(() => ({
    home: document.querySelector('header.bar a.logo')?.getAttribute('href'),
    alt: document.querySelector('header.bar a.logo img')?.getAttribute('alt'),
    name: document.querySelector('header.bar a.logo')?.textContent.trim(),
    wider: document.documentElement.scrollWidth > window.innerWidth,
  }));
  assert.deepEqual(frame, { home: '/vidora', alt: '', name: 'VIDORA', wider: false }, state);
  await checkAccessibility(page, state);
}

test('every page has the header and a way on, and passes the checks at every size', { timeout: 240000 }, async () => {
  const server = await startServer(binary);
  const { browser, close } = await launch();
  try {
    const user = { name: 'Karl', password: 'karls lange kode' };
    await createAccount(server.base, user.name, user.password);
    for (const size of SIZES) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.setViewport(size);
      for (const [path, state] of [['/vidora/login', 'the login page'], ['/vidora/glemt', 'the forgot page'],
        ['/vidora/om', 'the about page'], ['/_filmbrowser/guides/stafet.html', 'a tutorial guide']]) {
        assert.equal((await page.goto(`${server.base}${path}`)).status(), 200, path);
        await checkFrame(page, `${state} (${size.name})`);
      }
      // An address that is not there: the header, and for a stranger the login and the films.
      for (const path of ['/vidora/findes-ikke', '/noget/helt/andet']) {
        assert.equal((await page.goto(`${server.base}${path}`)).status(), 404, path);
        await checkFrame(page, `a missing page (${size.name})`);
        assert.deepEqual(await page.$$eval('main a', (links) => links.map((a) => a.getAttribute('href'))),
          ['/vidora/login', '/vidora/film'], path);
      }
      await shot(page, `missing-${size.name}`);
      await logIn(page, server.base, user);
      assert.match(page.url(), /\/vidora\/mine$/);
      await page.goto(`${server.base}/vidora/findes-ikke`);
      await checkFrame(page, `a missing page, logged in (${size.name})`);
      assert.deepEqual(await page.$$eval('main a', (links) => links.map((a) => a.getAttribute('href'))), ['/vidora']);
      await submit(page, '.logout button');
      assert.equal(await page.$eval('main [role=status]', (p) => p.textContent), 'Du er logget ud.');
      await checkFrame(page, `the login page after logging out (${size.name})`);
      await context.close();
    }
  } finally {
    await close();
    await server.stop();
  }
});

test('a teacher lands on the classes, and the sheet keeps every card\'s text inside it', { timeout: 240000 }, async () => {
  const server = await startServer(binary);
  const { browser, close } = await launch();
  try {
    const teacher = { name: 'Birgit', password: 'birgits lange kode' };
    await createAccount(server.base, teacher.name, teacher.password);
    const page = await browser.newPage();
    await logIn(page, server.base, teacher);
    await becomeTeacher(page, server, 'birgit@skole.dk');
    await submit(page, '.logout button');
    await logIn(page, server.base, teacher);
    assert.match(page.url(), /\/vidora\/klasser$/, 'a teacher lands on "Mine klasser"');

    await page.type('#class-name', 'Skovbørnehavens store stjerneklasse 2027');
    await submit(page, 'main button[type=submit]');
    const long = 'Karoline-Elisabeth-Margrethe-Wilhelmine von Sommerfeldt-Gyldenstjerne';
    const names = ['Bo', 'Ida', 'Maximilianus', long, 'Wwwwwwwwwwwwwwwwwwww'];
    await page.type('#names', names.join('\n'));
    await submit(page, '#make-pupils');
    assert.equal((await page.$$('.login-card')).length, names.length);
    // The words of each password stand apart, and the card says where to log in.
    const cards = await page.$$eval('.login-card', (items) => items.map((card) => {
      const words = [...card.querySelectorAll('.card-password .word')].map((word) => word.getBoundingClientRect());
      return { words: words.length, password: card.querySelector('.card-password').textContent,
        // A word on a line of its own (a narrow card) stands apart too.
        gaps: words.slice(1).map((word, i) => (word.top > words[i].top ? 1000 : word.left - words[i].right)),
        address: card.querySelector('.card-address').textContent };
    }));
    for (const card of cards) {
      assert.equal(card.words, 3, JSON.stringify(card));
      assert.match(card.password, /^[a-z]+$/, 'typed without gaps');
      for (const gap of card.gaps) assert.ok(gap >= 6, `a visible gap between the words: ${JSON.stringify(card)}`);
      assert.equal(card.address, `${server.base}/vidora`);
    }
    // What of a card (or a row: selector) reaches out of it, or is wider than itself.
    const outside = (selector = '.login-card') => page.$$eval(selector, (items) => items.flatMap((card) => {
      const box = card.getBoundingClientRect();
      return [...card.querySelectorAll('*')].filter((part) => {
        const inner = part.getBoundingClientRect();
        if (inner.width === 0 && inner.height === 0) return false; // not drawn (a form's hidden field)
        return inner.right > box.right + 0.5 || inner.left < box.left - 0.5 || part.scrollWidth > part.clientWidth + 1;
      }).map((part) => `${card.firstElementChild.textContent}: ${part.className} "${part.textContent}"`);
    }));
    // Only the widths: a change to touch or mobile reloads the page, and the sheet is a form's answer.
    for (const size of SIZES) {
      await page.setViewport({ width: size.width, height: size.height });
      assert.deepEqual(await outside(), [], `every text inside its card (${size.name})`);
      assert.equal(await page.evaluate(() => document.documentElement.scrollWidth > window.innerWidth), false, size.name);
      await shot(page, `class-sheet-${size.name}`);
      await checkAccessibility(page, `the sheet (${size.name})`);
    }
    await page.emulateMediaType('print');
    await page.setViewport({ width: 794, height: 1123 }); // A4 at 96 dpi
    assert.deepEqual(await outside(), [], 'every text inside its card, printed');
    await page.emulateMediaType('screen');

    // The class page with its long names, a pupil taken out, and the question before it.
    await submit(page, 'main a.back');
    const classUrl = page.url();
    await submit(page, '.pupils li:first-child form[action$="/ud"] button');
    for (const size of SIZES) {
      await page.setViewport(size);
      await checkFrame(page, `the question before taking a pupil out (${size.name})`);
      await shot(page, `class-question-${size.name}`);
    }
    await submit(page, '#answer-yes');
    assert.equal(page.url(), `${classUrl}?besked=pupils_taken_out`);
    assert.deepEqual(await page.$$eval('.pupils .first', (items) => items.map((item) => item.textContent)),
      [...names.slice(1), names[0]], 'each pupil once, the one taken out apart');
    for (const size of SIZES) {
      await page.setViewport(size);
      await checkFrame(page, `the class page with a pupil taken out (${size.name})`);
      assert.deepEqual(await outside('.pupil'), [], `every name inside its row (${size.name})`);
      await shot(page, `class-${size.name}`);
    }
  } finally {
    await close();
    await server.stop();
  }
});
