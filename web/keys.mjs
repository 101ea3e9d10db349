// From a browser key event to what the machine's keyboard takes: a printed character (typed as
// the keyboard simulation types it, symbolic mode) or a Windows virtual-key code with the
// modifier state (1 Shift, 2 right Ctrl, 4 left Ctrl) for the machine's key table.
//
// Symbolic mode: a key that prints one character, without Ctrl, types that character, so
// Shift+H gives H and AltGr combinations give what they print on any layout. Keys that print
// nothing (Return, Backspace, Esc, arrows) and Ctrl combinations go through the key table.
// Positional mode ("as on the Marbeck III"): every key through the key table: letters by the
// letter the layout gives, the digit row by position, the other signs by the AZERTY key that
// carries them (the table is laid out for that keyboard).
//
// Keys the page keeps: Pause (pause), Scroll Lock (hard reset), F8 (screenshot). Left to the
// browser: Ctrl+Shift+V (the clipboard's text is then typed), Alt and logo combinations, the
// other function keys.

export const VK = {
  back: 0x08, tab: 0x09, return: 0x0D, shift: 0x10, control: 0x11, escape: 0x1B, space: 0x20,
  left: 0x25, up: 0x26, right: 0x27, down: 0x28, unmapped: 0xFF,
};

const BY_CODE = {
  Escape: VK.escape, Backspace: VK.back, Enter: VK.return, NumpadEnter: VK.return, Tab: VK.tab,
  Space: VK.space, ArrowLeft: VK.left, ArrowUp: VK.up, ArrowRight: VK.right, ArrowDown: VK.down,
  ShiftLeft: VK.shift, ShiftRight: VK.shift, ControlLeft: VK.control, ControlRight: VK.control,
  Home: 0x24, End: 0x23, Insert: 0x2D, Delete: 0x2E, PageUp: 0x21, PageDown: 0x22,
  CapsLock: 0x14, NumLock: 0x90, ContextMenu: 0x5D, NumpadMultiply: 0x6A, NumpadAdd: 0x6B,
  NumpadSubtract: 0x6D, NumpadDecimal: 0x6E, NumpadDivide: 0x6F,
};

// The signs of the key table's AZERTY keys, plain and shifted, by the character printed.
const BY_LEGEND = {
  '=': 0xBB, '+': 0xBB, ',': 0xBC, '?': 0xBC, ';': 0xBE, '.': 0xBE, ':': 0xBF, '/': 0xBF,
  '*': 0xDC, '-': 0xDC, 'µ': 0xDC, '<': 0xE2, '>': 0xE2,
};

// Where those keys are on an AZERTY keyboard, by the position names of the browser, for a
// host key that prints none of their signs (the * key is the \ key of a QWERTY keyboard).
const BY_POSITION = {
  Equal: 0xBB, Comma: 0xBE, Period: 0xBF, Backslash: 0xDC, IntlBackslash: 0xE2,
};

const PAGE_KEYS = { Pause: 'pause', ScrollLock: 'hard-reset', F8: 'screenshot' };

function singleCharacter(key) {
  return typeof key === 'string' && key.length > 0 && [...key].length === 1 ? key : null;
}

export function positionalVk(e) {
  if (e.code in BY_CODE) return BY_CODE[e.code];
  let m = /^Numpad(\d)$/.exec(e.code);
  if (m) return 0x60 + Number(m[1]);
  m = /^Digit(\d)$/.exec(e.code);
  if (m) return 0x30 + Number(m[1]);
  const ch = singleCharacter(e.key);
  if (ch && /^[a-z]$/i.test(ch)) return ch.toUpperCase().charCodeAt(0);
  if (ch && ch in BY_LEGEND) return BY_LEGEND[ch];
  if (e.code in BY_POSITION) return BY_POSITION[e.code];
  m = /^Key([A-Z])$/.exec(e.code); // a layout whose letters are not A-Z: by position
  if (m) return m[1].charCodeAt(0);
  return VK.unmapped;
}

// What to do with a keydown. `modifiers` ({ leftCtrl, rightCtrl }) follows the two Ctrl keys.
export function keyAction(e, modifiers, mode) {
  if (e.code === 'ControlLeft') modifiers.leftCtrl = true;
  if (e.code === 'ControlRight') modifiers.rightCtrl = true;
  if (!e.ctrlKey && e.code !== 'ControlLeft' && e.code !== 'ControlRight')
    modifiers.leftCtrl = modifiers.rightCtrl = false; // a release the page never saw
  if (e.ctrlKey && !modifiers.leftCtrl && !modifiers.rightCtrl) modifiers.leftCtrl = true;

  if (e.code in PAGE_KEYS) return { kind: PAGE_KEYS[e.code] };
  if (e.ctrlKey && e.shiftKey && e.code === 'KeyV') return { kind: 'browser' };
  const altGraph = e.getModifierState?.('AltGraph') ?? false;
  if ((e.altKey && !altGraph) || e.metaKey) return { kind: 'browser' };
  if (/^F\d+$/.test(e.code)) return { kind: 'browser' };
  if (e.key === 'Dead' || e.key === 'Process' || e.isComposing) return { kind: 'ignore' };

  const ctrl = modifiers.leftCtrl || modifiers.rightCtrl;
  const ch = singleCharacter(e.key);
  if (mode === 'symbolic' && ch && (!ctrl || altGraph))
    return { kind: 'char', codePoint: ch.codePointAt(0) };
  const state = (e.shiftKey ? 1 : 0) + (modifiers.rightCtrl ? 2 : 0) + (modifiers.leftCtrl ? 4 : 0);
  return { kind: 'key', vk: positionalVk(e), modifiers: state };
}
