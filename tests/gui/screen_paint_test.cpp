// The screen widget shows the picture as it is after any drawing, scrolling and blinking, at
// whole-number and fractional ratios, from the parts it scaled again and repainted, pixels
// written by hand included; and it repaints nothing when nothing changed.
#include "display/screen_widget.h"
#include "gui_fixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QScreen>

#include <memory>
#include <vector>

namespace {

CellPattern pattern_of(int seed) {
    CellPattern p{};
    for (int i = 0; i < 64; ++i) p[i] = ((i * 7 + seed * 13) % 5) < 2 ? 1 : 0;
    return p;
}

// What the window shows (the backing store, as the repaints left it) where the picture goes,
// against the picture scaled whole.
void expect_window_shows_picture(ScreenWidget& w, const FrameBuffer& fb, const char* step) {
    QRect target = screen_picture_rect(w.size(), w.fit, w.shape);
    std::vector<uint32_t> now(frame_pixels);
    frame_copy_picture(fb, now.data());
    QImage expected = screen_scaled_image(now.data(), target.size());
    QImage expected_rgb = expected.convertToFormat(QImage::Format_RGB32);
    QImage shown =
        w.screen()->grabWindow(w.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_GE(shown.width(), target.right() + 1) << step;
    ASSERT_GE(shown.height(), target.bottom() + 1) << step;
    for (int y = 0; y < target.height(); ++y) {
        auto* shown_row = reinterpret_cast<const uint32_t*>(shown.constScanLine(target.y() + y));
        auto* expected_row = reinterpret_cast<const uint32_t*>(expected_rgb.constScanLine(y));
        for (int x = 0; x < target.width(); ++x)
            if ((shown_row[target.x() + x] & 0xFFFFFF) != (expected_row[x] & 0xFFFFFF)) {
                ADD_FAILURE() << step << ": " << w.width() << "x" << w.height() << " differs at "
                              << x << "," << y;
                return;
            }
    }
    // The kept image in the order shown is the picture scaled whole too.
    EXPECT_TRUE(screen_shown_image(w) == expected) << step;
}

TEST(ScreenPaint, TheWindowShowsThePictureAfterDrawingScrollsAndBlinks) {
    gui_app();
    struct Case {
        QSize size;
        ScreenFit fit;
    } cases[] = {{{560, 432}, ScreenFit::fill},
                 {{560, 216}, ScreenFit::fill},
                 {{1120, 648}, ScreenFit::fill},
                 {{843, 500}, ScreenFit::fill},
                 {{700, 600}, ScreenFit::keep_shape}};
    for (const Case& c : cases) {
        auto fb = std::make_unique<FrameBuffer>();
        reset_picture(*fb);
        ScreenWidget w;
        w.fit = c.fit;
        w.resize(c.size);
        screen_set_picture(w, fb.get());
        w.show();
        pump_events();
        expect_window_shows_picture(w, *fb, "first picture");
        int cell = 0;
        for (int step = 0; step < 40; ++step) {
            // A line of text, a blink of the cursor after it, and every few lines a scroll
            // (several at once now and then), as printing does.
            for (int k = 0; k < 5; ++k) draw_cell(*fb, pattern_of(step + k), cell + k);
            draw_underline(*fb, cell + 5, step & 1);
            if (step % 3 == 2) frame_scroll(*fb);
            if (step % 7 == 6) {
                frame_scroll(*fb);
                frame_scroll(*fb);
            }
            // Pixels written by hand, in a margin and between a band's lines, then cleared by
            // a fill: after the next present or at once, before anyone looked.
            if (step == 10) frame_pixel(*fb, 3, 2) = 0x00FF0000;
            if (step == 11) frame_pixel(*fb, 100, text_top + 10) = 0x0000FF00;
            if (step == 13 || step == 20) fill_frame(*fb);
            if (step == 20) {
                frame_pixel(*fb, 5, frame_height - 1) = 0x000000FF;
                fill_frame(*fb);
            }
            cell = (cell + 64 * 3 + 11) % (screen_cells - 8);
            screen_present(w);
            pump_events();
            std::string name = "step " + std::to_string(step);
            expect_window_shows_picture(w, *fb, name.c_str());
            if (HasFailure()) return;
        }
        // An uncovered window is drawn again from the kept image.
        w.repaint();
        expect_window_shows_picture(w, *fb, "expose");
    }
}

// Nothing new, nothing painted and nothing scaled; a blinking cursor repaints its line only; a
// scroll scales only the rows that are new, not the picture.
TEST(ScreenPaint, RepaintsAndScalesOnlyWhatChanged) {
    gui_app();
    auto fb = std::make_unique<FrameBuffer>();
    reset_picture(*fb);
    for (int line = 0; line < 16; ++line) draw_cell(*fb, pattern_of(line), line * 64 + line);
    ScreenWidget w;
    w.fit = ScreenFit::fill;
    w.resize(560, 432);
    screen_set_picture(w, fb.get());
    w.show();
    pump_events();
    int painted = w.paint_count, scaled = w.rows_scaled;
    for (int k = 0; k < 10; ++k) screen_present(w);
    pump_events();
    EXPECT_EQ(w.paint_count, painted) << "an unchanged picture is not painted again";
    EXPECT_EQ(w.rows_scaled, scaled);

    draw_underline(*fb, 15 * 64 + 20, 1); // the cursor on the last line
    screen_present(w);
    pump_events();
    EXPECT_EQ(w.paint_count, painted + 1);
    QRect blink = w.last_painted.boundingRect();
    EXPECT_LE(blink.height(), 2 * 2) << "the underline is one picture row, two widget rows";
    EXPECT_GE(blink.top(), (text_top + 15 * line_height) * 2);
    EXPECT_EQ(w.rows_scaled, scaled + 1);

    scaled = w.rows_scaled;
    frame_scroll(*fb);
    draw_cell(*fb, pattern_of(99), 15 * 64);
    screen_present(w);
    pump_events();
    EXPECT_LE(w.rows_scaled - scaled, 2 * line_height) << "the new line and the old cursor's";
    expect_window_shows_picture(w, *fb, "after the scroll");
}

} // namespace
