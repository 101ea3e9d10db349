#include "display/screen_text.h"

namespace {

// The semigraphic glyphs 96-126, which the screen reader gives as $A0-$BE.
constexpr char32_t semigraphics[31] = {
    U'\u2500', U'\u2502', U'\u250C', U'\u2510', U'\u2514', U'\u2518', U'\u251C', U'\u2524',
    U'\u252C', U'\u2534', U'\u253C', U'\u2580', U'\u2584', U'\u258C', U'\u2590', U'\u2594',
    U'\u2581', U'\u258F', U'\u2595', U'\u2598', U'\u259D', U'\u2596', U'\u2597', U'\u259A',
    U'\u259E', U'\u2588', U'\u2592', U'\u2571', U'\u2572', U'\u2573', U'\u2591'};

} // namespace

char32_t screen_cell_char(char cell) {
    unsigned char c = static_cast<unsigned char>(cell);
    if (c == '^') return U'\u2191';
    if (c == static_cast<unsigned char>(unknown_cell_marker)) return U'\uFFFD';
    if (c >= 0xA0 && c <= 0xBE) return semigraphics[c - 0xA0];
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
    for (char32_t c : chars) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}
