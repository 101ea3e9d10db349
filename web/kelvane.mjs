// The page: draws the machine's picture, runs it at its clock, turns key presses, files and
// texts into the machine's input, and keeps the settings in the browser's storage. Everything
// the machine does is in the WebAssembly module (machine.mjs); this file is only the view.
import {
  CHANGED_FRAME, CHANGED_PAUSE, CHANGED_TAPE, CHANGED_WARNING, PICTURE_HEIGHT, PICTURE_WIDTH,
  TAPE_MAX_BYTES, TICK_MS, loadMachine,
} from './machine.mjs';
import { keyAction } from './keys.mjs';
import { machineText, PASTE_MAX_CHARS } from './text.mjs';

const MAX_CATCH_UP_TICKS = 4; // after a hidden tab or a slow frame: at most this much backlog
const WARP_FRAME_MS = 12;     // warp: emulation time taken out of each animation frame
// The settings in the browser's storage, as the desktop program keeps them in its folder: the
// bytes of a kelvane.ini (base64) and the text of a kelvane-extra.ini (the keyboard mode).
const SETTINGS_KEY = 'kelvane.ini';
const EXTRA_SETTINGS_KEY = 'kelvane-extra.ini';

const $ = (id) => document.getElementById(id);
const canvas = $('screen');
const context = canvas.getContext('2d', { alpha: false });

let machine = null;
let clockStopped = false; // tests stop the clock to run an exact number of ticks
let warp = false;
let lastFrame = null;
let owed = 0;
let scale = 1;
let typing = null; // { total, source } while a text is being typed
let readyAt = null;

let resolveReady;
const api = {
  ready: new Promise((resolve) => { resolveReady = resolve; }),
  started: false,
};
window.kelvane = api;

// --- Messages --------------------------------------------------------------------------------

const MESSAGES_SHOWN = 5;

function showMessage(text, kind = 'warning') {
  const box = $('messages');
  for (const old of box.children)
    if (old.dataset.text === text) old.remove();
  const div = document.createElement('div');
  div.className = `message ${kind}`;
  div.dataset.text = text;
  div.setAttribute('role', kind === 'error' ? 'alert' : 'status');
  div.textContent = text;
  const close = document.createElement('button');
  close.textContent = '×';
  close.setAttribute('aria-label', 'Close');
  close.addEventListener('click', () => div.remove());
  div.append(close);
  box.append(div);
  while (box.children.length > MESSAGES_SHOWN) box.firstElementChild.remove();
}

function showState(text) {
  $('state').textContent = text;
}

// --- Settings in the browser's storage -------------------------------------------------------

function readStorage(key) {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null; // storage turned off: the defaults hold
  }
}

function writeStorage(key, value) {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // full or turned off: the settings last for this visit only
  }
}

function storedSettingsBytes() {
  const text = readStorage(SETTINGS_KEY);
  if (!text) return null;
  try {
    return Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
  } catch {
    return null; // damaged: every default
  }
}

function saveSettings() {
  const bytes = machine.settings();
  writeStorage(SETTINGS_KEY, btoa(String.fromCharCode(...bytes)));
  writeStorage(EXTRA_SETTINGS_KEY, machine.extraSettings());
}

// --- The picture -----------------------------------------------------------------------------

function draw() {
  context.putImageData(new ImageData(machine.picture(), PICTURE_WIDTH, PICTURE_HEIGHT), 0, 0);
}

// The largest whole number of device pixels per picture pixel that fits beside the panels.
function fitScreen() {
  const ratio = window.devicePixelRatio || 1;
  const box = $('screen-box').getBoundingClientRect();
  const height = window.innerHeight - box.top - 40;
  const n = Math.max(1, Math.floor(Math.min(box.width * ratio / PICTURE_WIDTH,
                                            height * ratio / PICTURE_HEIGHT)));
  scale = n;
  canvas.style.width = `${PICTURE_WIDTH * n / ratio}px`;
  canvas.style.height = `${PICTURE_HEIGHT * n / ratio}px`;
  // Whole device pixels from the page's corner too, so that no picture pixel straddles two.
  canvas.style.margin = '0';
  const at = canvas.getBoundingClientRect();
  const shift = (v) => (Math.ceil(v * ratio - 1e-6) - v * ratio) / ratio;
  canvas.style.marginLeft = `${shift(at.left + window.scrollX)}px`;
  canvas.style.marginTop = `${shift(at.top + window.scrollY)}px`;
}

// --- Running ---------------------------------------------------------------------------------

function frame(now) {
  requestAnimationFrame(frame);
  if (lastFrame === null) lastFrame = now;
  const elapsed = Math.min(now - lastFrame, TICK_MS * MAX_CATCH_UP_TICKS);
  lastFrame = now;
  let changed = 0;
  if (!clockStopped) {
    if (warp) {
      const end = performance.now() + WARP_FRAME_MS;
      do changed |= machine.ticks(2); while (performance.now() < end);
      owed = 0;
    } else {
      owed = Math.min(owed + elapsed, TICK_MS * MAX_CATCH_UP_TICKS);
      while (owed >= TICK_MS) {
        changed |= machine.tick();
        owed -= TICK_MS;
      }
    }
  }
  apply(changed);
}

function apply(changed) {
  if (changed & CHANGED_FRAME) {
    draw();
    if (readyAt === null && screenText().includes('READY')) {
      readyAt = performance.now();
      api.readyMs = readyAt;
    }
  }
  if (changed & CHANGED_TAPE) refreshTape();
  if (changed & CHANGED_WARNING) {
    for (let text = machine.nextWarning(); text !== ''; text = machine.nextWarning())
      showMessage(text);
  }
  if (changed & CHANGED_PAUSE) refreshPause();
  if (typing) refreshTyping();
}

function screenText() {
  return machine.screenLines().map((line) => line.replace(/ +$/, '')).join('\n');
}

// --- Toolbar ---------------------------------------------------------------------------------

function refreshPause() {
  const paused = machine.paused();
  $('pause').setAttribute('aria-pressed', String(paused));
  showState(paused ? 'Paused' : '');
}

function refreshToolbar() {
  $('basic').value = String(machine.basic());
  $('ram').value = String(machine.ram());
  $('khz').value = String(machine.khz());
  $('keyboard').value = machine.keyboardMode();
  $('language').value = String(machine.language());
  $('warp').checked = warp;
  refreshPause();
}

function backToScreen() {
  canvas.focus({ preventScroll: true });
}

function hardReset() {
  machine.hardReset();
  apply(CHANGED_FRAME | CHANGED_TAPE | CHANGED_PAUSE);
}

function setupToolbar() {
  $('reset').addEventListener('click', () => { machine.programReset(); backToScreen(); });
  $('hard-reset').addEventListener('click', () => { hardReset(); backToScreen(); });
  $('pause').addEventListener('click', () => {
    machine.setPause(!machine.paused());
    apply(CHANGED_PAUSE);
    backToScreen();
  });
  // A new firmware or RAM size takes a power cycle, as on the machine.
  $('basic').addEventListener('change', (e) => {
    machine.setBasic(Number(e.target.value));
    hardReset();
    saveSettings();
    backToScreen();
  });
  $('ram').addEventListener('change', (e) => {
    machine.setRam(Number(e.target.value));
    hardReset();
    saveSettings();
    backToScreen();
  });
  $('khz').addEventListener('change', (e) => {
    const text = e.target.value.trim();
    const khz = /^\d+$/.test(text) ? Number(text) : NaN;
    if (!(khz >= 100 && khz <= 9999)) {
      showMessage(`The clock takes 100 to 9999 kHz; it stays at ${machine.khz()} kHz.`, 'error');
    } else {
      machine.setKhz(khz);
      saveSettings();
    }
    e.target.value = String(machine.khz());
  });
  $('warp').addEventListener('change', (e) => {
    warp = e.target.checked;
    backToScreen();
  });
  $('keyboard').addEventListener('change', (e) => {
    machine.setKeyboardMode(e.target.value);
    e.target.value = machine.keyboardMode();
    saveSettings();
    backToScreen();
  });
  $('language').addEventListener('change', (e) => {
    machine.setLanguage(Number(e.target.value));
    saveSettings();
    backToScreen();
  });
  $('screenshot').addEventListener('click', () => { screenshot(); backToScreen(); });
}

// --- Keyboard --------------------------------------------------------------------------------

const modifiers = { leftCtrl: false, rightCtrl: false };

function onKeyDown(e) {
  const action = keyAction(e, modifiers, machine.keyboardMode());
  if (action.kind === 'browser') return; // left to the browser (Ctrl+Shift+V pastes)
  e.preventDefault();
  switch (action.kind) {
  case 'pause':
    if (!e.repeat) {
      machine.setPause(!machine.paused());
      apply(CHANGED_PAUSE);
    }
    break;
  case 'hard-reset':
    if (!e.repeat) hardReset();
    break;
  case 'screenshot':
    if (!e.repeat) screenshot();
    break;
  case 'char':
    if (!machine.typeChar(action.codePoint))
      showState(`The Marbeck III has no key for “${String.fromCodePoint(action.codePoint)}”.`);
    break;
  case 'key':
    machine.pressKey(action.vk, action.modifiers);
    break;
  default:
    break;
  }
}

function setupKeyboard() {
  canvas.addEventListener('keydown', onKeyDown);
  canvas.addEventListener('keyup', (e) => {
    if (e.code === 'ControlLeft') modifiers.leftCtrl = false;
    if (e.code === 'ControlRight') modifiers.rightCtrl = false;
  });
  canvas.addEventListener('blur', () => { modifiers.leftCtrl = modifiers.rightCtrl = false; });
  canvas.addEventListener('paste', (e) => {
    e.preventDefault();
    startTyping(e.clipboardData?.getData('text/plain') ?? '', 'the clipboard');
  });
  canvas.addEventListener('pointerdown', () => backToScreen());
}

// --- Tape ------------------------------------------------------------------------------------

const pad4 = (n) => String(n).padStart(4, '0');
let shownRecordings = null;

function refreshTape() {
  const info = machine.tapeInfo();
  $('tape-name').textContent = info.name === '' ? 'No tape' : info.name;
  $('tape-counter').textContent = pad4(Math.floor(info.position / 512));
  $('tape-length').textContent = pad4(Math.floor(info.length / 512));
  $('tape-protect').checked = info.writeProtected;
  for (const id of ['tape-download', 'tape-eject', 'tape-rewind', 'tape-back', 'tape-forward',
                    'tape-end'])
    $(id).disabled = info.name === '';
  const list = info.recordings.join('\n');
  if (list !== shownRecordings) {
    shownRecordings = list;
    $('tape-list').replaceChildren(...info.recordings.map((line) => {
      const item = document.createElement('li');
      item.textContent = line;
      return item;
    }));
  }
  return info;
}

async function insertTapeFile(file) {
  if (!/\.k7$/i.test(file.name)) {
    showMessage(`“${file.name}” is not a tape: the recorder takes .k7 files.`, 'error');
    return;
  }
  if (file.size > TAPE_MAX_BYTES) {
    showMessage(`“${file.name}” is too large for a tape (${Math.round(file.size / 1048576)} MB; ` +
                `at most ${TAPE_MAX_BYTES / 1048576} MB).`, 'error');
    return;
  }
  let bytes;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch {
    showMessage(`“${file.name}” could not be read.`, 'error');
    return;
  }
  insertTape(file.name, bytes);
}

function insertTape(name, bytes) {
  const result = machine.tapeInsert(name, bytes);
  if (result === 'not-saved') {
    showMessage('The tape in the recorder could not be saved; it stays in.', 'error');
  } else if (result !== 'ok') {
    showMessage(`“${name}” could not be put in the recorder.`, 'error');
  }
  const info = refreshTape();
  if (result === 'ok' && bytes.length > 0 && info.recordings.length === 0)
    showMessage(`No recording found on “${name}”: it is not a tape this machine made. It is ` +
                'in the recorder all the same.');
  return result;
}

function download(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

function setupTape() {
  $('tape-load').addEventListener('click', () => $('tape-file').click());
  $('tape-file').addEventListener('change', async (e) => {
    const [file] = e.target.files;
    e.target.value = '';
    if (file) await insertTapeFile(file);
    backToScreen();
  });
  $('tape-blank').addEventListener('click', () => {
    if (insertTape('blank.k7', new Uint8Array(0)) === 'ok') {
      machine.tapeProtect(false);
      saveSettings();
      refreshTape();
    }
    backToScreen();
  });
  $('tape-download').addEventListener('click', () => {
    const info = machine.tapeInfo();
    if (info.name === '') return;
    download(new Blob([machine.tapeBytes()], { type: 'application/octet-stream' }), info.name);
    backToScreen();
  });
  $('tape-eject').addEventListener('click', () => {
    if (!machine.tapeEject()) showMessage('The tape could not be saved; it stays in.', 'error');
    refreshTape();
    saveSettings();
    backToScreen();
  });
  $('tape-protect').addEventListener('change', (e) => {
    machine.tapeProtect(e.target.checked);
    saveSettings();
    refreshTape();
    backToScreen();
  });
  const wind = (to) => () => {
    const info = machine.tapeInfo();
    machine.tapeWind(to(info));
    refreshTape();
    backToScreen();
  };
  $('tape-rewind').addEventListener('click', wind(() => 0));
  $('tape-back').addEventListener('click', wind((i) => Math.max(0, i.position - 512)));
  $('tape-forward').addEventListener('click', wind((i) => i.position + 512));
  $('tape-end').addEventListener('click', wind((i) => i.length));
}

// --- Typing a text ---------------------------------------------------------------------------

function startTyping(text, source) {
  if (text.length > PASTE_MAX_CHARS) {
    showMessage(`That text is too long to type in (${text.length.toLocaleString('en')} ` +
                `characters; at most ${PASTE_MAX_CHARS.toLocaleString('en')}).`, 'error');
    return false;
  }
  const { bytes, missing, missingCount } = machineText(text);
  if (missingCount > 0)
    showMessage(`${missingCount} character${missingCount > 1 ? 's' : ''} of ${source} left out: ` +
                `the Marbeck III has no key for ${missing.map((c) => `“${c}”`).join(' ')}.`);
  const total = machine.paste(bytes);
  if (total === 0) {
    typing = null;
    $('paste-status').textContent = 'Nothing to type.';
    refreshTypingControls();
    return false;
  }
  typing = { total, source };
  refreshTyping();
  return true;
}

function refreshTypingControls() {
  $('paste-cancel').disabled = !typing || typing.cancelled === true;
  $('paste-progress').hidden = !typing;
}

function refreshTyping() {
  const done = machine.pasteDone();
  if (done < 0) {
    $('paste-status').textContent = typing.cancelled ? 'Cancelled after the line being typed.' :
      `Typed ${typing.total.toLocaleString('en')} characters.`;
    typing = null;
  } else if (typing.cancelled) {
    $('paste-status').textContent = 'Cancelling: the line being typed is finished…';
  } else {
    $('paste-progress').max = typing.total;
    $('paste-progress').value = done;
    $('paste-status').textContent =
      `${done.toLocaleString('en')} / ${typing.total.toLocaleString('en')} characters`;
  }
  refreshTypingControls();
}

async function typeFile(file) {
  if (file.size > PASTE_MAX_CHARS * 4) {
    showMessage(`“${file.name}” is too long to type in.`, 'error');
    return;
  }
  try {
    startTyping(await file.text(), `“${file.name}”`);
  } catch {
    showMessage(`“${file.name}” could not be read.`, 'error');
  }
}

function setupTyping() {
  $('paste-go').addEventListener('click', () => {
    startTyping($('paste-text').value, 'the text');
    backToScreen();
  });
  $('paste-file-button').addEventListener('click', () => $('paste-file').click());
  $('paste-file').addEventListener('change', async (e) => {
    const [file] = e.target.files;
    e.target.value = '';
    if (file) await typeFile(file);
    backToScreen();
  });
  $('paste-cancel').addEventListener('click', () => {
    if (typing) {
      typing.cancelled = true;
      machine.pasteCancel();
      refreshTyping();
    }
    backToScreen();
  });
}

// --- Files dropped on the page ---------------------------------------------------------------

function setupDrop() {
  const body = document.body;
  body.addEventListener('dragover', (e) => {
    e.preventDefault();
    body.classList.add('dragging');
  });
  body.addEventListener('dragleave', (e) => {
    if (e.target === body || !body.contains(e.relatedTarget)) body.classList.remove('dragging');
  });
  body.addEventListener('drop', async (e) => {
    e.preventDefault();
    body.classList.remove('dragging');
    const files = [...(e.dataTransfer?.files ?? [])];
    const tape = files.find((f) => /\.k7$/i.test(f.name));
    const text = files.find((f) => /\.(bas|txt)$/i.test(f.name) || f.type === 'text/plain');
    for (const f of files)
      if (f !== tape && f !== text)
        showMessage(`“${f.name}” is neither a tape (.k7) nor a text to type (.bas, .txt).`,
                    'error');
    if (tape) await insertTapeFile(tape);
    if (text) await typeFile(text);
    backToScreen();
  });
}

// --- Screenshot ------------------------------------------------------------------------------

function screenshot() {
  draw();
  const stamp = new Date().toISOString().replace(/\..*/, '').replace(/[-:]/g, '').replace('T', '-');
  canvas.toBlob((blob) => {
    if (blob) download(blob, `kelvane-${stamp}.png`);
    else showMessage('The screenshot could not be made.', 'error');
  }, 'image/png');
}

// --- Start -----------------------------------------------------------------------------------

async function start() {
  const settings = storedSettingsBytes();
  const extra = readStorage(EXTRA_SETTINGS_KEY);
  try {
    machine = await loadMachine(settings, extra, /^fr\b/i.test(navigator.language ?? '') ? 0 : 1);
  } catch (error) {
    showMessage(`The machine could not be started in this browser: ${error}`, 'error');
    return;
  }
  saveSettings();
  setupToolbar();
  setupKeyboard();
  setupTape();
  setupTyping();
  setupDrop();
  refreshToolbar();
  refreshTape();
  fitScreen();
  window.addEventListener('resize', fitScreen);
  document.addEventListener('visibilitychange', () => { lastFrame = null; });
  draw();
  backToScreen();

  Object.assign(api, {
    started: true,
    machine,
    screenText,
    scale: () => scale,
    draw,
    // For tests: stop the clock, power on a new machine, run an exact number of ticks,
    // start the clock again.
    stopClock: () => { clockStopped = true; },
    restart: () => {
      machine.restart();
      apply(CHANGED_FRAME | CHANGED_TAPE | CHANGED_PAUSE);
    },
    startClock: () => { clockStopped = false; lastFrame = null; owed = 0; },
    ticks: (n) => apply(machine.ticks(n)),
    hardReset,
    typing: () => typing !== null,
  });
  resolveReady(api);
  requestAnimationFrame(frame);
}

start();
