// The drawing primitives of the screen picture, over the ring of text-line bands.
#include "video/frame_buffer.h"

#include "core/machine.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>

namespace {

bool cell_in_range(int cell) {
    return cell >= 0 && cell < screen_cells;
}

// The band and index in `shown` of a cell, after the ring.
int stored_cell(const FrameBuffer& fb, int cell) {
    int band = (cell / screen_columns + fb.line_origin) % screen_lines;
    return band * screen_columns + cell % screen_columns;
}

// The pattern's eight rows as eight-byte words, leftmost pixel in the lowest byte.
struct PatternWords {
    uint64_t row[8];
    explicit PatternWords(const CellPattern& pattern) {
        std::memcpy(row, pattern.data(), sizeof row);
    }
};

bool only_entries_0_and_1(const PatternWords& words) {
    uint64_t above_one = 0;
    for (uint64_t w : words.row) above_one |= w & 0xFEFEFEFEFEFEFEFEu;
    return above_one == 0;
}
bool only_entries_0_and_1(const CellPattern& pattern) {
    return only_entries_0_and_1(PatternWords(pattern));
}

// A row of eight 0/1 bytes as the bits of one byte, pixel p in bit p.
uint8_t row_bits(uint64_t row) {
    return static_cast<uint8_t>((row * 0x0102040810204080u) >> 56);
}

// The eight pixels of every row value for one background and foreground, made again when the
// colours change (they never do after the first reset); one per thread.
struct RowPixels {
    uint32_t background = 0, foreground = 0;
    bool made = false;
    uint32_t of[256][8];
};

const RowPixels& row_pixels(uint32_t background, uint32_t foreground) {
    thread_local RowPixels table;
    if (!table.made || table.background != background || table.foreground != foreground) {
        for (int v = 0; v < 256; ++v)
            for (int p = 0; p < 8; ++p) table.of[v][p] = v >> p & 1 ? foreground : background;
        table.background = background;
        table.foreground = foreground;
        table.made = true;
    }
    return table;
}

bool is_blank(const CellPattern& pattern) {
    uint64_t words[sizeof(CellPattern) / 8];
    std::memcpy(words, pattern.data(), sizeof words);
    uint64_t any = 0;
    for (uint64_t w : words) any |= w;
    return any == 0;
}

// Index of the top-left pixel of a stored cell's glyph block.
int stored_origin(int stored) {
    int band = stored / screen_columns;
    int column = stored % screen_columns;
    return (text_top + line_height * band) * frame_width + text_left + cell_width * column;
}

// The pixels of a stored cell's glyph block as its pattern says.
void write_glyph(const FrameBuffer& fb, int stored, const CellPattern& pattern) {
    uint32_t* row = fb.pixel_store + stored_origin(stored);
    PatternWords words(pattern);
    if (only_entries_0_and_1(words)) {
        // Eight pixels at a time, from the table of row values.
        const RowPixels& table = row_pixels(fb.palette[0], fb.palette[1]);
        for (int r = 0; r < 8; ++r, row += frame_width)
            std::memcpy(row, table.of[row_bits(words.row[r])], sizeof table.of[0]);
    } else {
        for (int r = 0; r < 8; ++r, row += frame_width)
            for (int p = 0; p < 8; ++p) row[p] = fb.palette[pattern[r * 8 + p] & 15];
    }
}

// The 7 pixels of a stored cell's underline: eight rows below the glyph block's top, starting
// one pixel to its left.
uint32_t* underline_of(const FrameBuffer& fb, int stored) {
    return fb.pixel_store + stored_origin(stored) + 8 * frame_width - 1;
}

void mark_stale(FrameBuffer& fb, int stored) {
    fb.stale[size_t(stored / screen_columns)] |= uint64_t(1) << (stored % screen_columns);
    fb.any_stale = true;
}

} // namespace

uint64_t frame_stamp() {
    // Each thread draws its stamps from a block of its own, so that a drawing costs no locked
    // instruction; blocks are handed out once, so stamps stay unique across threads.
    constexpr uint64_t block = uint64_t(1) << 20;
    static std::atomic<uint64_t> blocks_given{0};
    thread_local uint64_t next = 0, end = 0;
    if (next == end) {
        next = blocks_given.fetch_add(1, std::memory_order_relaxed) * block + 1;
        end = next + block;
    }
    return next++;
}

void reset_picture(FrameBuffer& fb) {
    std::fill(std::begin(fb.palette), std::end(fb.palette), 0u);
    fb.palette[0] = background_colour;
    fb.palette[1] = foreground_colour;
    fill_frame(fb);
}

void fill_frame(FrameBuffer& fb) {
    std::fill(std::begin(fb.pixel_store), std::end(fb.pixel_store), fb.palette[0]);
    fb.line_origin = 0;
    for (CellPattern& p : fb.shown) p.fill(0);
    fb.underline_shown.fill(fb.palette[0]);
    fb.stale.fill(0);
    fb.any_stale = false;
    fb.shown_valid = true;
    fb.band_stamps.fill(frame_stamp());
    fb.band_pixel_stamps = fb.band_stamps;
    ++fb.changes;
}

void clear_and_present(FrameBuffer& fb, const MachineDevices& devices) {
    fill_frame(fb);
    if (devices.present_frame) devices.present_frame(devices.context);
}

void draw_cell(FrameBuffer& fb, const CellPattern& pattern, int cell) {
    if (!cell_in_range(cell)) return;
    int stored = stored_cell(fb, cell);
    CellPattern& shown = fb.shown[stored];
    if (fb.shown_valid && std::memcmp(shown.data(), pattern.data(), pattern.size()) == 0) return;
    shown = pattern;
    uint64_t stamp = frame_stamp();
    fb.band_stamps[size_t(stored / screen_columns)] = stamp;
    fb.band_pixel_stamps[size_t(stored / screen_columns)] = stamp;
    if (fb.shown_valid)
        mark_stale(fb, stored); // drawn when the picture is next looked at
    else
        write_glyph(fb, stored, pattern);
    ++fb.changes;
}

std::optional<CellPattern> read_cell(const FrameBuffer& fb, int cell) {
    if (!cell_in_range(cell)) return std::nullopt;
    int stored = stored_cell(fb, cell);
    if (fb.shown_valid && fb.palette[1] != fb.palette[0]) {
        // The record of what was drawn there answers without reading the pixels when it holds
        // only entries 0 and 1: 0 draws the background, 1 a colour that differs from it.
        const CellPattern& shown = fb.shown[size_t(stored)];
        if (only_entries_0_and_1(shown)) return shown;
    }
    frame_settle(fb);
    CellPattern pattern;
    const uint32_t* row = fb.pixel_store + stored_origin(stored);
    uint32_t background = fb.palette[0];
    for (int r = 0; r < 8; ++r, row += frame_width)
        for (int p = 0; p < 8; ++p) pattern[r * 8 + p] = row[p] != background ? 1 : 0;
    return pattern;
}

void draw_underline(FrameBuffer& fb, int cell, int colour) {
    if (!cell_in_range(cell)) return;
    int stored = stored_cell(fb, cell);
    uint32_t value = fb.palette[colour & 15];
    if (fb.shown_valid) {
        if (fb.underline_shown[size_t(stored)] == value) return;
        fb.underline_shown[size_t(stored)] = value;
        mark_stale(fb, stored);
    } else {
        uint32_t* first = underline_of(fb, stored);
        if (std::all_of(first, first + 7, [value](uint32_t p) { return p == value; })) return;
        std::fill(first, first + 7, value);
    }
    fb.band_pixel_stamps[size_t(stored / screen_columns)] = frame_stamp();
    ++fb.changes;
}

void frame_scroll(FrameBuffer& fb) {
    // The band of line 0 becomes the last line, blank.
    int band = fb.line_origin;
    uint32_t background = fb.palette[0];
    if (fb.shown_valid) {
        // Only the primitives drew: the band is background but for the glyph blocks that show
        // something and the underlines, whose records are blanked; their pixels follow when
        // the picture is next looked at.
        uint64_t drawn = 0;
        for (int column = 0; column < screen_columns; ++column) {
            size_t index = size_t(band * screen_columns + column);
            if (is_blank(fb.shown[index]) && fb.underline_shown[index] == background) continue;
            fb.shown[index].fill(0);
            fb.underline_shown[index] = background;
            drawn |= uint64_t(1) << column;
        }
        fb.stale[size_t(band)] |= drawn;
        fb.any_stale = fb.any_stale || drawn != 0;
    } else {
        uint32_t* first = fb.pixel_store + (text_top + line_height * band) * frame_width;
        std::fill(first, first + line_height * frame_width, background);
        for (int column = 0; column < screen_columns; ++column)
            fb.shown[size_t(band * screen_columns + column)].fill(0);
    }
    fb.band_stamps[size_t(band)] = frame_stamp();
    fb.band_pixel_stamps[size_t(band)] = fb.band_stamps[size_t(band)];
    fb.line_origin = (band + 1) % screen_lines;
    ++fb.changes;
}

void frame_draw_stale(const FrameBuffer& fb) {
    for (int band = 0; band < screen_lines; ++band) {
        for (uint64_t bits = fb.stale[size_t(band)]; bits != 0; bits &= bits - 1) {
            int stored = band * screen_columns + std::countr_zero(bits);
            write_glyph(fb, stored, fb.shown[size_t(stored)]);
            std::fill_n(underline_of(fb, stored), 7, fb.underline_shown[size_t(stored)]);
        }
    }
    fb.stale.fill(0);
    fb.any_stale = false;
}

void frame_copy_picture(const FrameBuffer& fb, uint32_t* out) {
    frame_settle(fb);
    if (fb.line_origin == 0) {
        std::memcpy(out, fb.pixel_store, sizeof fb.pixel_store);
        return;
    }
    for (int y = 0; y < frame_height; ++y)
        std::memcpy(out + y * frame_width, frame_row(fb, y), frame_width * sizeof(uint32_t));
}
