// The page boots the machine to READY, shows exactly the desktop program's picture, scaled
// by whole pixels, and runs at its clock without running a backlog after a stall.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { runDesktop, startBrowser, tempDir, waitForScreen } from './support.mjs';

const TICK_CYCLES = 78 * 1000; // one 78 ms tick at the default 1,000 kHz
const BOOT_TICKS = 40; // 3.12 M cycles: READY is up and the cursor is mid-way through a blink

let browser;
before(async () => { browser = await startBrowser(); });
after(async () => { await browser?.close(); });

// The desktop runner's screenshot: 560 x 432, 32 bits, bottom row first, as RGBA top row first.
function readBmp(file) {
  const bmp = readFileSync(file);
  assert.equal(bmp.toString('latin1', 0, 2), 'BM');
  const offset = bmp.readUInt32LE(10);
  const width = bmp.readInt32LE(18);
  const height = bmp.readInt32LE(22);
  assert.deepEqual([width, height, bmp.readUInt16LE(28)], [560, 432, 32]);
  const rgba = new Uint8Array(width * height * 4);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const at = offset + ((height - 1 - y) * width + x) * 4;
      const to = (y * width + x) * 4;
      rgba[to] = bmp[at + 2];
      rgba[to + 1] = bmp[at + 1];
      rgba[to + 2] = bmp[at];
      rgba[to + 3] = 255;
    }
  }
  return rgba;
}

// Compares a picture shown at `scale` screen pixels per picture pixel (a PNG of the canvas as
// the browser shows it) with the desktop's picture; returns the differences found.
async function compareShown(page, png, expected, scale) {
  return page.evaluate(async ({ pngBase64, expectedBase64, n }) => {
    const bytes = Uint8Array.from(atob(pngBase64), (c) => c.charCodeAt(0));
    const want = Uint8Array.from(atob(expectedBase64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const ctx = canvas.getContext('2d');
    ctx.drawImage(bitmap, 0, 0);
    const shown = ctx.getImageData(0, 0, bitmap.width, bitmap.height).data;
    const result = { width: bitmap.width, height: bitmap.height, differences: 0, first: null };
    for (let y = 0; y < bitmap.height; ++y) {
      for (let x = 0; x < bitmap.width; ++x) {
        const s = (y * bitmap.width + x) * 4;
        const w = (Math.floor(y / n) * 560 + Math.floor(x / n)) * 4;
        if (shown[s] !== want[w] || shown[s + 1] !== want[w + 1] || shown[s + 2] !== want[w + 2]) {
          result.differences += 1;
          result.first ??= { x, y, shown: [...shown.slice(s, s + 3)], want: [...want.slice(w, w + 3)] };
        }
      }
    }
    return result;
  }, { pngBase64: png.toString('base64'), expectedBase64: Buffer.from(expected).toString('base64'),
       n: scale });
}

test('the page boots to READY', async () => {
  const page = await browser.newPage();
  await waitForScreen(page, 'READY');
  const lines = (await page.evaluate(() => window.kelvane.screenText())).split('\n');
  assert.equal(lines.length, 16);
  assert.match(lines[0], /^MARBECK III {2}KELVANE BASIC/);
  assert.match(lines[1], /^\d+ BYTES FREE$/);
  assert.deepEqual(page.errors, []);
});

test('the picture is the desktop program\'s, pixel for pixel, at a whole-number scale', async () => {
  const dir = tempDir();
  const bmp = path.join(dir, 'desktop.bmp');
  runDesktop(['--cycles', String(BOOT_TICKS * TICK_CYCLES), '--bmp', bmp]);
  const expected = readBmp(bmp);

  const scales = [];
  for (const viewport of [{ width: 1280, height: 900 }, { width: 1700, height: 1150 }]) {
    const page = await browser.newPage(viewport);
    await page.evaluate((ticks) => {
      window.kelvane.stopClock();
      window.kelvane.restart(); // every counter from zero, as the desktop runner starts
      window.kelvane.ticks(ticks);
      window.kelvane.draw();
    }, BOOT_TICKS);
    assert.match(await page.evaluate(() => window.kelvane.screenText()), /READY/);

    // The canvas holds the picture itself...
    const canvasPixels = await page.evaluate(() => {
      const canvas = document.getElementById('screen');
      const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      let s = '';
      for (let i = 0; i < data.length; i += 8192)
        s += String.fromCharCode(...data.subarray(i, i + 8192));
      return btoa(s);
    });
    const shownBytes = Buffer.from(canvasPixels, 'base64');
    assert.equal(shownBytes.length, expected.length);
    assert.ok(shownBytes.equals(Buffer.from(expected)), 'the canvas differs from the desktop picture');

    // ...and the browser shows it scaled by whole pixels, without smoothing.
    const scale = await page.evaluate(() => window.kelvane.scale());
    assert.ok(Number.isInteger(scale) && scale >= 1);
    scales.push(scale);
    const box = await page.locator('#screen').boundingBox();
    assert.deepEqual([box.width, box.height], [560 * scale, 432 * scale]);
    const png = await page.locator('#screen').screenshot();
    const result = await compareShown(page, png, expected, scale);
    assert.deepEqual([result.width, result.height], [560 * scale, 432 * scale]);
    assert.equal(result.differences, 0, `at scale ${scale}, first difference ${JSON.stringify(result.first)}`);
  }
  assert.ok(scales[1] > scales[0], `scales ${scales}: the larger window shows a larger picture`);
});

test('a stalled page resumes at its clock instead of running the backlog', async () => {
  const page = await browser.newPage();
  await waitForScreen(page, 'READY');
  const { ran, stalledTicks } = await page.evaluate(async () => {
    const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
    await frame();
    const before = window.kelvane.machine.cycles();
    const start = performance.now();
    while (performance.now() - start < 1500) { /* the page is busy: no frame is drawn */ }
    await frame();
    await frame();
    return { ran: window.kelvane.machine.cycles() - before,
             stalledTicks: (performance.now() - start) / 78 };
  });
  // Two frames after the stall may each catch up at most four ticks.
  assert.ok(stalledTicks > 19, 'the stall was shorter than planned');
  assert.ok(ran >= TICK_CYCLES, `only ${ran} cycles ran after the stall`);
  assert.ok(ran <= 8 * (TICK_CYCLES + 20), `${ran} cycles ran after the stall: the backlog was run`);
});
