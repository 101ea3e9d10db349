// Figures for the web build: the sizes of what the page loads, the time from page load to
// READY (the page itself, in a frame, running at its clock), and the emulated speed in warp
// (ticks run back to back) at the key loop and with a BASIC program running. The results go
// to the page and to window.benchResults.
import { TICK_MS, loadMachine } from './machine.mjs';

const PAGE_FILES = ['index.html', 'kelvane.css', 'kelvane.mjs', 'machine.mjs', 'keys.mjs',
                    'text.mjs', 'kelvane.js', 'kelvane.wasm'];
const WARP_MS = 2000;
const out = document.getElementById('results');
const lines = [];
const say = (line) => { lines.push(line); out.textContent = lines.join('\n'); };
const kb = (n) => `${(n / 1024).toFixed(1)} KB`;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function sizes() {
  const result = {};
  for (const f of PAGE_FILES) {
    const response = await fetch(f, { cache: 'no-store' });
    result[f] = (await response.arrayBuffer()).byteLength;
  }
  return result;
}

// Loads the real page in a frame and waits for READY on its screen. Its performance clock
// starts at its own navigation, so readyMs is the time from page load to READY.
function timeToReady() {
  return new Promise((resolve, reject) => {
    const frame = document.createElement('iframe');
    frame.width = 900;
    frame.height = 700;
    frame.src = 'index.html';
    const deadline = setTimeout(() => reject(new Error('no READY within 20 s')), 20000);
    frame.addEventListener('load', () => {
      const poll = setInterval(() => {
        const api = frame.contentWindow.kelvane;
        if (api?.readyMs !== undefined) {
          clearInterval(poll);
          clearTimeout(deadline);
          resolve(api.readyMs);
          frame.remove();
        }
      }, 10);
    });
    document.body.append(frame);
  });
}

// Runs ticks back to back for WARP_MS; returns emulated kHz.
function warpKhz(machine) {
  const startCycles = machine.cycles();
  const start = performance.now();
  let now = start;
  while (now - start < WARP_MS) {
    machine.ticks(4);
    now = performance.now();
  }
  return (machine.cycles() - startCycles) / (now - start);
}

async function main() {
  const results = {};
  results.bytes = await sizes();
  results.pageBytes = Object.values(results.bytes).reduce((a, b) => a + b, 0);
  say(`Page files (uncompressed):`);
  for (const [f, n] of Object.entries(results.bytes)) say(`  ${f.padEnd(14)} ${kb(n).padStart(10)}`);
  say(`  ${'total'.padEnd(14)} ${kb(results.pageBytes).padStart(10)}`);

  const t0 = performance.now();
  const machine = await loadMachine(null);
  results.startMs = performance.now() - t0;
  say(`Module loaded, compiled and powered on: ${results.startMs.toFixed(0)} ms`);

  results.readyMs = await timeToReady();
  say(`Page load to READY (at 1,000 kHz, ${TICK_MS} ms ticks): ${results.readyMs.toFixed(0)} ms`);

  for (let i = 0; i < 60; ++i) machine.tick(); // boots to READY
  results.warpIdleKhz = warpKhz(machine);
  say(`Warp at READY (the key loop): ${(results.warpIdleKhz / 1000).toFixed(1)} MHz, ` +
      `${(results.warpIdleKhz / machine.khz()).toFixed(1)} x the machine's clock`);

  machine.paste(new TextEncoder().encode('10 A=A+1:B=A*3/7:GOTO 10\rRUN\r'));
  for (let i = 0; i < 1000 && machine.pasteDone() >= 0; ++i) machine.tick();
  await sleep(0);
  results.warpBasicKhz = warpKhz(machine);
  const screen = machine.screenLines().map((l) => l.trimEnd());
  results.programRunning = screen.includes('RUN') &&
    !screen.slice(screen.indexOf('RUN')).some((l) => l.includes('READY') || l.includes('ERROR'));
  say(`Warp with a BASIC program running: ${(results.warpBasicKhz / 1000).toFixed(1)} MHz, ` +
      `${(results.warpBasicKhz / machine.khz()).toFixed(1)} x the machine's clock` +
      (results.programRunning ? '' : ' (the program was NOT running: figure not valid)'));
  results.userAgent = navigator.userAgent;
  say(`Browser: ${navigator.userAgent}`);
  window.benchResults = results;
}

main().catch((error) => {
  say(`Failed: ${error}`);
  window.benchResults = { error: String(error) };
});
