// The terminal's section of a saved state.
#include "video/terminal_state.h"

namespace {

// Packs the 64 pixels into 8 bytes, row by row, keeping just the low bit of each value: a row with
// pixels 0 and 3 set becomes 0x09.
void write_pattern(StateWriter& w, const CellPattern& p) {
    for (int r = 0; r < 8; ++r) {
        uint8_t row = 0;
        for (int x = 0; x < 8; ++x) row |= uint8_t((p[r * 8 + x] & 1) << x);
        w.u8(row);
    }
}

// Undoes write_pattern, giving pixels of 0 or 1; `rows` must hold at least 8 bytes.
CellPattern read_pattern(std::span<const uint8_t> rows) {
    CellPattern p{};
    for (int r = 0; r < 8; ++r)
        for (int x = 0; x < 8; ++x) p[r * 8 + x] = rows[r] >> x & 1;
    return p;
}

// The pixel of a cell's underline that lies under the cell's leftmost column, as shown.
uint32_t underline_pixel(const FrameBuffer& fb, int cell) {
    int line = cell / screen_columns, column = cell % screen_columns;
    // The pattern fills rows 0 to 7 of the cell, so row 8 is the first one below it.
    return frame_pixel(fb, text_left + cell_width * column, text_top + line_height * line + 8);
}

} // namespace

void terminal_state_write(const TerminalState& t, const FrameBuffer& fb, StateWriter& w) {
    w.i32(t.cursor_cell);
    w.i32(t.blink_phase);
    write_pattern(w, t.saved_cell);
    write_pattern(w, t.blank_cell);
    for (int cell = 0; cell < screen_cells; ++cell) write_pattern(w, *read_cell(fb, cell));
    // Underlines are recovered from the picture: one pixel in the colour of palette entry 1 marks
    // the whole underline as drawn.
    for (int byte = 0; byte < screen_cells / 8; ++byte) {
        uint8_t bits = 0;
        for (int b = 0; b < 8; ++b)
            if (underline_pixel(fb, byte * 8 + b) == fb.palette[1]) bits |= uint8_t(1 << b);
        w.u8(bits);
    }
}

std::optional<TerminalImage> terminal_state_decode(std::span<const uint8_t> payload,
                                                   std::string& why) {
    // The reads below add up to exactly this size, so none of them can run past the payload.
    if (payload.size() != terminal_state_payload_bytes) {
        why = "its terminal section has the wrong size";
        return std::nullopt;
    }
    StateReader r{payload};
    TerminalImage i;
    i.cursor_cell = r.i32();
    i.blink_phase = r.i32();
    i.saved_cell = read_pattern(r.bytes(8));
    i.blank_cell = read_pattern(r.bytes(8));
    auto cells = r.bytes(i.cells.size());
    auto lines = r.bytes(i.underlines.size());
    std::copy(cells.begin(), cells.end(), i.cells.begin());
    std::copy(lines.begin(), lines.end(), i.underlines.begin());
    // Decoding fills only the image, so a refusal here leaves the running terminal unchanged.
    if (i.cursor_cell < 0 || i.cursor_cell >= screen_cells || i.blink_phase < 0 ||
        i.blink_phase > 1) {
        why = "its terminal section holds impossible values";
        return std::nullopt;
    }
    return i;
}

void terminal_state_apply(TerminalState& t, FrameBuffer& fb, const TerminalImage& i) {
    t.cursor_cell = i.cursor_cell;
    t.blink_phase = i.blink_phase;
    t.saved_cell = i.saved_cell;
    t.blank_cell = i.blank_cell;
    // Must precede the loop, which draws onto the cleared picture and skips underlines whose bit
    // is 0.
    reset_picture(fb);
    for (int cell = 0; cell < screen_cells; ++cell) {
        draw_cell(fb, read_pattern(std::span(i.cells).subspan(size_t(cell) * 8, 8)), cell);
        // Cell 10, for example, is bit 2 of byte 1.
        if (i.underlines[size_t(cell / 8)] >> (cell % 8) & 1) draw_underline(fb, cell, 1);
    }
}
