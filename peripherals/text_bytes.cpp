/*
 * Turns Unicode characters into Windows-1252 bytes, singly or as a whole string.
 */
#include "peripherals/text_bytes.h"

namespace {

// Windows-1252 characters $80-$9F (0 where the code page has none).
constexpr char32_t cp1252_high[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

} // namespace

// U+20AC is entry 0 and gives $80; U+0081 is in neither direct range nor the table and gives -1.
int text_byte_of_char(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return int(c);
    for (int k = 0; k < 32; ++k)
        if (cp1252_high[k] != 0 && cp1252_high[k] == c) return 0x80 + k;
    return -1;
}

// One byte per character, so positions match; "?" replaces what has no byte.
std::string text_bytes_of(std::u32string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (char32_t c : text) {
        int b = text_byte_of_char(c);
        bytes += b < 0 ? '?' : char(b);
    }
    return bytes;
}
