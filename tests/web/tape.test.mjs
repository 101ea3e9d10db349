// Tapes: a program saved on a blank tape, downloaded, put back in a fresh page and CLOADed
// comes back; the file is a tape the desktop program loads too. Files that are not tapes are
// refused with a message and the machine carries on.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import {
  runDesktop, screenText, startBrowser, tempDir, typeLine, waitForScreen,
} from './support.mjs';

let browser;
before(async () => { browser = await startBrowser(); });
after(async () => { await browser?.close(); });

test('a program saved to tape, downloaded, reloaded and CLOADed comes back', async () => {
  const dir = tempDir();
  const page = await browser.newPage();
  await waitForScreen(page, 'READY');
  await page.click('#tape-blank');
  assert.equal(await page.textContent('#tape-name'), 'blank.k7');
  assert.equal(await page.isChecked('#tape-protect'), false);
  await typeLine(page, '10 PRINT "HELLO";6*7');
  await typeLine(page, 'CSAVE "DEMO"');
  await page.waitForFunction(() => document.getElementById('tape-list').textContent.includes('DEMO'));
  assert.deepEqual(await page.locator('#tape-list li').allTextContents(), ['0000 : DEMO']);
  await waitForScreen(page, 'CSAVE "DEMO"\nREADY');

  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#tape-download')]);
  assert.equal(download.suggestedFilename(), 'blank.k7');
  const tape = path.join(dir, 'demo.k7');
  await download.saveAs(tape);
  const bytes = readFileSync(tape);
  assert.ok(bytes.length > 45);
  assert.equal(bytes.subarray(40, 46).toString('latin1'), 'TZDEMO');

  // A new visit: nothing in memory, the tape from the disk.
  const fresh = await browser.newPage();
  await waitForScreen(fresh, 'READY');
  await fresh.setInputFiles('#tape-file', tape);
  await fresh.waitForFunction(() => document.getElementById('tape-name').textContent === 'demo.k7');
  assert.deepEqual(await fresh.locator('#tape-list li').allTextContents(), ['0000 : DEMO']);
  await typeLine(fresh, 'CLOAD "DEMO"');
  await waitForScreen(fresh, 'CLOAD "DEMO"\nFOUND DEMO\nREADY');
  await typeLine(fresh, 'RUN');
  await waitForScreen(fresh, 'HELLO 42');
  assert.match(await screenText(fresh), /RUN\nHELLO 42\nREADY/);

  // The desktop program reads the page's tape as its own.
  const load = path.join(dir, 'load.txt');
  writeFileSync(load, 'CLOAD "DEMO"\rRUN\r');
  const screen = runDesktop(['--tape', tape, '--protect', '--type', load, '--until-text', 'HELLO 42',
                             '--cycles', '50000000', '--screen']);
  assert.match(screen, /HELLO 42/);
});

test('a file that is not a tape gives a message and the machine carries on', async () => {
  const dir = tempDir();
  const page = await browser.newPage();
  await waitForScreen(page, 'READY');

  const notes = path.join(dir, 'notes.txt');
  writeFileSync(notes, 'not a tape\n');
  await page.setInputFiles('#tape-file', notes);
  await page.waitForSelector('.message.error');
  assert.match(await page.textContent('#messages'), /“notes\.txt” is not a tape/);
  assert.equal(await page.textContent('#tape-name'), 'No tape');

  // A .k7 with no recording on it is put in, with a word that nothing was found on it.
  const picture = path.join(dir, 'picture.k7');
  writeFileSync(picture, Buffer.from('\x89PNG\r\n\x1a\n' + 'x'.repeat(200), 'latin1'));
  await page.setInputFiles('#tape-file', picture);
  await page.waitForFunction(() => document.getElementById('messages').textContent.includes('No recording found'));
  assert.equal(await page.textContent('#tape-name'), 'picture.k7');

  // CLOAD on it runs to the end of the tape and says so; the machine still answers.
  await typeLine(page, 'CLOAD "DEMO"');
  await page.waitForFunction(() => document.getElementById('messages').textContent.includes('End of tape'));
  await page.keyboard.press('Escape');
  await typeLine(page, 'PRINT 6*7');
  await waitForScreen(page, ' 42');
  assert.deepEqual(page.errors, []);
});

test('a write-protected tape refuses the recording with a message', async () => {
  const page = await browser.newPage();
  await waitForScreen(page, 'READY');
  await page.click('#tape-blank');
  await page.check('#tape-protect');
  await typeLine(page, '10 REM');
  await typeLine(page, 'CSAVE "X"');
  await page.waitForFunction(() => document.getElementById('messages').textContent.includes('write protected'));
  assert.equal(await page.textContent('#tape-length'), '0000');
  assert.deepEqual(await page.locator('#tape-list li').allTextContents(), []);
});

test('files dropped on the page: a tape goes in the recorder, a listing is typed, others are refused', async () => {
  const page = await browser.newPage();
  await waitForScreen(page, 'READY');
  await page.evaluate(() => {
    const data = new DataTransfer();
    data.items.add(new File([new Uint8Array(40), 'TZGAME\r'], 'game.k7'));
    data.items.add(new File(['PRINT "DROPPED"\n'], 'listing.bas', { type: 'text/plain' }));
    data.items.add(new File(['GIF89a'], 'photo.gif', { type: 'image/gif' }));
    document.querySelector('main').dispatchEvent(
      new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  });
  await page.waitForFunction(() => document.getElementById('tape-name').textContent === 'game.k7');
  assert.deepEqual(await page.locator('#tape-list li').allTextContents(), ['0000 : GAME']);
  await waitForScreen(page, '\nDROPPED\nREADY');
  assert.match(await page.textContent('#messages'),
               /“photo\.gif” is neither a tape \(\.k7\) nor a text to type/);
});
