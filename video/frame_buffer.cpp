// The four drawing primitives of the screen picture.
#include "video/frame_buffer.h"

#include "core/machine.h"

#include <algorithm>

namespace {

bool cell_in_range(int cell) {
    return cell >= 0 && cell < screen_cells;
}

// Index of the top-left pixel of the cell's glyph block.
int cell_origin(int cell) {
    int line = cell / screen_columns;
    int column = cell % screen_columns;
    return (text_top + line_height * line) * frame_width + text_left + cell_width * column;
}

} // namespace

void reset_picture(FrameBuffer& fb) {
    std::fill(std::begin(fb.palette), std::end(fb.palette), 0u);
    fb.palette[0] = background_colour;
    fb.palette[1] = foreground_colour;
    fill_frame(fb);
}

void fill_frame(FrameBuffer& fb) {
    std::fill(std::begin(fb.pixels), std::end(fb.pixels), fb.palette[0]);
}

void clear_and_present(FrameBuffer& fb, const MachineDevices& devices) {
    fill_frame(fb);
    if (devices.present_frame) devices.present_frame(devices.context);
}

void draw_cell(FrameBuffer& fb, const CellPattern& pattern, int cell) {
    if (!cell_in_range(cell)) return;
    uint32_t* row = fb.pixels + cell_origin(cell);
    for (int r = 0; r < 8; ++r, row += frame_width)
        for (int p = 0; p < 8; ++p) row[p] = fb.palette[pattern[r * 8 + p] & 15];
}

std::optional<CellPattern> read_cell(const FrameBuffer& fb, int cell) {
    if (!cell_in_range(cell)) return std::nullopt;
    CellPattern pattern;
    const uint32_t* row = fb.pixels + cell_origin(cell);
    uint32_t background = fb.palette[0];
    for (int r = 0; r < 8; ++r, row += frame_width)
        for (int p = 0; p < 8; ++p) pattern[r * 8 + p] = row[p] != background ? 1 : 0;
    return pattern;
}

void draw_underline(FrameBuffer& fb, int cell, int colour) {
    if (!cell_in_range(cell)) return;
    // Eight rows below the glyph block's top, starting one pixel to its left.
    uint32_t* first = fb.pixels + cell_origin(cell) + 8 * frame_width - 1;
    std::fill(first, first + 7, fb.palette[colour & 15]);
}
