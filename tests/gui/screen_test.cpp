// The picture's scaling and the zoom formulas.
#include "display/screen_image.h"
#include "display/screen_widget.h"
#include "display/window_zoom.h"
#include "gui_fixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>
#include <utility>
#include <vector>

namespace {

std::vector<uint32_t> checker_picture() {
    std::vector<uint32_t> px(screen_picture_width * screen_picture_height);
    for (int y = 0; y < screen_picture_height; ++y)
        for (int x = 0; x < screen_picture_width; ++x)
            px[y * screen_picture_width + x] = ((x + y) & 1) ? 0x00FFFFFF : 0x00202020;
    return px;
}

TEST(Screen, IntegerRatiosAreExactCopies) {
    auto px = checker_picture();
    for (QSize size : {QSize(560, 432), QSize(1120, 432), QSize(1680, 864)}) {
        QImage img = screen_scaled_image(px.data(), size);
        ASSERT_EQ(img.size(), size);
        int fx = size.width() / 560, fy = size.height() / 216;
        for (int y = 0; y < size.height(); y += 7)
            for (int x = 0; x < size.width(); x += 5)
                ASSERT_EQ(img.pixel(x, y) & 0xFFFFFF, px[(y / fy) * 560 + x / fx])
                    << size.width() << "x" << size.height() << " at " << x << "," << y;
    }
}

TEST(Screen, OtherRatiosFillTheTarget) {
    auto px = checker_picture();
    QImage img = screen_scaled_image(px.data(), QSize(843, 500));
    EXPECT_EQ(img.size(), QSize(843, 500));
    // Smoothing only the fraction left after the whole-number enlargement keeps every value
    // between the picture's two colours.
    for (int x = 0; x < 843; x += 3) {
        uint32_t blue = img.pixel(x, 250) & 0xFF;
        EXPECT_GE(blue, 0x20u);
        EXPECT_LE(blue, 0xFFu);
    }
    EXPECT_TRUE(screen_scaled_image(px.data(), QSize(0, 10)).isNull());
}

TEST(WindowZoom, PicturesSizesAndRoundTrip) {
    WindowMetrics m;
    m.border_width = 3;
    m.top_height = 27;
    m.bottom_height = 22;
    struct {
        int w, h, client_w, client_h;
    } cases[] = {
        {100, 100, 560, 432}, {50, 50, 280, 216}, {150, 200, 840, 864}, {200, 150, 1120, 648}};
    for (auto c : cases) {
        OuterSize s = window_size_from_zoom(m, c.w, c.h);
        EXPECT_EQ(s.width - 2 * m.border_width, c.client_w);
        EXPECT_EQ(s.height - m.top_height - m.bottom_height, c.client_h);
        EXPECT_EQ(zoom_width_from_window(m, s), c.w);
        EXPECT_EQ(zoom_height_from_window(m, s), c.h);
    }
}

} // namespace

namespace {

// A present asks for a repaint only when the picture changed; a repaint with nothing new (an
// expose) draws the kept image without scaling it again.
TEST(Screen, PaintsOnlyWhenThePictureChanged) {
    gui_app(); // before any widget
    auto fb = std::make_unique<FrameBuffer>();
    reset_picture(*fb);
    ScreenWidget w;
    w.resize(560, 432);
    screen_set_picture(w, fb.get());
    w.show();
    QCoreApplication::processEvents();
    w.repaint();
    int scaled = w.scale_count;
    EXPECT_EQ(scaled, 1);
    for (int k = 0; k < 5; ++k) screen_present(w);
    QCoreApplication::processEvents();
    w.repaint(); // as an expose would
    EXPECT_EQ(w.scale_count, scaled);
    draw_cell(*fb, CellPattern{1, 1, 1}, 0);
    screen_present(w);
    QCoreApplication::processEvents();
    w.repaint();
    EXPECT_EQ(w.scale_count, scaled + 1);
    // The rows scaled again give what scaling the whole picture gives.
    std::vector<uint32_t> now(frame_pixels);
    frame_copy_picture(*fb, now.data());
    EXPECT_TRUE(w.scaled == screen_scaled_image(now.data(), w.scaled.size()));
}

} // namespace

namespace {

// The picture as an image (PNG screenshots, copy as picture) is the picture as shown, whatever
// band of the ring holds its first text line.
TEST(Screen, ThePictureImageFollowsTheScrolls) {
    auto fb = std::make_unique<FrameBuffer>();
    reset_picture(*fb);
    for (int line = 0; line < 16; ++line) draw_cell(*fb, CellPattern{1, 1, 1, 1}, line * 64 + line);
    for (int k = 0; k < 3; ++k) frame_scroll(*fb);
    QImage image = screen_picture_image(*fb);
    ASSERT_EQ(image.size(), QSize(560, 432));
    for (int y = 0; y < 216; ++y)
        for (int x = 0; x < 560; x += 7)
            ASSERT_EQ(image.pixel(x, 2 * y + 1) & 0xFFFFFF, frame_pixel(std::as_const(*fb), x, y))
                << x << "," << y;
    EXPECT_EQ(image.pixel(24 + 8 * 3, 2 * 14) & 0xFFFFFF, foreground_colour); // line 3, now 0
}

} // namespace
