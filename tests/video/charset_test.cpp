// Properties of the built-in character generator that the terminal and the screen reader rely
// on.
#include "data/charset/builtin_charset.h"
#include "video/screen_reader.h"
#include "video/terminal.h"

#include <gtest/gtest.h>

#include <map>

namespace {

TEST(Charset, GlyphOneIsTheLetterA) {
    const uint8_t a[8] = {14, 17, 17, 17, 31, 17, 17, 0};
    for (int r = 0; r < 8; ++r) EXPECT_EQ(builtin_charset[8 + r], a[r]) << r;
    EXPECT_EQ(glyph_pattern(nullptr, 1)[1], 1); // bit 0 is the leftmost pixel
    EXPECT_EQ(glyph_pattern(nullptr, 1)[0], 0);
}

TEST(Charset, EveryGlyphButTheTwoBlocksIsDistinct) {
    std::map<CellPattern, int> seen;
    for (int g = 0; g < charset_glyphs; ++g) {
        auto [it, fresh] = seen.emplace(glyph_pattern(nullptr, g), g);
        if (g == 127)
            EXPECT_EQ(it->second, 64);
        else
            EXPECT_TRUE(fresh) << "glyph " << g << " looks like glyph " << it->second;
    }
}

TEST(Charset, TextGlyphsStayInsideFiveBySeven) {
    for (int g = 0; g < 96; ++g) {
        EXPECT_EQ(builtin_charset[8 * g + 7], 0) << g;
        for (int r = 0; r < 7; ++r) EXPECT_EQ(builtin_charset[8 * g + r] & 0xE0, 0) << g;
    }
    const uint8_t block[8] = {31, 31, 31, 31, 31, 31, 31, 0};
    for (int r = 0; r < 8; ++r) {
        EXPECT_EQ(builtin_charset[8 * 64 + r], block[r]);
        EXPECT_EQ(builtin_charset[8 * 127 + r], block[r]);
    }
    for (int g = 0; g < 128; ++g) {
        bool blank = true;
        for (int r = 0; r < 8; ++r) blank = blank && builtin_charset[8 * g + r] == 0;
        EXPECT_EQ(blank, g == 32) << g;
    }
}

TEST(Charset, SemigraphicsJoinAcrossCells) {
    // Together the semigraphic glyphs light every edge pixel of the cell, so pieces meet their
    // neighbours.
    uint8_t top = 0, bottom = 0, left = 0, right = 0;
    for (int g = 96; g < 127; ++g) {
        top |= builtin_charset[8 * g];
        bottom |= builtin_charset[8 * g + 7];
        for (int r = 0; r < 8; ++r) {
            left |= static_cast<uint8_t>((builtin_charset[8 * g + r] & 1) << r);
            right |= static_cast<uint8_t>((builtin_charset[8 * g + r] >> 7) << r);
        }
    }
    EXPECT_EQ(top, 0xFF);
    EXPECT_EQ(bottom, 0xFF);
    EXPECT_EQ(left, 0xFF);
    EXPECT_EQ(right, 0xFF);
}

TEST(Charset, GlyphsReadAsTheCharactersTheyShow) {
    // The printable ASCII characters, sent as the codes a listing uses for them.
    for (int ch = 32; ch < 127; ++ch) {
        int code = ch;
        if (ch >= 'a' && ch <= 'z')
            code = ch + 96; // $C1-$DA
        else if (ch >= '{' && ch <= '~')
            code = ch + 96; // $DB-$DE
        else if (ch == '`')
            code = 0xDF;
        EXPECT_EQ(glyph_text(fold_code(static_cast<uint8_t>(code))), static_cast<char>(ch))
            << static_cast<char>(ch);
    }
}

} // namespace
