// A text from the user (pasted, typed in the box, or a file) as the bytes the keyboard
// simulation types: printable ASCII and line ends as they are, a few typographic signs as
// their plain forms, and everything else left out and reported.

export const PASTE_MAX_CHARS = 1024 * 1024;

const PLAIN = {
  '\u00A0': ' ', '\u2007': ' ', '\u202F': ' ', '\u2018': "'", '\u2019': "'", '\u201C': '"',
  '\u201D': '"', '\u2013': '-', '\u2014': '-', '\u2212': '-', '\u00D7': '*', '\u00F7': '/',
};
const MISSING_SHOWN = 8;

export function machineText(text) {
  const bytes = [];
  const missing = new Set();
  let missingCount = 0;
  for (const c of text) {
    const plain = PLAIN[c] ?? c;
    const code = plain.codePointAt(0);
    if ((code >= 0x20 && code <= 0x7E) || code === 0x0D || code === 0x0A || code === 0x09) {
      bytes.push(code);
    } else {
      missingCount += 1;
      if (missing.size < MISSING_SHOWN) missing.add(c);
    }
  }
  return { bytes: Uint8Array.from(bytes), missing: [...missing], missingCount };
}
