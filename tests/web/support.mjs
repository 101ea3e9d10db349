// What the browser tests share: the built page served on the loopback address, the system's
// Chromium (never a downloaded one) driven by playwright-core, and helpers that wait with a
// deadline of seconds for what the machine shows.
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serve } from '../../web/serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, '../..');
export const site = process.env.KELVANE_WEB_SITE ?? path.join(root, 'build-web/site');
export const kelvaneRun = process.env.KELVANE_RUN ?? path.join(root, 'build/bin/kelvane-run');
export const SECONDS = 1000;

// Chromium as installed by the system: a setting, or the first of the usual names on PATH.
function findChromium() {
  if (process.env.KELVANE_CHROMIUM) return process.env.KELVANE_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    const found = spawnSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' });
    if (found.status === 0 && found.stdout.trim()) return found.stdout.trim();
  }
  throw new Error('No Chromium found on PATH (set KELVANE_CHROMIUM to its path)');
}

// One server and one browser for a test file; a new page (with fresh storage) per test.
export async function startBrowser() {
  if (!existsSync(path.join(site, 'kelvane.wasm')))
    throw new Error(`The web page is not built in ${site} (tools/dev web builds it)`);
  const server = await serve(site, 0);
  const browser = await chromium.launch({
    executablePath: findChromium(),
    timeout: 20 * SECONDS,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
  const url = `http://127.0.0.1:${server.address().port}/`;
  return {
    url,
    // A page of the site (the machine's page unless `path` says another), once it has
    // started (`started`: the machine's page only).
    async newPage({ width = 1280, height = 900, path: file = '', storage = null,
                    started = file === '' } = {}) {
      const context = await browser.newContext({
        viewport: { width, height }, deviceScaleFactor: 1, acceptDownloads: true,
      });
      context.setDefaultTimeout(10 * SECONDS);
      if (storage)
        await context.addInitScript((items) => {
          if (sessionStorage.getItem('kelvane-test-seeded')) return;
          sessionStorage.setItem('kelvane-test-seeded', '1');
          for (const [key, value] of Object.entries(items)) localStorage.setItem(key, value);
        }, storage);
      const page = await context.newPage();
      const errors = [];
      page.on('pageerror', (error) => errors.push(error.message));
      page.errors = errors;
      await page.goto(url + file);
      if (started)
        await page.waitForFunction(() => window.kelvane?.started === true, null,
                                   { timeout: 10 * SECONDS });
      return page;
    },
    async close() {
      await browser.close();
      await new Promise((resolve) => server.close(resolve));
    },
  };
}

export function screenText(page) {
  return page.evaluate(() => window.kelvane.screenText());
}

// Waits until the screen shows `text`; fails with the screen when it does not in time.
export async function waitForScreen(page, text, seconds = 10) {
  try {
    await page.waitForFunction((t) => window.kelvane.screenText().includes(t), text,
                               { timeout: seconds * SECONDS, polling: 50 });
  } catch {
    throw new Error(`"${text}" did not appear within ${seconds} s. Screen:\n` +
                    await screenText(page));
  }
}

// Types on the page's keyboard into the machine's screen.
export async function typeLine(page, text) {
  await page.locator('#screen').focus();
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
}

// Waits until the page has typed the whole of a text (the paste box or a file).
export async function waitForTyping(page, seconds = 10) {
  await page.waitForFunction(() => !window.kelvane.typing(), null,
                             { timeout: seconds * SECONDS, polling: 50 });
}

export function tempDir() {
  return mkdtempSync(path.join(tmpdir(), 'kelvane-web-'));
}

// Runs the desktop program's headless runner; returns its standard output.
export function runDesktop(args) {
  if (!existsSync(kelvaneRun))
    throw new Error(`${kelvaneRun} is missing (build the desktop program first)`);
  return execFileSync(kelvaneRun, args, { encoding: 'utf8', timeout: 20 * SECONDS });
}
