// Keys typed on the page reach BASIC, in both keyboard modes; the page's own keys stay its own.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { screenText, startBrowser, typeLine, waitForScreen } from './support.mjs';

let browser;
before(async () => { browser = await startBrowser(); });
after(async () => { await browser?.close(); });

test('typed keys reach BASIC: PRINT 6*7 shows 42', async () => {
  const page = await browser.newPage();
  await waitForScreen(page, 'READY');
  await typeLine(page, 'PRINT 6*7');
  await waitForScreen(page, ' 42');
  // Lower case is typed as the machine's lower case, which BASIC reads as keywords.
  await typeLine(page, 'print "ab";6+1');
  await waitForScreen(page, 'ab 7');
  assert.match(await screenText(page), /PRINT 6\*7\n 42\nREADY/);
});

test('keys typed faster than the machine reads them are all delivered, in order', async () => {
  const page = await browser.newPage();
  await waitForScreen(page, 'READY');
  await page.locator('#screen').focus();
  // Every key of the line arrives within one tick of the machine.
  await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    for (const key of 'PRINT 1234567+1')
      canvas.dispatchEvent(new KeyboardEvent('keydown', { key, code: '', bubbles: true }));
    canvas.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', code: 'Enter', bubbles: true }));
  });
  await waitForScreen(page, ' 1234568');
});

test('as on the Marbeck III, Shift with a digit gives the machine\'s sign and Shift+H nothing', async () => {
  const page = await browser.newPage();
  await waitForScreen(page, 'READY');
  await page.selectOption('#keyboard', 'positional');
  await page.locator('#screen').focus();
  // The digit row by position: Shift+8 and Shift+9 are "(" and ")" on the machine, whatever
  // the host prints; Shift+H gives nothing.
  await page.keyboard.type('PRINT ');
  await page.keyboard.press('Shift+Digit8');
  await page.keyboard.type('2');
  await page.keyboard.press('Shift+KeyH');
  await page.keyboard.press('Shift+Equal');
  await page.keyboard.type('3');
  await page.keyboard.press('Shift+Digit9');
  await page.keyboard.press('Backslash'); // the machine's * key, where AZERTY has it
  await page.keyboard.type('4');
  await page.keyboard.press('Enter');
  await waitForScreen(page, 'PRINT (2+3)*4');
  await waitForScreen(page, ' 20');
  // Back to symbolic: Shift+H is H again.
  await page.selectOption('#keyboard', 'symbolic');
  await typeLine(page, 'PRINT "H"');
  await waitForScreen(page, '\nH\nREADY');
});

test('the page keeps Pause, Scroll Lock and F8 for itself', async () => {
  const page = await browser.newPage();
  await waitForScreen(page, 'READY');
  await page.locator('#screen').focus();
  await page.keyboard.press('Pause');
  assert.equal(await page.getAttribute('#pause', 'aria-pressed'), 'true');
  const paused = await page.evaluate(() => window.kelvane.machine.cycles());
  await page.waitForTimeout(300);
  assert.equal(await page.evaluate(() => window.kelvane.machine.cycles()), paused);
  await page.keyboard.press('Pause');
  assert.equal(await page.getAttribute('#pause', 'aria-pressed'), 'false');

  await typeLine(page, 'PRINT 5');
  await waitForScreen(page, ' 5');
  await page.keyboard.press('ScrollLock'); // hard reset: the screen starts again
  await page.waitForFunction(() => !window.kelvane.screenText().includes('PRINT 5'));
  await waitForScreen(page, 'READY');

  const [download] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('F8')]);
  assert.match(download.suggestedFilename(), /^kelvane-\d{8}-\d{6}\.png$/);
  const bytes = await streamBytes(await download.createReadStream());
  assert.equal(bytes.subarray(1, 4).toString('latin1'), 'PNG');
  assert.equal(bytes.readUInt32BE(16), 560); // IHDR width and height
  assert.equal(bytes.readUInt32BE(20), 432);
});

async function streamBytes(stream) {
  const chunks = [];
  for await (const chunk of stream) chunks.push(chunk);
  return Buffer.concat(chunks);
}
