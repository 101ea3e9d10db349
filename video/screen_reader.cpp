// The screen reader: cell patterns back to text.
#include "video/screen_reader.h"

#include "data/charset/builtin_charset.h"
#include "video/terminal.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

uint64_t pack(const CellPattern& pattern) {
    uint64_t bits = 0;
    for (int i = 0; i < 64; ++i) bits |= uint64_t{pattern[i] & 1u} << i;
    return bits;
}

// A drawn pattern (palette indices) as 64 bits, 1 where the index is lit.
uint64_t pack_lit(const CellPattern& pattern, const bool* lit) {
    uint64_t bits = 0;
    for (int i = 0; i < 64; ++i) bits |= uint64_t{lit[pattern[i] & 15]} << i;
    return bits;
}

// The same where every index but 0 is lit, eight pixels at a time: the low four bits of each
// byte folded into its bit 0, and the eight bit-0s gathered into one byte by a multiplication.
uint64_t pack_nonzero(const CellPattern& pattern) {
    uint64_t bits = 0;
    for (int r = 0; r < 8; ++r) {
        uint64_t row;
        std::memcpy(&row, pattern.data() + r * 8, 8);
        if constexpr (std::endian::native == std::endian::big) row = __builtin_bswap64(row);
        row &= 0x0F0F0F0F0F0F0F0Full;
        row = (row | row >> 1 | row >> 2 | row >> 3) & 0x0101010101010101ull;
        bits |= (row * 0x0102040810204080ull) >> 56 << (8 * r);
    }
    return bits;
}

uint64_t pack_glyph(const uint8_t* charset, int glyph) {
    uint64_t bits = 0;
    for (int r = 0; r < 8; ++r) bits |= uint64_t{charset[glyph * 8 + r]} << (8 * r);
    return bits;
}

// Glyph numbers in the order of preference for look-ups.
constexpr std::array<uint8_t, 128> lookup_order = [] {
    std::array<uint8_t, 128> order{};
    int n = 0;
    for (int g = 32; g < 64; ++g) order[n++] = static_cast<uint8_t>(g);
    for (int g = 0; g < 32; ++g) order[n++] = static_cast<uint8_t>(g);
    for (int g = 65; g < 96; ++g) order[n++] = static_cast<uint8_t>(g);
    order[n++] = 64;
    for (int g = 96; g < 128; ++g) order[n++] = static_cast<uint8_t>(g);
    return order;
}();

// The glyphs of one character generator, packed 64 bits each, in look-up order.
struct GlyphTable {
    uint64_t bits[128];
    explicit GlyphTable(const uint8_t* charset) {
        for (int n = 0; n < 128; ++n) bits[n] = pack_glyph(charset, lookup_order[n]);
    }
    int find(uint64_t pattern) const {
        for (int n = 0; n < 128; ++n)
            if (bits[n] == pattern) return lookup_order[n];
        return -1;
    }
};

ScreenText read_screen(const FrameBuffer& fb, const uint8_t* charset, const TerminalState* t) {
    GlyphTable glyphs(charset ? charset : builtin_charset);
    ScreenText text;
    for (int line = 0; line < screen_lines; ++line) {
        std::string& row = text.lines[line];
        row.assign(screen_columns, ' ');
        for (int column = 0; column < screen_columns; ++column) {
            int cell = line * screen_columns + column;
            CellPattern pattern =
                t && cell == t->cursor_cell ? t->saved_cell : *read_cell(fb, cell);
            row[column] = glyph_text(glyphs.find(pack(pattern)));
        }
    }
    return text;
}

} // namespace

namespace {

// Brings the cache's band texts up to date with a valid record; returns the character that
// belongs under the cursor (0 when the cursor is off the screen).
char update_cache(const FrameBuffer& fb, const TerminalState& t, ScreenReadCache& cache) {
    const uint8_t* charset = terminal_charset(t);
    // What read_cell would read from a drawn pattern byte: 1 where it is not the background.
    bool lit[16];
    for (int v = 0; v < 16; ++v) lit[v] = fb.palette[v] != fb.palette[0];
    // A look-up by the generator's bytes, not only by where they are: a character generator
    // loaded again into the same place is seen.
    if (cache.charset != charset ||
        std::memcmp(cache.charset_bytes.data(), charset, cache.charset_bytes.size()) != 0) {
        cache.filled = false;
        std::memcpy(cache.charset_bytes.data(), charset, cache.charset_bytes.size());
        for (int n = 0; n < 128; ++n)
            cache.glyph_bits[size_t(n)] = pack_glyph(charset, lookup_order[size_t(n)]);
        cache.seen_glyphs.fill(-2);
    }
    auto find = [&cache](uint64_t pattern) {
        size_t slot = (pattern * 0x9E3779B97F4A7C15ull) >> 56;
        if (cache.seen_glyphs[slot] != -2 && cache.seen_patterns[slot] == pattern)
            return int{cache.seen_glyphs[slot]};
        int glyph = -1;
        for (int n = 0; n < 128; ++n)
            if (cache.glyph_bits[size_t(n)] == pattern) {
                glyph = lookup_order[size_t(n)];
                break;
            }
        cache.seen_patterns[slot] = pattern;
        cache.seen_glyphs[slot] = static_cast<int16_t>(glyph);
        return glyph;
    };
    bool only_background_unlit = !lit[0];
    for (int v = 1; v < 16; ++v) only_background_unlit = only_background_unlit && lit[v];
    for (int band = 0; band < screen_lines; ++band) {
        const CellPattern* now = &fb.shown[band * screen_columns];
        auto& kept = cache.patterns[band];
        if (cache.filled && cache.stamps[band] == fb.band_stamps[band]) continue;
        cache.stamps[band] = fb.band_stamps[band];
        std::string& row = cache.text[band];
        if (!cache.filled) row.assign(screen_columns, ' ');
        // Only the cells drawn since: a line being printed changes a few of them at a time.
        for (int column = 0; column < screen_columns; ++column) {
            if (cache.filled && kept[column] == now[column]) continue;
            kept[column] = now[column];
            row[column] = glyph_text(find(only_background_unlit ? pack_nonzero(kept[column])
                                                                : pack_lit(kept[column], lit)));
        }
    }
    cache.filled = true;
    cache.charset = charset;
    // The cursor cell reads as the character that belongs there, as in screen_read.
    if (t.cursor_cell < 0 || t.cursor_cell >= screen_cells) return 0;
    return glyph_text(find(pack(t.saved_cell)));
}

} // namespace

ScreenText screen_read_cached(const FrameBuffer& fb, const TerminalState& t,
                              ScreenReadCache& cache) {
    if (!fb.shown_valid) {
        cache.filled = false;
        return screen_read(fb, t);
    }
    char under_cursor = update_cache(fb, t, cache);
    ScreenText text;
    for (int line = 0; line < screen_lines; ++line)
        text.lines[line] = cache.text[(line + fb.line_origin) % screen_lines];
    if (under_cursor)
        text.lines[t.cursor_cell / screen_columns][t.cursor_cell % screen_columns] = under_cursor;
    return text;
}

bool screen_cached_contains(const FrameBuffer& fb, const TerminalState& t, ScreenReadCache& cache,
                            std::string_view text) {
    if (!fb.shown_valid) {
        cache.filled = false;
        return screen_contains(screen_read(fb, t), text);
    }
    char under_cursor = update_cache(fb, t, cache);
    int cursor_line = under_cursor ? t.cursor_cell / screen_columns : -1;
    int cursor_column = t.cursor_cell % screen_columns;
    for (int line = 0; line < screen_lines; ++line) {
        const std::string& row = cache.text[(line + fb.line_origin) % screen_lines];
        if (line == cursor_line && row[size_t(cursor_column)] != under_cursor) {
            std::string shown = row;
            shown[size_t(cursor_column)] = under_cursor;
            if (shown.find(text) != std::string::npos) return true;
        } else if (row.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

int glyph_of_pattern(const uint8_t* charset, const CellPattern& pattern) {
    return GlyphTable(charset ? charset : builtin_charset).find(pack(pattern));
}

char glyph_text(int glyph) {
    if (glyph < 0 || glyph > 127) return unknown_cell_marker;
    if (glyph < 32) return static_cast<char>(glyph + 64); // the up arrow reads as '^'

    if (glyph < 64) return static_cast<char>(glyph);
    if (glyph == 64 || glyph == 127) return '\xC0';
    if (glyph == 95) return '`';
    if (glyph < 96) return static_cast<char>(glyph + 32);
    return static_cast<char>(glyph + 64);
}

ScreenText screen_read(const FrameBuffer& fb, const TerminalState& t) {
    return read_screen(fb, terminal_charset(t), &t);
}

ScreenText screen_read_picture(const FrameBuffer& fb, const uint8_t* charset) {
    return read_screen(fb, charset, nullptr);
}

std::string screen_line(const ScreenText& text, int n) {
    if (n < 0 || n >= screen_lines) return {};
    std::string line = text.lines[n];
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

bool screen_contains(const ScreenText& screen, std::string_view text) {
    for (const std::string& line : screen.lines)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

std::string screen_dump(const ScreenText& screen) {
    std::string dump;
    for (int n = 0; n < screen_lines; ++n) dump += screen_line(screen, n) + "\n";
    return dump;
}
