// The machine's character codes as text and back.
#include "peripherals/recordings/machine_text.h"

#include "data/charset/glyph_text.h"

namespace {

constexpr char32_t solid_block = U'▮';

char32_t char_of_code(uint8_t code) {
    if (code < 0x20) return char32_t(0x2400 + code);
    if (code < 0x60) return code;
    if (code < 0x80) return semigraphic_chars[code - 0x60];
    if (code < 0xA0) return char32_t(code - 0x40); // shown as @, A-Z, [, \, ], ^, _
    if (code < 0xC0) return semigraphic_chars[code - 0xA0];
    if (code == 0xC0) return solid_block;
    if (code == 0xDF) return U'`';
    if (code < 0xE0) return char32_t(code - 0x60); // a-z, {, |, }, ~
    return semigraphic_chars[code - 0xE0];
}

// Decodes one UTF-8 character at `i`; false when the bytes there are not one.
bool decode_utf8(std::string_view s, size_t& i, char32_t& out) {
    unsigned c = static_cast<unsigned char>(s[i]);
    size_t extra = 0;
    char32_t code = c;
    if (c >= 0x80) {
        if ((c & 0xE0) == 0xC0)
            extra = 1, code = c & 0x1F;
        else if ((c & 0xF0) == 0xE0)
            extra = 2, code = c & 0x0F;
        else if ((c & 0xF8) == 0xF0)
            extra = 3, code = c & 0x07;
        else
            return false;
    }
    if (extra && i + extra >= s.size()) return false;
    for (size_t k = 1; k <= extra; ++k) {
        unsigned d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) return false;
        code = (code << 6) | (d & 0x3F);
    }
    static const char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    if (code < smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return false;
    i += extra + 1;
    out = code;
    return true;
}

bool valid_utf8(std::string_view s) {
    char32_t c;
    for (size_t i = 0; i < s.size();)
        if (!decode_utf8(s, i, c)) return false;
    return true;
}

} // namespace

std::string machine_char_text(uint8_t code) {
    std::string out;
    append_utf8(out, char_of_code(code));
    return out;
}

std::string machine_text(std::span<const uint8_t> codes) {
    std::string out;
    for (uint8_t c : codes) append_utf8(out, char_of_code(c));
    return out;
}

std::optional<uint8_t> machine_code_of(char32_t c) {
    if (c < 0x60) return uint8_t(c); // control characters, ASCII signs, digits, upper case
    if (c == U'`') return uint8_t(0xDF);
    if (c < 0x7F) return uint8_t(c + 0x60); // a-z, {, |, }, ~ as the machine's $C1-$DE
    if (c == U'↑') return uint8_t(0x5E);
    if (c == solid_block) return uint8_t(0xC0);
    for (int i = 0; i < 31; ++i)
        if (semigraphic_chars[i] == c) return uint8_t(0xA0 + i);
    return std::nullopt;
}

MachineCodes machine_codes(std::string_view text) {
    MachineCodes r;
    r.codes.reserve(text.size());
    if (!valid_utf8(text)) {
        // 8-bit codes, as a keyboard simulation of the same bytes types them (except that ` is
        // the machine's ` at $DF, where the simulation types $C0, the block).
        for (char ch : text) {
            auto b = static_cast<unsigned char>(ch);
            r.codes.push_back(b >= 0x7F ? uint8_t(b) : *machine_code_of(b));
        }
        return r;
    }
    for (size_t i = 0; i < text.size();) {
        size_t at = i;
        char32_t c = 0;
        decode_utf8(text, i, c);
        std::optional<uint8_t> code = machine_code_of(c);
        if (!code) {
            r.bad = std::string(text.substr(at, i - at));
            r.bad_offset = at;
            return r;
        }
        r.codes.push_back(*code);
    }
    return r;
}
