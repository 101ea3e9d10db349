// Reading the screen back as text, for tests and tools: every cell of the picture is read with
// read_cell and looked up among the glyphs of the character generator.
//
// Each of the 16 lines is 64 bytes. A glyph with a plain ASCII meaning reads as that character
// ("@", "A"-"Z", "[", "\", "]", "^" for the up arrow, "_", space, "!"-"?", "a"-"z", "{", "|",
// "}", "~", "`"). The solid blocks (glyphs 64 and 127) read as $C0 and the semigraphic glyphs
// 96-126 as $A0-$BE, codes that show them, so they never pass for text. A pattern that is no
// glyph reads as `unknown_cell_marker`.
//
// The cursor cell reads as the character that belongs there (the terminal's saved cell),
// whatever the blink phase, so an assertion never depends on when the cursor last blinked.
#pragma once

#include "video/frame_buffer.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct TerminalState;

constexpr char unknown_cell_marker = '\x7F';

struct ScreenText {
    std::array<std::string, screen_lines> lines; // 64 bytes each
};

// The glyph number (0..127) whose pattern this is, or -1. Where a character generator draws two
// glyphs alike, the one with the plainer meaning wins (signs and digits, then upper case, then
// lower case, then blocks and semigraphics).
int glyph_of_pattern(const uint8_t* charset, const CellPattern& pattern);

// The byte a glyph reads as (see above).
char glyph_text(int glyph);

// The screen as the terminal shows it, with the cursor cell read as its character.
ScreenText screen_read(const FrameBuffer& fb, const TerminalState& t);

// The bare picture, read with a character generator (null: the built-in one).
ScreenText screen_read_picture(const FrameBuffer& fb, const uint8_t* charset);

// Reading the screen again and again (a runner waiting for a text): the text of each of the
// picture's text-line bands is kept with the patterns it was read from (the picture's record of
// what was drawn, FrameBuffer::shown) and the band's stamp, so that a read looks only at the
// bands drawn into since the last one (FrameBuffer::band_stamps) and decodes only their cells
// that changed. It gives what screen_read gives; while the picture's record is not valid it is
// a whole screen_read.
struct ScreenReadCache {
    std::array<std::array<CellPattern, screen_columns>, screen_lines> patterns{};
    std::array<std::string, screen_lines> text;
    std::array<uint64_t, screen_lines> stamps{}; // the bands' stamps when last read
    bool filled = false;
    const uint8_t* charset = nullptr;
    // The character generator's glyphs packed 64 bits each, in look-up order, and the
    // patterns looked up lately with the glyph each is (a table indexed by a hash of the
    // pattern; glyph -2: no pattern there yet), for the generator `charset_bytes` holds.
    std::array<uint8_t, 1024> charset_bytes{};
    std::array<uint64_t, 128> glyph_bits{};
    std::array<uint64_t, 256> seen_patterns{};
    std::array<int16_t, 256> seen_glyphs{};
};
ScreenText screen_read_cached(const FrameBuffer& fb, const TerminalState& t,
                              ScreenReadCache& cache);
// screen_contains(screen_read_cached(...), text), without making the text of the screen.
bool screen_cached_contains(const FrameBuffer& fb, const TerminalState& t, ScreenReadCache& cache,
                            std::string_view text);

// Line n (0..15) without its trailing spaces; empty for n outside 0..15.
std::string screen_line(const ScreenText& text, int n);

// Whether some line holds `text`.
bool screen_contains(const ScreenText& screen, std::string_view text);

// The 16 lines, trailing spaces removed, each ended by a newline: for failure messages.
std::string screen_dump(const ScreenText& screen);
