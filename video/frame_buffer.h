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
//
// Scrolling moves no pixels: the 16 bands of 12 pixel rows that hold the text lines form a ring,
// and `line_origin` says which band shows text line 0 (band = (line + line_origin) mod 16, band b
// being pixel rows 14 + 12 b .. 25 + 12 b of the pixels). `frame_scroll` clears one band and
// turns the ring, so a scroll costs one text line at most. The margins never move. Read the
// picture as shown through `frame_row`, `frame_pixel` or `frame_copy_picture`, which follow the
// ring; `frame_pixels_read` gives the pixels in storage order, the picture as shown only while
// `line_origin` is 0 (after a reset or a fill).
//
// Drawing is skipped where nothing would change: each band's cells remember the pattern and the
// underline last drawn there (`shown`, `underline_shown`), and `changes` counts the primitives
// that did change the picture, so that a display can tell whether there is anything new to
// show. While that record is valid (only the primitives drew since the last fill) a primitive
// changes the record and notes the cell as stale; the pixels of stale cells are drawn when the
// picture is next read, through any of the readers above. A text printed and scrolled away
// before anyone looked is never drawn. After pixels were written by hand the record is not
// trusted and every primitive writes its pixels at once, until the next fill. Everything here is
// a plain value: a FrameBuffer can be copied, saved and restored as it is.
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
    // The pixels. While the record below is valid the primitives only note what they change
    // (`stale`) and the pixels are drawn when the picture is looked at: read them through
    // frame_pixels_read, frame_row, frame_pixel or frame_copy_picture, which draw what is
    // stale first.
    mutable uint32_t pixel_store[frame_pixels] = {};
    int32_t line_origin = 0; // the band that shows text line 0
    uint32_t changes = 0;    // counts the drawing operations that changed pixels
    // The pattern last drawn into each cell of each band (index band x 64 + column), as
    // palette indices; valid while `shown_valid`, which anything that writes pixels by other
    // means than the primitives must clear (frame_invalidate).
    std::array<CellPattern, screen_cells> shown{};
    bool shown_valid = false;
    // For each band, the stamp of the last drawing that changed its record: a number drawn
    // from one count for every picture in the program (frame_stamp), so that two pictures, or
    // a picture and a copy of an older one, hold the same stamp in a band only when the band
    // holds the same record. 0: never drawn into.
    std::array<uint64_t, screen_lines> band_stamps{};
    // For each band, the stamp of the last drawing that changed any of its pixels: its cells,
    // its underlines, a scroll's blanking or a fill. A view of the pixels that keeps a copy
    // compares only the bands whose stamp moved, while `shown_valid` says that only the
    // primitives drew (the rows outside the bands then stay background).
    std::array<uint64_t, screen_lines> band_pixel_stamps{};
    // The colour of each cell's underline (index band x 64 + column), valid with `shown`.
    std::array<uint32_t, screen_cells> underline_shown{};
    // For each band, the columns whose pixels lag their record, and whether any do.
    mutable std::array<uint64_t, screen_lines> stale{};
    mutable bool any_stale = false;
};

// Draws the cells whose pixels lag their record (frame_settle does it when there are any).
void frame_draw_stale(const FrameBuffer& fb);
inline void frame_settle(const FrameBuffer& fb) {
    if (fb.any_stale) frame_draw_stale(fb);
}

// The next stamp of the count band_stamps are drawn from.
uint64_t frame_stamp();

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

// Moves the text up one line: line n shows what line n + 1 showed, the last line becomes
// background. The margins and the cursor are left as they are.
void frame_scroll(FrameBuffer& fb);

// Before pixels are written directly (not through the primitives): the cells still to draw are
// drawn, then what the cells show is forgotten.
inline void frame_invalidate(FrameBuffer& fb) {
    frame_settle(fb);
    fb.shown_valid = false;
    ++fb.changes;
}

// The pixels in storage order (the ring as it stands), up to date.
inline const uint32_t* frame_pixels_read(const FrameBuffer& fb) {
    frame_settle(fb);
    return fb.pixel_store;
}
// The same for writing them directly: the primitives forget what the cells show.
inline uint32_t* frame_pixels_write(FrameBuffer& fb) {
    frame_invalidate(fb);
    return fb.pixel_store;
}

// Row y (0..215) of the picture as shown, 560 pixels.
inline int frame_storage_row(const FrameBuffer& fb, int y) {
    if (y < text_top || y >= text_top + screen_lines * line_height) return y;
    int band = (y - text_top) / line_height;
    int physical = (band + fb.line_origin) % screen_lines;
    return text_top + physical * line_height + (y - text_top) % line_height;
}
inline const uint32_t* frame_row(const FrameBuffer& fb, int y) {
    frame_settle(fb);
    return fb.pixel_store + frame_storage_row(fb, y) * frame_width;
}
inline uint32_t* frame_row(FrameBuffer& fb, int y) {
    frame_settle(fb);
    return fb.pixel_store + frame_storage_row(fb, y) * frame_width;
}

// The pixel at (x, y) of the picture as shown. The writable form bypasses the primitives, so
// it makes them forget what the cells show.
inline uint32_t& frame_pixel(FrameBuffer& fb, int x, int y) {
    frame_invalidate(fb);
    return frame_row(fb, y)[x];
}
inline uint32_t frame_pixel(const FrameBuffer& fb, int x, int y) {
    return frame_row(fb, y)[x];
}

// The picture as shown, top row first, into `out` (frame_pixels words).
void frame_copy_picture(const FrameBuffer& fb, uint32_t* out);
