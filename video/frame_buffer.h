// The picture of the Marbeck III's screen: one plain array of 560 x 216 pixels, 0x00RRGGBB,
// top row first, with the 64 x 16 text area inside fixed margins, and the primitives that paint
// and read 8 x 8 cells and the cursor underline.
//
// Layout (pixels, x from the left, y from the top):
//   top margin rows 0-13, text rows 14-205 (16 text lines of 12 rows), bottom margin 206-215;
//   left margin columns 0-23, text columns 24-535 (64 cells of 8), right margin 536-559.
//   The glyph block of cell (line, column) is x 24 + 8 column .. 31 + 8 column,
//   y 14 + 12 line .. 21 + 12 line. Its underline is row 22 + 12 line, x 23 + 8 column ..
//   29 + 8 column (one pixel into the cell before, on a row no glyph uses). Rows 9-11 of every
//   text line are never drawn.
//
// Only palette entries 0 (dark grey background) and 1 (white foreground) are ever set; a pattern
// byte selects an entry by its low four bits. Nothing here presents the picture except
// `clear_and_present`, which ends in the machine's `present_frame` device call. Cells outside
// 0..1023 are ignored by every primitive.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

struct MachineDevices;

constexpr int frame_width = 560;
constexpr int frame_height = 216;
constexpr int frame_pixels = frame_width * frame_height;

constexpr int screen_columns = 64;
constexpr int screen_lines = 16;
constexpr int screen_cells = screen_columns * screen_lines;

constexpr int text_left = 24;   // x of column 0
constexpr int text_top = 14;    // y of line 0
constexpr int line_height = 12; // pixel rows per text line
constexpr int cell_width = 8;

constexpr uint32_t background_colour = 0x00202020;
constexpr uint32_t foreground_colour = 0x00FFFFFF;

// 8 rows of 8 pixels, row-major, top row and leftmost pixel first; each byte 0 or 1.
using CellPattern = std::array<uint8_t, 64>;

struct FrameBuffer {
    uint32_t palette[16] = {};
    uint32_t pixels[frame_pixels] = {};
};

// Palette entry 0 dark grey, 1 white, then every pixel to entry 0. Does not present.
void reset_picture(FrameBuffer& fb);

// Every pixel to palette entry 0, margins included.
void fill_frame(FrameBuffer& fb);

// fill_frame, then the picture is presented at once through devices.present_frame (if set).
void clear_and_present(FrameBuffer& fb, const MachineDevices& devices);

void draw_cell(FrameBuffer& fb, const CellPattern& pattern, int cell);

// 1 for every pixel of the cell's 8 x 8 block that is not palette entry 0; none for a cell
// outside 0..1023.
std::optional<CellPattern> read_cell(const FrameBuffer& fb, int cell);

// The cell's 7 underline pixels take palette[colour & 15].
void draw_underline(FrameBuffer& fb, int cell, int colour);

inline uint32_t& frame_pixel(FrameBuffer& fb, int x, int y) {
    return fb.pixels[y * frame_width + x];
}
inline uint32_t frame_pixel(const FrameBuffer& fb, int x, int y) {
    return fb.pixels[y * frame_width + x];
}
