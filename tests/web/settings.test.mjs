// Settings: the toolbar's choices last in the browser's storage; damaged stored values fall
// back to their defaults; a bad clock gives a message.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { startBrowser, typeLine, waitForScreen } from './support.mjs';

let browser;
before(async () => { browser = await startBrowser(); });
after(async () => { await browser?.close(); });

// A kelvane.ini header: mark, language, RAM, flags, kHz (2), BASIC, zooms (4), addresses (4), 0.
function ini({ language = 1, ram = 1, khz = 1000, basic = 1, protect = 1 } = {}) {
  const bytes = [1, language, ram, protect, khz >> 8, khz & 255, basic, 0, 100, 0, 100,
                 0, 0, 0xF0, 0, 0, 0];
  return Buffer.from(bytes).toString('base64');
}

const toolbar = (page) => page.evaluate(() => ({
  basic: document.getElementById('basic').value,
  ram: document.getElementById('ram').value,
  khz: document.getElementById('khz').value,
  keyboard: document.getElementById('keyboard').value,
  language: document.getElementById('language').value,
}));

test('the toolbar\'s choices are kept for the next visit, as the desktop keeps them', async () => {
  const page = await browser.newPage();
  await waitForScreen(page, 'READY');
  await page.selectOption('#basic', '0');
  await waitForScreen(page, 'KELVANE MONITOR'); // a new firmware takes a power cycle
  await page.selectOption('#ram', '0');
  await waitForScreen(page, '16K RAM');
  await page.fill('#khz', '2500');
  await page.press('#khz', 'Enter');
  await page.selectOption('#keyboard', 'positional');
  await page.selectOption('#language', '0');
  await page.reload();
  await page.waitForFunction(() => window.kelvane?.started === true);
  assert.deepEqual(await toolbar(page),
                   { basic: '0', ram: '0', khz: '2500', keyboard: 'positional', language: '0' });
  await waitForScreen(page, '16K RAM');
  // The second settings file's text, readable as on the desktop.
  const extra = await page.evaluate(() => localStorage.getItem('kelvane-extra.ini'));
  assert.match(extra, /^\[kelvane\]\nversion=1\n/m);
  assert.match(extra, /^\[keyboard\]\nmode=positional$/m);
});

test('damaged stored settings fall back to their defaults, field by field', async () => {
  const cases = [
    // A clock out of range and an unknown language: those two are defaults, the rest is kept.
    { storage: { 'kelvane.ini': ini({ language: 7, khz: 50, basic: 0 }), 'kelvane-extra.ini': '[keyboard]\nmode=qwerty\n' },
      want: { basic: '0', ram: '1', khz: '1000', keyboard: 'symbolic', language: '1' } },
    { storage: { 'kelvane.ini': ini({ khz: 10000, ram: 0 }), 'kelvane-extra.ini': '[kelvane]\nversion=1\n[keyboard]\nmode=positional\n' },
      want: { basic: '1', ram: '0', khz: '1000', keyboard: 'positional', language: '1' } },
    // Not settings at all: every default (the language follows the browser's, English here).
    { storage: { 'kelvane.ini': 'not base64 at all!', 'kelvane-extra.ini': '\u0000\u0001[[[=\n' },
      want: { basic: '1', ram: '1', khz: '1000', keyboard: 'symbolic', language: '1' } },
    { storage: { 'kelvane.ini': Buffer.from([2, 1, 1, 1]).toString('base64'), 'kelvane-extra.ini': '[keyboard]\nmode\n' },
      want: { basic: '1', ram: '1', khz: '1000', keyboard: 'symbolic', language: '1' } },
  ];
  for (const { storage, want } of cases) {
    const page = await browser.newPage({ storage });
    assert.deepEqual(await toolbar(page), want, JSON.stringify(storage));
    await waitForScreen(page, want.basic === '1' ? 'READY' : 'KELVANE MONITOR');
    assert.deepEqual(page.errors, []);
  }
});

test('a clock out of range is refused with a message and the clock stays', async () => {
  const page = await browser.newPage();
  await waitForScreen(page, 'READY');
  for (const bad of ['50', '10000', '-5', '']) {
    await page.fill('#khz', bad);
    await page.press('#khz', 'Enter');
    assert.equal(await page.inputValue('#khz'), '1000', `after "${bad}"`);
  }
  assert.match(await page.textContent('#messages'), /100 to 9999 kHz/);
  assert.equal(await page.evaluate(() => window.kelvane.machine.khz()), 1000);
  await typeLine(page, 'PRINT 6*7');
  await waitForScreen(page, ' 42');
});
