/*
 * Maps screen cells to Unicode characters, gathers them by line and encodes the result as UTF-8.
 */
#include "display/screen_text.h"

#include "data/charset/glyph_text.h"

char32_t screen_cell_char(char cell) {
    // Plain char may be signed, which would make codes from 0x80 up negative and break the range
    // tests.
    unsigned char c = static_cast<unsigned char>(cell);
    if (c == '^') return U'\u2191';
    if (c == static_cast<unsigned char>(unknown_cell_marker)) return U'\uFFFD';
    // Codes 0xA0 to 0xBE use table entries 0 to 30.
    if (c >= 0xA0 && c <= 0xBE) return semigraphic_chars[c - 0xA0];
    if (c == 0xC0) return U'\u2588';
    if (c >= 0x20 && c < 0x7F) return c;
    return U'\uFFFD';
}

std::u32string screen_line_chars(const ScreenText& text, int n) {
    std::u32string out;
    if (n < 0 || n >= screen_lines) return out;
    for (char c : text.lines[size_t(n)]) out += screen_cell_char(c);
    return out;
}

// Trailing spaces are dropped, but each line keeps its line feed, even a blank one.
std::string screen_text_utf8(const ScreenText& text) {
    std::string out;
    for (int n = 0; n < screen_lines; ++n) {
        std::u32string line = screen_line_chars(text, n);
        while (!line.empty() && line.back() == U' ') line.pop_back();
        out += utf8_of(line);
        out += '\n';
    }
    return out;
}

std::string utf8_of(std::u32string_view chars) {
    std::string out;
    for (char32_t c : chars) append_utf8(out, c);
    return out;
}
