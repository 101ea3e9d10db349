// The terminal in the 8 KB configuration, where it keeps its own cursor like a glass teletype:
// the firmware sends plain text with carriage returns and line feeds.
#include "terminal_rig.h"

#include <gtest/gtest.h>

#include <string>

namespace {

uint32_t underline_pixel(const FrameBuffer& fb, int cell) {
    return frame_pixel(fb, 24 + 8 * (cell % 64), 22 + 12 * (cell / 64));
}

TEST(Teletype, TextAdvancesTheCursorAndControlCodesMoveIt) {
    TerminalRig rig(0);
    rig.print("READY");
    EXPECT_EQ(rig.terminal.cursor_cell, 5);
    EXPECT_EQ(rig.line(0), "READY");
    EXPECT_EQ(underline_pixel(rig.fb, 5), 0x00FFFFFFu); // the cursor shows at once
    EXPECT_EQ(underline_pixel(rig.fb, 4), 0x00202020u);

    rig.print("\r\n");
    EXPECT_EQ(rig.terminal.cursor_cell, 64);
    rig.print("AB\b");
    EXPECT_EQ(rig.terminal.cursor_cell, 65);
    EXPECT_EQ(rig.line(1), "AB"); // back-space erases nothing
    rig.print("C");
    EXPECT_EQ(rig.line(1), "AC");
    rig.print("\n");
    EXPECT_EQ(rig.terminal.cursor_cell, 130); // line feed keeps the column
    rig.print("\r");
    EXPECT_EQ(rig.terminal.cursor_cell, 128);
    EXPECT_EQ(rig.line(0), "READY");
    EXPECT_EQ(rig.line(1), "AC");
}

TEST(Teletype, TheCursorIgnoresTheWordAtFC) {
    TerminalRig rig(0);
    rig.set_shadow(500); // the 8 KB firmware's stack lives there
    rig.print("OK");
    rig.blink();
    rig.blink();
    EXPECT_EQ(rig.terminal.cursor_cell, 2);
    EXPECT_EQ(rig.line(0), "OK");
}

TEST(Teletype, BackSpaceStopsAtCellZero) {
    TerminalRig rig(0);
    rig.print("\b\b");
    EXPECT_EQ(rig.terminal.cursor_cell, 0);
    rig.print("X\b\b");
    EXPECT_EQ(rig.terminal.cursor_cell, 0);
    EXPECT_EQ(rig.line(0), "X");
}

TEST(Teletype, MoreThanAScreenOfLinesScrolls) {
    TerminalRig rig(0);
    for (int n = 0; n < 40; ++n) rig.print("LINE " + std::to_string(n) + "\r\n");
    ScreenText screen = rig.screen();
    for (int line = 0; line < 15; ++line)
        EXPECT_EQ(screen_line(screen, line), "LINE " + std::to_string(25 + line))
            << screen_dump(screen);
    EXPECT_EQ(screen_line(screen, 15), "");
    EXPECT_EQ(rig.terminal.cursor_cell, 960);
}

TEST(Teletype, LongTextWrapsAndScrollsFromTheLastCell) {
    TerminalRig rig(0);
    std::string text;
    for (int n = 0; n < 1100; ++n) text += static_cast<char>('A' + n % 26);
    rig.print(text); // 1,024 fill the screen, the 1,024th scrolls, 76 more follow
    EXPECT_EQ(rig.terminal.cursor_cell, 960 + 1100 - 1024 - 64);
    ScreenText screen = rig.screen();
    // Line 0 now holds characters 128..191 of the text, line 14 its last 76 minus the 12 below.
    EXPECT_EQ(screen_line(screen, 0), text.substr(128, 64)) << screen_dump(screen);
    EXPECT_EQ(screen_line(screen, 14), text.substr(1024, 64));
    EXPECT_EQ(screen_line(screen, 15), text.substr(1088));
}

TEST(Teletype, FormFeedHomesAndClearLineReturnsToTheStart) {
    TerminalRig rig(0);
    rig.print("FIRST\r\nSECOND\r\nTHIRD");
    rig.print("\x1A");
    EXPECT_EQ(rig.terminal.cursor_cell, 128);
    EXPECT_EQ(rig.line(2), "");
    EXPECT_EQ(rig.line(1), "SECOND");
    EXPECT_EQ(underline_pixel(rig.fb, 128 + 5), 0x00202020u); // the old cursor is gone

    rig.print("\f");
    EXPECT_EQ(rig.presents, 1);
    EXPECT_EQ(rig.terminal.cursor_cell, 0);
    for (int line = 0; line < 16; ++line) EXPECT_EQ(rig.line(line), "") << line;
    EXPECT_EQ(underline_pixel(rig.fb, 0), 0x00FFFFFFu);
    rig.print("NEW");
    EXPECT_EQ(rig.line(0), "NEW");
}

TEST(Teletype, LineFeedFromTheLastLineScrollsAndKeepsTheColumn) {
    TerminalRig rig(0);
    for (int n = 0; n < 15; ++n) rig.print("\n");
    rig.print("BOTTOM");
    EXPECT_EQ(rig.terminal.cursor_cell, 966);
    rig.print("\n");
    EXPECT_EQ(rig.terminal.cursor_cell, 966);
    EXPECT_EQ(rig.line(14), "BOTTOM");
    EXPECT_EQ(rig.line(15), "");
    EXPECT_EQ(underline_pixel(rig.fb, 966), 0x00FFFFFFu);
}

TEST(Teletype, CursorBlinksWhereTheTerminalPutIt) {
    TerminalRig rig(0);
    rig.print("AB\b");
    rig.blink(); // phase 1: the B shows, no underline
    EXPECT_EQ(rig.cell(1), glyph(2));
    EXPECT_EQ(underline_pixel(rig.fb, 1), 0x00202020u);
    rig.blink(); // phase 0: blank with the underline
    EXPECT_EQ(rig.cell(1), CellPattern{});
    EXPECT_EQ(underline_pixel(rig.fb, 1), 0x00FFFFFFu);
    EXPECT_EQ(rig.line(0), "AB");
}

} // namespace
