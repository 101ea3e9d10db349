// The machine's glyphs as text: the semigraphic glyphs as their nearest Unicode characters,
// and UTF-8 writing, for every view that turns the screen or a program into text (copy the
// screen, the screen reader's interface, listings of recordings).
#pragma once

#include <string>

// Glyphs 96-127 of the character generator: lines, corners, tees, half bands, edges,
// quarters, the whole cell, shades, diagonals, and (127) the block.
extern const char32_t semigraphic_chars[32];

// Appends `c` to `out` in UTF-8.
void append_utf8(std::string& out, char32_t c);
