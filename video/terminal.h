// The Marbeck III's character terminal: the ROM hands it one byte at a time (the code at $8004,
// then $3C to $8005) and it draws the glyph at its cursor or acts on a control code, straight
// into the FrameBuffer. The picture is the only record of the screen: scrolling turns the
// picture's ring of text lines, and the character under the cursor is kept in `saved_cell`,
// read back from the picture.
//
// Two ways of placing the cursor, chosen by the machine's ROM configuration:
// - 14 KB BASIC (rom_config 1, and any configuration but 0): the firmware keeps the cursor cell
//   in the word at $00FC-$00FD and moves it after every code it sends; the terminal never moves
//   the cursor itself but follows that word at every strobe and blink. It acts on five control
//   codes: 8 shows the cursor one cell before the word, 10 and 27 scroll from the last line,
//   12 clears the whole picture and presents it at once, 26 clears the cursor's line.
// - 8 KB BASIC with the monitor (rom_config 0): no cursor word; the terminal keeps its own
//   cursor like a glass teletype. A printable code is drawn at `cursor_cell`, which advances
//   (from cell 1023 the screen scrolls and output goes on at 960); 13 returns to the start of
//   the line, 10 goes down a line (scrolling from the last), 8 goes back a cell (not before 0),
//   12 clears the screen and homes the cursor, 26 clears the line and returns to its start.
// In both, codes 0-31 without an action are dropped, and the cursor blinks at `cursor_cell`:
// blink phase 0 shows the cell blank with a white underline, phase 1 shows its character.
//
// Printable codes fold onto the 128 glyphs of the character generator: 32-63 as they are,
// 64-95 to 0-31 (upper case), 96-127 as they are (semigraphics), 160-191 to 96-127, 192-223 to
// 64-95 (block, lower case, five signs). The generator has no glyphs above 127, so 128-159 show
// glyphs 0-31 and 224-255 glyphs 96-127: bit 7 is ignored for them.
//
// Driving it: the memory map calls terminal_put_char through MachineDevices on every $3C
// strobe, run_slice calls terminal_blink every blink period and the program reset calls
// terminal_reset. All of them read the machine only (cursor word, ROM configuration, the
// present_frame device); none writes it.
#pragma once

#include "video/frame_buffer.h"

#include <cstdint>

struct Machine;

struct TerminalState {
    int cursor_cell = 0;      // 0..1023: where the cursor is shown and the next glyph goes
    int blink_phase = 0;      // 0: cursor shown (cell blank, underline white); 1: character shown
    CellPattern saved_cell{}; // the picture that belongs in cursor_cell
    CellPattern blank_cell{};
    // 1,024 bytes of character generator: the built-in one, or a user's charset.rom (not owned).
    // Null reads as the built-in one.
    const uint8_t* charset = nullptr;
};

constexpr uint16_t cursor_shadow_address = 0x00FC; // high byte; low byte at $00FD

// The glyph (0..127) that a printable code (32..255) shows; codes below 32 give -1.
int fold_code(uint8_t code);

// The cell pattern of glyph 0..127 of a character generator (null: the built-in one).
CellPattern glyph_pattern(const uint8_t* charset, int glyph);

// The character generator the terminal draws with.
const uint8_t* terminal_charset(const TerminalState& t);

// Moves the displayed cursor to the cursor word + offset (14 KB) or cursor_cell + offset (8 KB),
// unless that lies outside 0..1023, and draws it in the current blink phase.
void sync_cursor(TerminalState& t, FrameBuffer& fb, const Machine& m, int offset);

void terminal_put_char(TerminalState& t, FrameBuffer& fb, const Machine& m, uint8_t code);

void terminal_blink(TerminalState& t, FrameBuffer& fb, const Machine& m);

// A blank picture (palette set, not presented) and blank saved and blank cells. The cursor
// cell and the blink phase are kept.
void terminal_reset(TerminalState& t, FrameBuffer& fb);

// Moves the picture up one text line; the last line becomes blank. The cursor is taken off
// the screen first and not redrawn.
void terminal_scroll(TerminalState& t, FrameBuffer& fb);
