// The terminal in the 14 KB configuration, driven as the firmware drives it: the cursor word
// at $00FC, the code at $8004 and the $3C strobe at $8005.
#include "terminal_rig.h"

#include "data/charset/builtin_charset.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The byte count comes from the pixel_store member itself, so the whole picture is compared,
// margins and cursor underline included, and one differing pixel is enough to return false.
bool same_picture(const FrameBuffer& a, const FrameBuffer& b) {
    return std::memcmp(frame_pixels_read(a), frame_pixels_read(b), sizeof a.pixel_store) == 0;
}

uint32_t underline_pixel(const FrameBuffer& fb, int cell) {
    return frame_pixel(fb, 24 + 8 * (cell % 64), 22 + 12 * (cell / 64));
}

TEST(Terminal, StrobeDrawsAtTheCursorWord) {
    TerminalRig rig;
    rig.set_shadow(5);
    rig.send('A');
    EXPECT_EQ(rig.terminal.cursor_cell, 5);
    EXPECT_EQ(rig.terminal.saved_cell, glyph(1));
    EXPECT_EQ(rig.cell(5), glyph(1));
    // Cell 5 starts at x 24 + 5 * 8 = 64, so this is the second pixel of the top row of the A.
    EXPECT_EQ(frame_pixel(rig.fb, 24 + 40 + 1, 14), 0x00FFFFFFu);
    EXPECT_EQ(underline_pixel(rig.fb, 5), 0x00FFFFFFu); // phase 0: the underline stays below

    // Writing anything but $3C to $8005 draws nothing.
    rig.set_shadow(6);
    // The code alone only waits at $8004. The cursor word already says 6, yet the cursor stays at
    // 5, because the word is taken up at a strobe or a blink and not when it is written.
    mem_write(rig.m, 0x8004, 'B');
    mem_write(rig.m, 0x8005, 0x34);
    mem_write(rig.m, 0x8005, 0x00);
    EXPECT_EQ(rig.cell(6), CellPattern{});
    EXPECT_EQ(rig.terminal.cursor_cell, 5);
}

TEST(Terminal, EveryStrobeClearsKeyboardStatus) {
    TerminalRig rig;
    rig.set_shadow(100);
    for (int code : {0, 7, 8, 10, 12, 13, 26, 27, 31, 65, 127, 128, 255}) {
        // Set again before each code, since the strobe before it has left the byte at zero. The
        // list mixes control codes with printable ones, so the clearing must not depend on whether
        // anything is drawn.
        mem_write(rig.m, 0x8007, 0x80);
        rig.send(static_cast<uint8_t>(code));
        EXPECT_EQ(rig.m.io_page[7], 0) << code;
    }
}

// Codes 64..95 and 128..159 both fold onto glyphs 0..31, 192..223 onto 64..95, and 160..191 and
// 224..255 onto 96..127, while 32..63 and 96..127 keep their number. The table holds the edges of
// these ranges: 159 gives 31 and 160 gives 96.
TEST(Terminal, CodesFoldOntoGlyphs) {
    const struct {
        int code, glyph;
    } cases[] = {
        {32, 32},  {48, 48},  {63, 63},   {64, 0},   {65, 1},   {90, 26},  {94, 30},   {95, 31},
        {96, 96},  {97, 97},  {127, 127}, {128, 0},  {159, 31}, {160, 96}, {191, 127}, {192, 64},
        {193, 65}, {218, 90}, {219, 91},  {220, 92}, {223, 95}, {224, 96}, {225, 97},  {255, 127},
    };
    TerminalRig rig;
    int cell = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(fold_code(static_cast<uint8_t>(c.code)), c.glyph) << c.code;
        rig.set_shadow(cell);
        rig.send(static_cast<uint8_t>(c.code));
        EXPECT_EQ(rig.cell(cell), glyph(c.glyph)) << c.code;
        cell += 2;
    }
    // Codes below 32 have no glyph, and -1 says so.
    EXPECT_EQ(fold_code(31), -1);
}

TEST(Terminal, CursorFollowsTheWordAtBlinks) {
    TerminalRig rig;
    rig.set_shadow(5);
    rig.send('A');
    rig.set_shadow(6); // the firmware moves on; nothing shows until the next strobe or blink
    EXPECT_EQ(rig.terminal.cursor_cell, 5);

    rig.blink(); // phase 1: character shown, no underline
    EXPECT_EQ(rig.terminal.blink_phase, 1);
    EXPECT_EQ(rig.terminal.cursor_cell, 6);
    // Leaving cell 5 puts its character back and wipes its underline to the background colour.
    EXPECT_EQ(rig.cell(5), glyph(1));
    EXPECT_EQ(underline_pixel(rig.fb, 5), 0x00202020u);
    EXPECT_EQ(underline_pixel(rig.fb, 6), 0x00202020u);

    rig.blink(); // phase 0: the cell blank, the underline white
    EXPECT_EQ(rig.terminal.blink_phase, 0);
    EXPECT_EQ(underline_pixel(rig.fb, 6), 0x00FFFFFFu);
    EXPECT_EQ(rig.cell(5), glyph(1));
}

TEST(Terminal, BlinkPhasesOfACharacterUnderTheCursor) {
    TerminalRig rig;
    rig.set_shadow(70);
    rig.send('Q');
    rig.set_shadow(71);
    rig.blink(); // phase 1, cursor at 71
    rig.set_shadow(70);
    // The Q has to be taken from the picture into saved_cell before the cell is blanked; otherwise
    // the next blink would have nothing to draw back.
    rig.blink(); // phase 0: back over the Q, drawn blank with the underline
    EXPECT_EQ(rig.cell(70), CellPattern{});
    EXPECT_EQ(underline_pixel(rig.fb, 70), 0x00FFFFFFu);
    EXPECT_EQ(rig.terminal.saved_cell, glyph(17));
    rig.blink(); // phase 1: the Q again
    EXPECT_EQ(rig.cell(70), glyph(17));
    EXPECT_EQ(underline_pixel(rig.fb, 70), 0x00202020u);
    EXPECT_EQ(rig.line(1), "      Q");
}

TEST(Terminal, CursorWordOutsideTheScreenLeavesTheCursor) {
    TerminalRig rig;
    rig.set_shadow(7);
    rig.send('A');
    // The screen has cells 0..1023, so 1024 is the first word outside it. The other two have the
    // top bit set and would turn negative if the word were read as signed.
    for (int word : {1024, 0x8000, 0xFFFF}) {
        rig.set_shadow(word);
        rig.blink();
        EXPECT_EQ(rig.terminal.cursor_cell, 7) << word;
    }
}

TEST(Terminal, BackSpaceShowsTheCursorOneCellBack) {
    TerminalRig rig;
    rig.set_shadow(9);
    rig.send('X');
    rig.set_shadow(10);
    rig.send(8);
    EXPECT_EQ(rig.terminal.cursor_cell, 9);
    EXPECT_EQ(rig.terminal.saved_cell, glyph(24)); // nothing erased
    // Back space moved only the terminal's cursor; the word still says 10. This blink therefore
    // takes the cursor on to cell 10 and leaves the X at 9 in view.
    rig.blink();
    EXPECT_EQ(rig.cell(9), glyph(24));

    TerminalRig at_zero;
    auto before = std::make_unique<FrameBuffer>(at_zero.fb);
    at_zero.set_shadow(0);
    // In phase 1 no underline is drawn, so the picture can be compared with the copy taken right
    // after the reset.
    at_zero.blink(); // phase 1: nothing drawn at cell 0
    at_zero.send(8);
    EXPECT_EQ(at_zero.terminal.cursor_cell, 0);
    EXPECT_TRUE(same_picture(*before, at_zero.fb));
}

TEST(Terminal, LineFeedAndEscapeScrollOnlyFromTheLastLine) {
    for (uint8_t code : {uint8_t{10}, uint8_t{27}}) {
        TerminalRig rig;
        rig.set_shadow(64);
        rig.send('T'); // line 1
        rig.set_shadow(959);
        rig.send(code);
        EXPECT_EQ(rig.line(1), "T") << int(code);
        EXPECT_EQ(rig.line(0), "") << int(code);

        rig.set_shadow(960);
        rig.send(code);
        EXPECT_EQ(rig.terminal.cursor_cell, 960);
        EXPECT_EQ(rig.line(0), "T") << int(code);
        EXPECT_EQ(rig.line(1), "") << int(code);
    }
}

// The character is drawn first and the scroll follows, so the Z lands one line up at 1023 - 64 =
// 959, and the L goes from 960 to 896.
TEST(Terminal, CharacterInTheLastCellScrolls) {
    TerminalRig rig;
    rig.set_shadow(960);
    rig.send('L');
    rig.set_shadow(1023);
    rig.send('Z');
    EXPECT_EQ(rig.cell(959), glyph(26));
    EXPECT_EQ(rig.cell(896), glyph(12));
    EXPECT_EQ(rig.line(15), "");
    // A saved Z would be drawn again by a later blink, on a line that is now blank.
    EXPECT_EQ(rig.terminal.saved_cell, CellPattern{});
    for (int cell = 960; cell < 1024; ++cell) EXPECT_EQ(rig.cell(cell), CellPattern{}) << cell;
}

// A scroll moves the 16 text lines up by one, every one of their 12 pixel rows, and blanks the
// last line; the margins above and below stay. Sixteen scrolls leave the whole text area blank.
TEST(Terminal, ScrollMovesTheTextLinesUpAndKeepsTheMargins) {
    TerminalRig rig;
    // A distinct colour per pixel row, in columns the cursor at cell 0 does not touch.
    for (int y = 0; y < frame_height; ++y) {
        // With 216 rows, y + 1 fits in one byte, so no two rows share a colour. Column 300 lies in
        // the text and 557 in the right margin, which shows that a scroll moves rows over the full
        // width of the picture.
        frame_pixel(rig.fb, 300, y) = 0x00010000u * static_cast<uint32_t>(y + 1);
        frame_pixel(rig.fb, 557, y) = 0x00000100u * static_cast<uint32_t>(y + 1);
    }
    const FrameBuffer& fb = rig.fb;
    terminal_scroll(rig.terminal, rig.fb);
    for (int y = 0; y < frame_height; ++y) {
        bool text = y >= 14 && y <= 205;
        bool last_line = y >= 194 && y <= 205;
        // A text row now shows what stood 12 rows lower: row 14 holds the colour of row 26, which
        // is 27 steps of red.
        uint32_t red = last_line ? background_colour
                                 : 0x00010000u * static_cast<uint32_t>((text ? y + 12 : y) + 1);
        uint32_t green = last_line ? background_colour
                                   : 0x00000100u * static_cast<uint32_t>((text ? y + 12 : y) + 1);
        EXPECT_EQ(frame_pixel(fb, 300, y), red) << y;
        EXPECT_EQ(frame_pixel(fb, 557, y), green) << y;
    }
    // Fifteen more, which with the one above makes sixteen.
    for (int n = 1; n < 16; ++n) terminal_scroll(rig.terminal, rig.fb);
    for (int y = 0; y < frame_height; ++y) {
        bool text = y >= 14 && y <= 205;
        EXPECT_EQ(frame_pixel(fb, 300, y),
                  text ? background_colour : 0x00010000u * static_cast<uint32_t>(y + 1))
            << y;
    }
}

TEST(Terminal, FormFeedBlanksEverythingAndPresents) {
    TerminalRig rig;
    rig.print_following_shadow("HELLO\r\nWORLD");
    frame_pixel(rig.fb, 0, 0) = 0x00FFFFFF; // margins too
    frame_pixel(rig.fb, 559, 215) = 0x00FFFFFF;
    rig.send(12);
    EXPECT_EQ(rig.presents, 1);
    EXPECT_EQ(rig.terminal.cursor_cell, 69); // where the word was; a clear does not home it
    EXPECT_EQ(rig.terminal.saved_cell, CellPattern{});
    // The underline is gone as well: after a clear in this configuration it stays away until
    // something draws the cursor again.
    for (int i = 0; i < frame_pixels; ++i) ASSERT_EQ(frame_pixels_read(rig.fb)[i], 0x00202020u);
}

TEST(Terminal, ClearLineBlanksExactlyTheCursorsLine) {
    TerminalRig rig;
    std::string full(64, '#');
    rig.set_shadow(128);
    rig.print_following_shadow(full + full + full); // lines 2, 3 and 4
    rig.set_shadow(3 * 64 + 10);
    rig.send(26);
    EXPECT_EQ(rig.terminal.cursor_cell, 3 * 64 + 10);
    EXPECT_EQ(rig.line(2), full);
    EXPECT_EQ(rig.line(3), "");
    EXPECT_EQ(rig.line(4), full);
    // Looks at the drawn cells themselves, because line() reads through the cursor and would not
    // tell whether its cell was blanked too.
    for (int cell = 192; cell < 256; ++cell) EXPECT_EQ(rig.cell(cell), CellPattern{}) << cell;
}

TEST(Terminal, OtherControlCodesChangeNothing) {
    TerminalRig rig;
    rig.set_shadow(40);
    rig.send('K');
    rig.set_shadow(41);
    rig.blink();
    rig.blink(); // the cursor shown after the K
    auto before = std::make_unique<FrameBuffer>(rig.fb);
    for (int code = 0; code < 32; ++code) {
        // These five are the control codes the terminal acts on. Carriage return is not among
        // them: here the firmware moves the cursor word itself.
        if (code == 8 || code == 10 || code == 12 || code == 26 || code == 27) continue;
        rig.send(static_cast<uint8_t>(code));
    }
    EXPECT_TRUE(same_picture(*before, rig.fb));
    EXPECT_EQ(rig.terminal.cursor_cell, 41);
}

TEST(Terminal, ResetBlanksThePictureAndKeepsTheCursor) {
    TerminalRig rig;
    rig.set_shadow(300);
    rig.send('R');
    rig.blink();
    rig.m.devices.terminal_reset(rig.m.devices.context);
    EXPECT_EQ(rig.terminal.cursor_cell, 300);
    EXPECT_EQ(rig.terminal.blink_phase, 1);
    // The saved character must go with the picture, or the next blink would bring the R back.
    EXPECT_EQ(rig.terminal.saved_cell, CellPattern{});
    for (int i = 0; i < frame_pixels; ++i) ASSERT_EQ(frame_pixels_read(rig.fb)[i], 0x00202020u);
}

TEST(Terminal, PrintingMoreThanAScreenScrollsLineByLine) {
    TerminalRig rig;
    for (int n = 0; n < 40; ++n) rig.print_following_shadow("LINE " + std::to_string(n) + "\r\n");
    ScreenText screen = rig.screen();
    for (int line = 0; line < 15; ++line)
        EXPECT_EQ(screen_line(screen, line), "LINE " + std::to_string(25 + line))
            << screen_dump(screen);
    EXPECT_EQ(screen_line(screen, 15), "");
    EXPECT_EQ(rig.terminal.cursor_cell, 960);
}

TEST(Terminal, UsersCharacterGenerator) {
    uint8_t charset[1024]; // the built-in glyphs mirrored left to right
    for (int i = 0; i < 1024; ++i) {
        uint8_t row = builtin_charset[i], mirrored = 0;
        for (int p = 0; p < 8; ++p)
            mirrored = static_cast<uint8_t>(mirrored | (row >> p & 1) << (7 - p));
        charset[i] = mirrored;
    }
    TerminalRig rig;
    // The terminal keeps a pointer to the table, which must outlive its use; it is declared before
    // the rig and so is destroyed after it.
    rig.terminal.charset = charset;
    rig.set_shadow(0);
    rig.send('A');
    EXPECT_EQ(rig.cell(0), glyph_pattern(charset, 1));
    // Guards the check above: were the A the same when mirrored, it would pass even with the
    // built-in glyphs.
    EXPECT_NE(rig.cell(0), glyph(1));
    // The reader has to match cells against the user's table as well, or the mirrored A would not
    // be recognised.
    EXPECT_EQ(rig.line(0), "A");
}

} // namespace
