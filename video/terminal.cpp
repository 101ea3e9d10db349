// The character terminal: glyph fold, cursor, control codes and scrolling (a turn of the
// picture's ring of text lines, see frame_buffer.h).
#include "video/terminal.h"

#include "core/machine.h"
#include "data/charset/builtin_charset.h"

#include <cstring>

namespace {

constexpr int last_cell = screen_cells - 1;
constexpr int last_line_start = screen_cells - screen_columns; // 960

// The 8 pattern bytes (0 or 1, leftmost pixel first) of each generator row value: bit p is
// pixel p.
constexpr struct RowBytes {
    // Row value 0x05 expands to 1,0,1,0,0,0,0,0, so glyph_pattern copies eight bytes per row
    // instead of testing bits.
    uint8_t of[256][8] = {};
    constexpr RowBytes() {
        for (int v = 0; v < 256; ++v)
            for (int p = 0; p < 8; ++p) of[v][p] = static_cast<uint8_t>(v >> p & 1);
    }
} row_bytes;

bool teletype(const Machine& m) {
    return m.rom_config == 0;
}

// High byte first: $03 then $C0 gives 960. The word can hold up to 65535; sync_cursor does the
// range check.
int cursor_shadow(const Machine& m) {
    return m.ram[cursor_shadow_address] << 8 | m.ram[cursor_shadow_address + 1];
}

// Moves the displayed cursor: restores the cell being left and reads the new one back,
// then shows the cursor as the blink phase says.
void move_cursor(TerminalState& t, FrameBuffer& fb, int target) {
    // On an unchanged target nothing is read back: in blink phase 0 the screen shows the cell
    // blank, and saved_cell alone still holds its character. On a real move the old cell must be
    // drawn before saved_cell is overwritten.
    if (target != t.cursor_cell) {
        draw_cell(fb, t.saved_cell, t.cursor_cell);
        draw_underline(fb, t.cursor_cell, 0);
        if (auto pattern = read_cell(fb, target)) t.saved_cell = *pattern;
        t.cursor_cell = target;
    }
    if (t.blink_phase == 0) {
        draw_cell(fb, t.blank_cell, t.cursor_cell);
        draw_underline(fb, t.cursor_cell, 1);
    } else {
        draw_cell(fb, t.saved_cell, t.cursor_cell);
        draw_underline(fb, t.cursor_cell, 0);
    }
}

void clear_line(TerminalState& t, FrameBuffer& fb) {
    // Blanked too, or the next cursor move or blink would draw the erased character again.
    t.saved_cell = t.blank_cell;
    int first = t.cursor_cell / screen_columns * screen_columns;
    for (int cell = first; cell < first + screen_columns; ++cell) draw_cell(fb, t.saved_cell, cell);
}

void put_char_following_shadow(TerminalState& t, FrameBuffer& fb, const Machine& m, uint8_t code) {
    if (t.cursor_cell > last_cell) t.cursor_cell = 0;
    // The word is followed before the code is acted on, so the glyph or line action lands where
    // the firmware now points.
    sync_cursor(t, fb, m, 0);
    if (code < 32) {
        switch (code) {
        // With the word at 0 the target is -1, which sync_cursor ignores.
        case 8: sync_cursor(t, fb, m, -1); break;
        case 10:
        case 27:
            if (t.cursor_cell >= last_line_start) terminal_scroll(t, fb);
            break;
        case 12:
            t.saved_cell = t.blank_cell;
            clear_and_present(fb, m.devices);
            break;
        case 26: clear_line(t, fb); break;
        default: break;
        }
        return;
    }
    // saved_cell takes the glyph as well, so it survives the cursor's blanking and is drawn back
    // when the cursor leaves.
    t.saved_cell = glyph_pattern(t.charset, fold_code(code));
    draw_cell(fb, t.saved_cell, t.cursor_cell);
    if (t.cursor_cell == last_cell) terminal_scroll(t, fb);
}

void put_char_teletype(TerminalState& t, FrameBuffer& fb, const Machine& m, uint8_t code) {
    if (t.cursor_cell < 0 || t.cursor_cell > last_cell) t.cursor_cell = 0;
    int line_start = t.cursor_cell / screen_columns * screen_columns;
    if (code >= 32) {
        t.saved_cell = glyph_pattern(t.charset, fold_code(code));
        draw_cell(fb, t.saved_cell, t.cursor_cell);
        // From 1023 the scroll blanks saved_cell, so the move to 960 leaves a blank cell behind.
        // Elsewhere the move simply reads the next cell: 70 goes to 71.
        if (t.cursor_cell == last_cell) {
            terminal_scroll(t, fb);
            move_cursor(t, fb, last_line_start);
        } else {
            move_cursor(t, fb, t.cursor_cell + 1);
        }
        return;
    }
    switch (code) {
    case 8:
        if (t.cursor_cell > 0) move_cursor(t, fb, t.cursor_cell - 1);
        break;
    case 10:
        if (t.cursor_cell >= last_line_start) {
            terminal_scroll(t, fb);
            // Same cell, so this only shows the cursor again, which terminal_scroll took off.
            move_cursor(t, fb, t.cursor_cell);
        } else {
            move_cursor(t, fb, t.cursor_cell + screen_columns);
        }
        break;
    case 12:
        // Must precede move_cursor, which draws saved_cell into the cell it leaves and would put
        // the old character back on the cleared picture.
        t.saved_cell = t.blank_cell;
        fill_frame(fb);
        move_cursor(t, fb, 0);
        // Presented last, so that the picture shown already has the cursor at cell 0.
        if (m.devices.present_frame) m.devices.present_frame(m.devices.context);
        break;
    case 13: move_cursor(t, fb, line_start); break;
    case 26:
        clear_line(t, fb);
        move_cursor(t, fb, line_start);
        break;
    default: break;
    }
}

} // namespace

// The top three bits choose the range: 65 gives glyph 1 ("A"), 193 gives 65 ("a"), while 97 stays
// 97, a semigraphic.
int fold_code(uint8_t code) {
    if (code < 32) return -1;
    switch (code >> 5) {
    case 1: return code;        // 32-63: signs and digits
    case 2: return code - 64;   // 64-95: upper case
    case 3: return code;        // 96-127: semigraphics
    case 4: return code - 128;  // 128-159: as 64-95
    case 5: return code - 64;   // 160-191: semigraphics
    case 6: return code - 128;  // 192-223: block, lower case, signs
    default: return code - 128; // 224-255: as 96-127
    }
}

const uint8_t* terminal_charset(const TerminalState& t) {
    return t.charset ? t.charset : builtin_charset;
}

CellPattern glyph_pattern(const uint8_t* charset, int glyph) {
    if (!charset) charset = builtin_charset;
    CellPattern pattern;
    const uint8_t* rows = charset + (glyph & (charset_glyphs - 1)) * 8;
    for (int r = 0; r < 8; ++r) std::memcpy(&pattern[r * 8], row_bytes.of[rows[r]], 8);
    return pattern;
}

void sync_cursor(TerminalState& t, FrameBuffer& fb, const Machine& m, int offset) {
    int target = (teletype(m) ? t.cursor_cell : cursor_shadow(m)) + offset;
    // An outside target changes nothing: the cursor stays where it was, and is not redrawn for a
    // new blink phase either.
    if (target < 0 || target > last_cell) return;
    move_cursor(t, fb, target);
}

void terminal_put_char(TerminalState& t, FrameBuffer& fb, const Machine& m, uint8_t code) {
    if (teletype(m))
        put_char_teletype(t, fb, m, code);
    else
        put_char_following_shadow(t, fb, m, code);
}

void terminal_blink(TerminalState& t, FrameBuffer& fb, const Machine& m) {
    t.blink_phase = 1 - t.blink_phase;
    sync_cursor(t, fb, m, 0);
}

void terminal_reset(TerminalState& t, FrameBuffer& fb) {
    reset_picture(fb);
    t.saved_cell.fill(0);
    t.blank_cell.fill(0);
}

void terminal_scroll(TerminalState& t, FrameBuffer& fb) {
    // In blink phase 0 the character is missing from the screen, so it is put back to travel up
    // with its line: from cell 1000 it ends at 936.
    draw_cell(fb, t.saved_cell, t.cursor_cell);
    draw_underline(fb, t.cursor_cell, 0);
    frame_scroll(fb);
    // cursor_cell does not move, and the callers here scroll only with it on the last line, which
    // is now blank.
    t.saved_cell.fill(0);
}
