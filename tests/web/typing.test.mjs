// Texts typed in through the keyboard simulation: a listing runs, progress shows and Cancel
// stops it, characters the machine lacks and oversized texts give messages.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import {
  screenText, startBrowser, tempDir, typeLine, waitForScreen, waitForTyping,
} from './support.mjs';

let browser;
before(async () => { browser = await startBrowser(); });
after(async () => { await browser?.close(); });

test('a pasted listing is typed in and runs', async () => {
  const page = await browser.newPage();
  await waitForScreen(page, 'READY');
  // Line ends of every kind, a tab and a typographic quote the page turns into a plain one.
  await page.fill('#paste-text', '10 FOR I=1 TO 3\r\n20 PRINT \u201CN\u201D;I*I\n\t30 NEXT I\rRUN\n');
  await page.click('#paste-go');
  await waitForTyping(page);
  await waitForScreen(page, 'N 9');
  assert.match(await screenText(page), /RUN\nN 1\nN 4\nN 9\nREADY/);
  assert.match(await page.textContent('#paste-status'), /^Typed \d+ characters\.$/);
  assert.equal(await page.locator('.message').count(), 0);
});

test('a text file chosen on the page is typed in', async () => {
  const dir = tempDir();
  const file = path.join(dir, 'hello.bas');
  writeFileSync(file, '10 PRINT "FROM A FILE"\nRUN\n');
  const page = await browser.newPage();
  await waitForScreen(page, 'READY');
  await page.setInputFiles('#paste-file', file);
  await waitForScreen(page, 'RUN\nFROM A FILE\nREADY');
});

test('typing shows its progress, and Cancel stops it with the machine free', async () => {
  const page = await browser.newPage();
  await waitForScreen(page, 'READY');
  let text = '';
  for (let n = 1; n <= 400; ++n) text += `${n} REM A LONG LISTING TO TYPE IN\n`;
  await page.fill('#paste-text', text);
  await page.click('#paste-go');
  await page.waitForFunction(() => {
    const p = document.getElementById('paste-progress');
    return !p.hidden && p.value > 0;
  });
  assert.match(await page.textContent('#paste-status'), /^[\d,]+ \/ [\d,]+ characters$/);
  assert.equal(await page.isEnabled('#paste-cancel'), true);
  await page.click('#paste-cancel');
  // The line being typed is finished, then nothing more.
  await waitForTyping(page);
  assert.equal(await page.textContent('#paste-status'), 'Cancelled after the line being typed.');
  assert.equal(await page.isHidden('#paste-progress'), true);
  await typeLine(page, 'PRINT 6*7');
  await waitForScreen(page, 'PRINT 6*7\n 42');
  assert.doesNotMatch(await screenText(page), /400 REM/);
  // No half line went into the program: every line listed is whole.
  await typeLine(page, 'LIST');
  // Done when the listing's last line stands above the final READY (the program holds at
  // least the line being typed when Cancel came; the text itself says "LISTING", so the
  // word LIST on the screen proves nothing).
  await page.waitForFunction(() => {
    const lines = window.kelvane.screenText().trimEnd().split('\n');
    return lines.at(-1) === 'READY' && /^\d+ REM/.test(lines.at(-2) ?? '');
  });
  const listed = (await screenText(page)).split('\n');
  for (const line of listed.filter((l) => /^\d+ REM/.test(l)))
    assert.match(line, /^\d+ REM A LONG LISTING TO TYPE IN$/);
});

test('characters the machine has no key for are left out with a message', async () => {
  const page = await browser.newPage();
  await waitForScreen(page, 'READY');
  await page.fill('#paste-text', 'PRINT "CAF\u00C9 \u20AC5"\n');
  await page.click('#paste-go');
  await waitForTyping(page);
  await waitForScreen(page, '\nCAF 5\nREADY');
  const message = await page.textContent('#messages');
  assert.match(message, /2 characters of the text left out/);
  assert.match(message, /“\u00C9” “\u20AC”/);
});

test('a text too long to type is refused with a message, and nothing is typed', async () => {
  const dir = tempDir();
  const file = path.join(dir, 'huge.bas');
  writeFileSync(file, 'PRINT 1\n'.repeat(150000)); // 1.2 million characters
  const page = await browser.newPage();
  await waitForScreen(page, 'READY');
  await page.setInputFiles('#paste-file', file);
  await page.waitForSelector('.message.error');
  assert.match(await page.textContent('#messages'), /too long to type in/);
  // The same from the clipboard.
  await page.evaluate(() => {
    document.getElementById('messages').replaceChildren();
    const data = new DataTransfer();
    data.setData('text/plain', 'PRINT 2\n'.repeat(150000));
    document.getElementById('screen').dispatchEvent(
      new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  });
  assert.match(await page.textContent('#messages'), /too long to type in/);
  assert.equal(await page.evaluate(() => window.kelvane.typing()), false);
  await typeLine(page, 'PRINT 6*7');
  await waitForScreen(page, ' 42');
  assert.doesNotMatch(await screenText(page), /PRINT [12]\n/);
});

test('the clipboard\'s text is typed when pasted on the screen', async () => {
  const page = await browser.newPage();
  await waitForScreen(page, 'READY');
  await page.locator('#screen').focus();
  await page.evaluate(() => {
    const data = new DataTransfer();
    data.setData('text/plain', 'PRINT "CLIP"\n');
    document.getElementById('screen').dispatchEvent(
      new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  });
  await waitForScreen(page, '\nCLIP\nREADY');
});
