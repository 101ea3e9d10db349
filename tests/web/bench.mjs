// Prints the web build's figures: sizes, time to READY, warp speed, as the benchmark page
// measures them in the system's headless Chromium. A benchmark: it prints, it never fails on
// a figure.
//
//   node tests/web/bench.mjs        (after tools/dev web or tools/dev test built the page)
import { startBrowser } from './support.mjs';

const browser = await startBrowser();
try {
  const page = await browser.newPage({ path: 'bench.html' });
  await page.waitForFunction(() => window.benchResults !== undefined, null, { timeout: 60000 });
  console.log(await page.textContent('#results'));
  const results = await page.evaluate(() => window.benchResults);
  if (results.error) process.exitCode = 1;
} finally {
  await browser.close();
}
