// The built-in character generator: 128 glyphs of 8 row bytes, glyph g at bytes 8g..8g+7, top
// row first, bit 0 the leftmost pixel. Drawn in charset.txt beside this header and turned into
// these bytes at build time by charsetgen.
#pragma once

#include <cstdint>

constexpr int charset_bytes = 1024;
constexpr int charset_glyphs = 128;

extern const uint8_t builtin_charset[charset_bytes];
