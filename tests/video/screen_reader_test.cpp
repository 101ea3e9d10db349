#include "terminal_rig.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

TEST(ScreenReader, ReadsTextAndTheCursorCellWhateverThePhase) {
    TerminalRig rig;
    rig.set_shadow(3 * 64);
    rig.print_following_shadow("READY");
    rig.set_shadow(3 * 64 + 2); // the cursor back over the A
    for (int n = 0; n < 4; ++n) {
        rig.blink();
        EXPECT_EQ(rig.line(3), "READY") << "phase " << rig.terminal.blink_phase;
    }
    ScreenText screen = rig.screen();
    EXPECT_TRUE(screen_contains(screen, "EAD"));
    EXPECT_FALSE(screen_contains(screen, "READY!"));
    EXPECT_EQ(screen.lines[3].size(), 64u);
    EXPECT_EQ(screen_line(screen, 0), "");
    EXPECT_EQ(screen_line(screen, 16), "");
    EXPECT_EQ(screen_dump(screen), "\n\n\nREADY\n\n\n\n\n\n\n\n\n\n\n\n\n");

    // The bare picture shows what is drawn: in phase 0 the cursor cell is blank.
    ASSERT_EQ(rig.terminal.blink_phase, 0);
    EXPECT_EQ(screen_line(screen_read_picture(rig.fb, nullptr), 3), "RE DY");
}

TEST(ScreenReader, GraphicsAndUnknownPatterns) {
    TerminalRig rig;
    rig.set_shadow(0);
    rig.print_following_shadow("\x60\x7F\xC0\xE1\xDBZ"); // semigraphic 96, blocks, 225, "{"
    EXPECT_EQ(rig.line(0), "\xA0\xC0\xC0\xA1{Z");

    CellPattern odd{};
    odd[63] = 1; // a single pixel bottom right: no glyph
    draw_cell(rig.fb, odd, 100);
    EXPECT_EQ(rig.screen().lines[1][36], unknown_cell_marker);
    EXPECT_EQ(glyph_of_pattern(nullptr, odd), -1);
    EXPECT_EQ(glyph_of_pattern(nullptr, glyph(65)), 65);
}

} // namespace

namespace {

// The cached reader gives what screen_read gives, read after read, while text is printed,
// scrolls, blinks and is cleared, and when pixels were written by hand.
TEST(ScreenReader, TheCachedReadIsTheWholeRead) {
    TerminalRig rig;
    ScreenReadCache cache;
    ScreenReadCache search_cache; // the search, on a cache of its own
    auto same = [&](const char* when) {
        ScreenText whole = rig.screen();
        ScreenText cached = screen_read_cached(rig.fb, rig.terminal, cache);
        for (int line = 0; line < 16; ++line)
            ASSERT_EQ(cached.lines[line], whole.lines[line]) << when << ", line " << line;
        // Searching finds what the whole read holds, the cell under the cursor included.
        for (const std::string& text :
             {screen_line(whole, 0), screen_line(whole, 15), std::string("READY"),
              std::string("LINE 39 OF"), std::string("NOT ON SCREEN")})
            ASSERT_EQ(screen_cached_contains(rig.fb, rig.terminal, search_cache, text),
                      screen_contains(whole, text))
                << when << ": " << text;
    };
    same("at the start");
    rig.set_shadow(0);
    for (int n = 0; n < 40; ++n) {
        rig.print_following_shadow("LINE " + std::to_string(n) + " OF THE LISTING\r\n");
        same("printing");
        if (n % 7 == 0) {
            rig.blink();
            same("after a blink");
        }
    }
    frame_pixel(rig.fb, 24, 14) = foreground_colour; // by hand: the record is no longer valid
    same("after a pixel written by hand");
    rig.send(12);
    same("after a clear");
    rig.print_following_shadow("READY");
    same("after a clear and more text");
    // The cursor moved back over the E of READY, in the phase that shows it (a blank cell).
    int ready_at = -1;
    for (int line = 0; line < 16 && ready_at < 0; ++line)
        if (size_t at = rig.line(line).find("READY"); at != std::string::npos)
            ready_at = line * 64 + int(at);
    ASSERT_GE(ready_at, 0);
    rig.set_shadow(ready_at + 1);
    rig.blink();
    if (rig.terminal.blink_phase != 0) rig.blink();
    ASSERT_EQ(rig.terminal.cursor_cell, ready_at + 1);
    same("with the cursor over a letter");

    // A user's character generator, then loaded again in the same place with "R" changed.
    std::array<uint8_t, 1024> user;
    std::memcpy(user.data(), terminal_charset(rig.terminal), user.size());
    rig.terminal.charset = user.data();
    rig.print_following_shadow(" RUN");
    same("with a user's generator");
    user[size_t(('R' - 64) * 8 + 3)] ^= 0xFF;
    same("after the generator changed in place");
    rig.print_following_shadow(" RR");
    same("after more text in the changed glyph");
}

} // namespace
