// Debian's chromium, headless, through puppeteer-core (which downloads no browser).
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, delimiter } from 'node:path';
import { existsSync } from 'node:fs';
import puppeteer from 'puppeteer-core';

export function findChromium() {
  if (process.env.VIDORA_CHROMIUM) return process.env.VIDORA_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(delimiter))
    for (const name of ['chromium', 'chromium-browser'])
      if (existsSync(join(dir, name))) return join(dir, name);
  throw new Error('chromium not found: install it (scripts/setup.sh) or set VIDORA_CHROMIUM');
}

// `extraArgs`: more switches (the fake camera of the studio's tests); `profile`: a profile folder
// the caller keeps (and removes), for a browser started again on it.
export async function launch({ extraArgs = [], profile: kept = null } = {}) {
  const profile = kept ?? mkdtempSync(join(tmpdir(), 'vidora-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
    '--autoplay-policy=no-user-gesture-required', '--window-size=1280,900', ...extraArgs];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args,
    defaultViewport: { width: 1280, height: 900 } });
  return { browser, close: async () => {
    await browser.close();
    if (!kept) rmSync(profile, { recursive: true, force: true });
  } };
}
