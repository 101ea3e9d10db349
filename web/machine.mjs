// The machine as the page's script sees it: a thin wrapper over the functions the WebAssembly
// module exports (web/kelvane_web.cpp). Bytes and texts cross through the module's memory.
import createKelvane from './kelvane.js';

export const TICK_MS = 78; // the desktop program's timer: one slice of 78 x kHz cycles
export const PICTURE_WIDTH = 560;
export const PICTURE_HEIGHT = 432;
export const CHANGED_FRAME = 1;
export const CHANGED_TAPE = 2;
export const CHANGED_WARNING = 4;
export const CHANGED_PAUSE = 8;
export const TAPE_MAX_BYTES = 64 * 1024 * 1024;

const TAPE_RESULTS = ['ok', 'too-large', 'unreadable', 'not-saved'];
const utf8 = new TextDecoder();
const latin1 = new TextDecoder('latin1');

// `settingsBytes`: a kelvane.ini's bytes; `extraText`: a kelvane-extra.ini's text (either may
// be null); `language`: the messages' language (0 French, 1 English) unless the settings
// give one.
export async function loadMachine(settingsBytes, extraText = null, language = 1) {
  const M = await createKelvane();

  // Calls a function that fills the output buffer; returns the bytes.
  const bytesOf = (fn, ...args) => {
    const ptr = fn(...args);
    return M.HEAPU8.slice(ptr, ptr + M._kw_out_size());
  };
  // Calls `fn` with a copy of `bytes` in the module's memory as its (pointer, size) pair.
  const withBytes = (bytes, fn) => {
    const ptr = M._malloc(Math.max(1, bytes.length));
    try {
      M.HEAPU8.set(bytes, ptr);
      return fn(ptr, bytes.length);
    } finally {
      M._free(ptr);
    }
  };
  const withString = (text, fn) => withBytes(new TextEncoder().encode(text + '\0'), fn);

  // Powers on a new machine (every counter from zero) with the given settings.
  const start = (bytes, extra) => withBytes(bytes ?? new Uint8Array(0), (p, n) =>
    withBytes(new TextEncoder().encode(extra ?? ''), (ep, en) =>
      M._kw_start(p, n, ep, en, language))) === 1;
  const stored = start(settingsBytes, extraText);

  return {
    module: M,
    settingsTaken: stored,
    settings: () => bytesOf(M._kw_settings),
    extraSettings: () => utf8.decode(bytesOf(M._kw_extra_settings)),
    keyboardMode: () => (M._kw_keyboard_mode() === 1 ? 'positional' : 'symbolic'),
    setKeyboardMode: (mode) => M._kw_set_keyboard_mode(mode === 'positional' ? 1 : 0),
    // A new machine with the settings in force, as if the page had just been opened.
    restart() { start(this.settings(), this.extraSettings()); },

    tick: () => M._kw_tick(),
    ticks: (n) => M._kw_ticks(n),
    cycles: () => M._kw_cycles(),
    picture: () => {
      const ptr = M._kw_picture();
      return new Uint8ClampedArray(M.HEAPU8.buffer, ptr, PICTURE_WIDTH * PICTURE_HEIGHT * 4);
    },
    // The 16 lines as the screen reader reads them; bytes above $7F are the blocks and
    // semigraphics.
    screenLines: () => latin1.decode(bytesOf(M._kw_screen_text)).split('\n').slice(0, 16),

    programReset: () => M._kw_program_reset(),
    hardReset: () => M._kw_hard_reset(),
    setPause: (on) => M._kw_set_pause(on ? 1 : 0),
    paused: () => M._kw_paused() === 1,
    basic: () => M._kw_basic(),
    setBasic: (v) => M._kw_set_basic(v),
    ram: () => M._kw_ram(),
    setRam: (v) => M._kw_set_ram(v),
    khz: () => M._kw_khz(),
    setKhz: (v) => M._kw_set_khz(v),
    language: () => M._kw_language(),
    setLanguage: (v) => M._kw_set_language(v),

    pressKey: (vk, modifiers) => M._kw_press_key(vk, modifiers),
    typeChar: (codePoint) => M._kw_type_char(codePoint) === 1,

    paste: (bytes) => withBytes(bytes, (p, n) => M._kw_paste(p, n)),
    pasteDone: () => M._kw_paste_done(),
    pasteCancel: () => M._kw_paste_cancel(),

    tapeInsert: (name, bytes) => withString(name, (np) =>
      withBytes(bytes, (p, n) => TAPE_RESULTS[M._kw_tape_insert(np, p, n)] ?? 'unreadable')),
    tapeEject: () => M._kw_tape_eject() === 0,
    tapeBytes: () => bytesOf(M._kw_tape_bytes),
    tapeInfo: () => {
      const lines = utf8.decode(bytesOf(M._kw_tape_info)).split('\n');
      return {
        name: lines[0],
        position: Number(lines[1]),
        length: Number(lines[2]),
        writeProtected: lines[3] === '1',
        recordings: lines.slice(4).filter((l) => l !== ''),
      };
    },
    tapeWind: (position) => M._kw_tape_wind(position),
    tapeProtect: (on) => M._kw_tape_protect(on ? 1 : 0),

    nextWarning: () => utf8.decode(bytesOf(M._kw_next_warning)),
    message: (n) => utf8.decode(bytesOf(M._kw_message, n)),
  };
}
