// The widget that shows the emulated picture: a 560 x 216 array of 0x00RRGGBB pixels, top row
// first, scaled to whatever rectangle the widget has (the area between menu bar and status
// bar, or the whole screen in full-screen mode).
//
// Scaling: a text screen looks best when every emulated pixel becomes the same whole number
// of screen pixels, so the picture is first enlarged by the largest integer factor that fits
// in each direction (nearest neighbour, exact), and only the remaining fraction, when there is
// one, is done with a smooth filter. At an integer ratio (100 % zoom is 1 x 2) the result is
// pure nearest neighbour; at any other ratio strokes keep an even width and only their edges
// are softened, instead of the uneven doubled columns plain nearest neighbour would give.
// The scaling is done in device pixels, so high-DPI screens get a sharp picture too.
//
// Driving it: `screen_set_picture` once with the picture (not owned), then `screen_present`
// whenever a new picture should be shown. A present only schedules a repaint, and only when the
// picture changed since the last one (its `changes` count moved): an unchanged picture costs
// nothing per present. Then only the pixel rows that differ from the picture kept are scaled
// again and repainted (at whole-number ratios; at others the whole picture is scaled), so a
// blinking cursor repaints one text line. Qt merges the repaints asked for while events are pending
// and paints after serving queued input, so presents never hold up typing. The scaled image is
// kept: a repaint the window system asks for (an uncovered or re-exposed window) only draws it
// again, and the picture is scaled anew only when it or the widget's size changed.
#pragma once

#include "video/frame_buffer.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

constexpr int screen_picture_width = 560;
constexpr int screen_picture_height = 216;

class ScreenWidget : public QWidget {
    Q_OBJECT
  public:
    explicit ScreenWidget(QWidget* parent = nullptr);

    const FrameBuffer* picture = nullptr;
    // Key events of the main window arrive here (the widget keeps the focus); Tab included.
    std::function<void(QKeyEvent*)> on_key_press;
    std::function<void(QKeyEvent*)> on_key_release;
    std::function<void()> on_focus_out;
    int paint_count = 0; // pictures actually painted, for tests and diagnostics
    int scale_count = 0; // pictures scaled for painting, for tests and diagnostics

    // What the kept image shows: the picture as last presented (`flat`, top row first), scaled
    // to `scaled_size` device pixels; the picture's change count then, and the count a present
    // last looked at.
    uint32_t scaled_changes = 0;
    uint32_t requested_changes = 0;
    QSize scaled_size;
    QImage scaled;
    std::vector<uint32_t> flat = std::vector<uint32_t>(frame_pixels);

  protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    bool focusNextPrevChild(bool) override { return false; }
};

void screen_set_picture(ScreenWidget& w, const FrameBuffer* picture);
void screen_present(ScreenWidget& w);

// The picture scaled as described above to `target` device pixels (for the paint and tests).
QImage screen_scaled_image(const uint32_t* pixels, QSize target);
