// The screen as Unicode text, for the clipboard (Edit > Copy screen as text) and for screen
// readers: the screen reader's 64 x 16 cells (video/screen_reader.h), each glyph read as the
// character it shows.
//
// Letters, digits and signs are themselves; the up arrow is U+2191. The semigraphic glyphs
// become the nearest box-drawing and block characters: lines ─ │ ┌ ┐ └ ┘ ├ ┤ ┬ ┴ ┼, bands
// ▀ ▄ ▌ ▐, edges ▔ ▁ ▏ ▕, quarters ▘ ▝ ▖ ▗ ▚ ▞, the whole cell and the solid blocks █, the
// shades ▒ ░, the diagonals ╱ ╲ ╳. A cell that shows no glyph reads as U+FFFD.
#pragma once

#include "video/screen_reader.h"

#include <string>
#include <string_view>

// The character a cell of the screen reader's text shows.
char32_t screen_cell_char(char cell);

// Line n (0..15), all 64 cells.
std::u32string screen_line_chars(const ScreenText& text, int n);

// The 16 lines, trailing spaces cut, each ended by a line feed, as UTF-8.
std::string screen_text_utf8(const ScreenText& text);

std::string utf8_of(std::u32string_view chars);
