#include "core/machine.h"
#include "video/frame_buffer.h"
#include "video/terminal.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace {

std::unique_ptr<FrameBuffer> fresh_picture() {
    auto fb = std::make_unique<FrameBuffer>();
    reset_picture(*fb);
    return fb;
}

struct Box {
    int x0, y0, x1, y1;
};

// The box enclosing every pixel that differs between two pictures, and how many differ.
std::pair<Box, int> changed(const FrameBuffer& before, const FrameBuffer& after) {
    Box box{frame_width, frame_height, -1, -1};
    int count = 0;
    for (int y = 0; y < frame_height; ++y)
        for (int x = 0; x < frame_width; ++x)
            if (frame_pixel(before, x, y) != frame_pixel(after, x, y)) {
                ++count;
                box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x),
                       std::max(box.y1, y)};
            }
    return {box, count};
}

TEST(FrameBuffer, ResetPictureSetsPaletteAndBackground) {
    auto fb = std::make_unique<FrameBuffer>();
    std::fill_n(frame_pixels_write(*fb), frame_pixels, 0x123456);
    reset_picture(*fb);
    EXPECT_EQ(fb->palette[0], 0x00202020u);
    EXPECT_EQ(fb->palette[1], 0x00FFFFFFu);
    for (int i = 2; i < 16; ++i) EXPECT_EQ(fb->palette[i], 0u) << i;
    for (int i = 0; i < frame_pixels; ++i) ASSERT_EQ(frame_pixels_read(*fb)[i], 0x00202020u) << i;
}

TEST(FrameBuffer, GlyphPixelsOfCellZero) {
    auto fb = fresh_picture();
    draw_cell(*fb, glyph_pattern(nullptr, 1), 0); // "A", top row 14: bits 1-3
    EXPECT_EQ(frame_pixel(*fb, 25, 14), 0x00FFFFFFu);
    EXPECT_EQ(frame_pixel(*fb, 24, 14), 0x00202020u);
    EXPECT_EQ(frame_pixel(*fb, 24, 15), 0x00FFFFFFu); // row 1: bit 0
    EXPECT_EQ(frame_pixel(*fb, 28, 18), 0x00FFFFFFu); // row 4: bits 0-4
    EXPECT_EQ(frame_pixel(*fb, 29, 18), 0x00202020u);
}

TEST(FrameBuffer, CellAndUnderlineGeometry) {
    struct Case {
        int cell;
        Box block;
        Box underline;
    };
    const Case cases[] = {
        {0, {24, 14, 31, 21}, {23, 22, 29, 22}},
        {1, {32, 14, 39, 21}, {31, 22, 37, 22}},
        {63, {528, 14, 535, 21}, {527, 22, 533, 22}},
        {65, {32, 26, 39, 33}, {31, 34, 37, 34}},
        {960, {24, 194, 31, 201}, {23, 202, 29, 202}},
        {1023, {528, 194, 535, 201}, {527, 202, 533, 202}},
    };
    CellPattern solid;
    solid.fill(1);
    for (const Case& c : cases) {
        auto before = fresh_picture();
        auto fb = fresh_picture();
        draw_cell(*fb, solid, c.cell);
        auto [block, count] = changed(*before, *fb);
        EXPECT_EQ(count, 64) << c.cell;
        EXPECT_EQ(block.x0, c.block.x0) << c.cell;
        EXPECT_EQ(block.y0, c.block.y0) << c.cell;
        EXPECT_EQ(block.x1, c.block.x1) << c.cell;
        EXPECT_EQ(block.y1, c.block.y1) << c.cell;

        auto lined = fresh_picture();
        draw_underline(*lined, c.cell, 1);
        auto [line, line_count] = changed(*before, *lined);
        EXPECT_EQ(line_count, 7) << c.cell;
        EXPECT_EQ(line.x0, c.underline.x0) << c.cell;
        EXPECT_EQ(line.x1, c.underline.x1) << c.cell;
        EXPECT_EQ(line.y0, c.underline.y0) << c.cell;
        EXPECT_EQ(line.y1, c.underline.y1) << c.cell;
        EXPECT_EQ(frame_pixel(*lined, c.underline.x0, c.underline.y0), 0x00FFFFFFu);
        draw_underline(*lined, c.cell, 0);
        EXPECT_EQ(changed(*before, *lined).second, 0) << c.cell;
    }
}

TEST(FrameBuffer, CellsOutsideTheScreenAreIgnored) {
    auto before = fresh_picture();
    auto fb = fresh_picture();
    CellPattern solid;
    solid.fill(1);
    for (int cell : {-1, 1024, 5000, -64}) {
        draw_cell(*fb, solid, cell);
        draw_underline(*fb, cell, 1);
        EXPECT_FALSE(read_cell(*fb, cell).has_value()) << cell;
    }
    EXPECT_EQ(changed(*before, *fb).second, 0);
}

TEST(FrameBuffer, ReadCellGivesBackWhatWasDrawnWhateverTheUnderlines) {
    auto fb = fresh_picture();
    std::mt19937 random(3);
    std::vector<CellPattern> drawn(screen_cells);
    for (int cell = 0; cell < screen_cells; ++cell) {
        for (auto& pixel : drawn[cell]) pixel = random() & 1;
        draw_cell(*fb, drawn[cell], cell);
    }
    for (int cell = 0; cell < screen_cells; cell += 3) draw_underline(*fb, cell, 1);
    for (int cell = 0; cell < screen_cells; ++cell) ASSERT_EQ(*read_cell(*fb, cell), drawn[cell]);
}

// read_cell answers for the pixels as they stand: 1 wherever a pixel is not the background,
// whatever palette entry drew it or whoever wrote it, after scrolls too.
TEST(FrameBuffer, ReadCellAgreesWithThePixelsHoweverTheyWereWritten) {
    auto fb = fresh_picture();
    frame_scroll(*fb);
    frame_scroll(*fb);
    auto pixels_of = [&](int cell) {
        CellPattern p;
        int x0 = 24 + 8 * (cell % 64), y0 = 14 + 12 * (cell / 64);
        for (int r = 0; r < 8; ++r)
            for (int x = 0; x < 8; ++x)
                p[r * 8 + x] = frame_pixel(std::as_const(*fb), x0 + x, y0 + r) != background_colour;
        return p;
    };
    CellPattern plain = glyph_pattern(nullptr, 'K' - 64), other_entries = plain;
    other_entries[9] = 2;   // an entry never set: black, not the background
    other_entries[10] = 15; // likewise
    other_entries[11] = 16; // entry 0 again (the low four bits)
    for (const CellPattern& p : {plain, other_entries}) {
        draw_cell(*fb, p, 200);
        EXPECT_EQ(*read_cell(*fb, 200), pixels_of(200));
    }
    draw_cell(*fb, plain, 300);
    frame_pixel(*fb, 24 + 8 * (300 % 64), 14 + 12 * (300 / 64)) = background_colour; // by hand
    EXPECT_EQ(*read_cell(*fb, 300), pixels_of(300));
    EXPECT_NE(*read_cell(*fb, 300), plain);
}

// Pictures drawn on several threads at once (machines run side by side) never share a stamp.
TEST(FrameBuffer, StampsAreUniqueAcrossThreads) {
    constexpr int per_thread = 3000;
    std::vector<std::vector<uint64_t>> got(4);
    std::vector<std::thread> threads;
    for (auto& list : got)
        threads.emplace_back([&list] {
            for (int k = 0; k < per_thread; ++k) list.push_back(frame_stamp());
        });
    for (auto& t : threads) t.join();
    std::set<uint64_t> all;
    for (const auto& list : got) all.insert(list.begin(), list.end());
    EXPECT_EQ(all.size(), got.size() * per_thread);
    EXPECT_EQ(all.count(0), 0u);
}

// Sixteen scrolls blank every band, whatever was drawn into it: cells of any palette entry,
// underlines, and pixels written by hand between the lines or in the side margins.
TEST(FrameBuffer, SixteenScrollsLeaveOnlyBackground) {
    for (bool by_hand : {false, true}) {
        auto fb = fresh_picture();
        std::mt19937 random(by_hand ? 11 : 5);
        for (int cell = 0; cell < screen_cells; ++cell) {
            CellPattern p;
            for (auto& v : p) v = random() % 4 == 0 ? uint8_t(random() % 3) : 0;
            if (random() % 3) draw_cell(*fb, p, cell);
            if (random() % 4 == 0) draw_underline(*fb, cell, 1);
        }
        if (by_hand) {
            frame_pixel(*fb, 1, text_top + 3) = 0x00FF0000;                      // left margin
            frame_pixel(*fb, frame_width - 2, text_top + 40) = 0x00FF0000;       // right margin
            frame_pixel(*fb, 300, text_top + 5 * line_height + 10) = 0x00FF0000; // between lines
        }
        for (int k = 0; k < screen_lines; ++k) frame_scroll(*fb);
        for (int i = 0; i < frame_pixels; ++i)
            ASSERT_EQ(frame_pixels_read(*fb)[i], background_colour) << by_hand << " at " << i;
        for (int cell = 0; cell < screen_cells; ++cell)
            ASSERT_EQ(*read_cell(*fb, cell), CellPattern{});
    }
}

// The cells are put into pixels when the picture is looked at: looked at only now and then,
// the picture shows what the same drawing shows when every primitive writes its pixels at once
// (a picture whose record is never trusted: one with pixels written by hand).
TEST(FrameBuffer, LookingLateShowsWhatDrawingAtOnceShows) {
    auto at_once = fresh_picture();
    auto late = fresh_picture();
    frame_invalidate(*at_once);
    std::mt19937 random(17);
    for (int step = 0; step < 6000; ++step) {
        int what = int(random() % 1000), cell = int(random() % screen_cells);
        int x = int(random() % frame_width), y = int(random() % frame_height);
        CellPattern p{};
        for (auto& v : p) v = random() % 3 == 0 ? uint8_t(random() % 3) : 0;
        for (auto* fb : {at_once.get(), late.get()}) {
            if (what < 600)
                draw_cell(*fb, what < 500 ? glyph_pattern(nullptr, cell % 64) : p, cell);
            else if (what < 850)
                draw_underline(*fb, cell, what % 2);
            else if (what < 990)
                frame_scroll(*fb);
            else if (what < 995)
                frame_pixel(*fb, x, y) = 0x00FF00FF; // by hand
            else
                fill_frame(*fb);
        }
        frame_invalidate(*at_once); // after a fill too
        if (step % 100 != 99) continue;
        for (int i = 0; i < frame_pixels; ++i)
            ASSERT_EQ(frame_pixels_read(*late)[i], frame_pixels_read(*at_once)[i])
                << "step " << step << ", pixel " << i;
    }
}

TEST(FrameBuffer, ClearAndPresentBlanksMarginsAndPresentsOnce) {
    auto fb = fresh_picture();
    std::fill_n(frame_pixels_write(*fb), frame_pixels, 0x00FF0000);
    int presents = 0;
    MachineDevices devices;
    devices.context = &presents;
    devices.present_frame = [](void* c) { ++*static_cast<int*>(c); };
    clear_and_present(*fb, devices);
    EXPECT_EQ(presents, 1);
    for (int i = 0; i < frame_pixels; ++i) ASSERT_EQ(frame_pixels_read(*fb)[i], 0x00202020u) << i;
    clear_and_present(*fb, MachineDevices{}); // no display wired: only the fill
}

} // namespace

namespace {

// Drawing what a cell already shows changes nothing and is not counted; anything else is.
// Pixels written from outside the primitives are drawn over again all the same.
TEST(FrameBuffer, CountsOnlyTheDrawingThatChangesPixels) {
    auto fb = fresh_picture();
    CellPattern a = glyph_pattern(nullptr, 'A' - 64);
    uint32_t start = fb->changes;
    draw_cell(*fb, a, 70);
    EXPECT_EQ(fb->changes, start + 1);
    draw_cell(*fb, a, 70);
    draw_underline(*fb, 70, 0); // already background
    EXPECT_EQ(fb->changes, start + 1);
    draw_underline(*fb, 70, 1);
    EXPECT_EQ(fb->changes, start + 2);

    frame_pixel(*fb, 24 + 8 * 6, 14 + 12) = 0x00123456; // cell 70's top-left pixel, by hand
    uint32_t poked = fb->changes;
    EXPECT_GT(poked, start + 2);
    draw_cell(*fb, a, 70);
    EXPECT_EQ(read_cell(*fb, 70), a);
    EXPECT_EQ(frame_pixel(*fb, 24 + 8 * 6, 14 + 12), background_colour);
}

// After scrolls the picture as shown (frame_row, frame_pixel, frame_copy_picture) has line 0
// at the top, whatever band holds it; a fill puts the bands back in order.
TEST(FrameBuffer, ThePictureAsShownFollowsTheScrolls) {
    auto fb = fresh_picture();
    for (int line = 0; line < 16; ++line)
        draw_cell(*fb, glyph_pattern(nullptr, 'A' - 64 + line), line * 64);
    for (int k = 0; k < 5; ++k) frame_scroll(*fb);
    EXPECT_EQ(fb->line_origin, 5);
    std::vector<uint32_t> flat(frame_pixels);
    frame_copy_picture(*fb, flat.data());
    for (int line = 0; line < 16; ++line) {
        CellPattern expected =
            line < 11 ? glyph_pattern(nullptr, 'A' - 64 + line + 5) : CellPattern{};
        EXPECT_EQ(read_cell(*fb, line * 64), expected) << line;
        for (int r = 0; r < 8; ++r)
            for (int p = 0; p < 8; ++p) {
                int x = 24 + p, y = 14 + 12 * line + r;
                uint32_t want = expected[r * 8 + p] ? foreground_colour : background_colour;
                ASSERT_EQ(flat[y * frame_width + x], want) << line;
                ASSERT_EQ(frame_row(*fb, y)[x], want) << line;
            }
    }
    fill_frame(*fb);
    EXPECT_EQ(fb->line_origin, 0);
    for (int i = 0; i < frame_pixels; ++i) ASSERT_EQ(frame_pixels_read(*fb)[i], background_colour);
}

} // namespace
