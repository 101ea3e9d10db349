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
// Shape: the picture keeps its proportions (`shape`, width over height as shown: 560 / 432 at
// 100 % zoom): it is drawn as the largest rectangle of that shape that fits, centred, with
// `border_colour` around it (`ScreenFit::keep_shape`, the window); or enlarged by the largest
// whole-number factor of 560 x (560 / shape) that fits, falling back to keep_shape on a screen
// too small for one (`whole_factor`, full screen); or stretched over the whole widget (`fill`).
//
// Driving it: `screen_set_picture` once with the picture (not owned), then `screen_present`
// whenever a new picture should be shown. A present only schedules a repaint, and only when the
// picture changed since the last one (its `changes` count moved): an unchanged picture costs
// nothing per present. While a repaint is pending, further presents add nothing: the paint takes
// what changed until then. Qt merges the repaints asked for while events are pending and paints
// after serving queued input, so presents never hold up typing. A repaint the window system
// asks for (an uncovered window) draws the kept image again.
//
// Scaling only what changed: the widget keeps a copy of the picture's pixels as the picture
// stores them (`flat`), its text-line bands a ring turned by `kept_origin` like the picture's own
// (`FrameBuffer::line_origin`), and compares the picture with it row by row. At whole-number
// ratios the kept image (`scaled`) holds the bands in the same storage order (`ring`): only the
// rows that differ are scaled again, a scroll turns the ring instead of moving pixels, and the
// paint draws the ring's runs of rows where they are shown. So a blinking cursor scales and
// repaints one text line, and a scroll scales the new line and repaints the text area from
// the kept image. At other ratios the smoothing spreads each row into its neighbours: any
// change scales the whole picture again, in the order shown.
#pragma once

#include "video/frame_buffer.h"

#include <QImage>
#include <QRegion>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

constexpr int screen_picture_width = 560;
constexpr int screen_picture_height = 216;

enum class ScreenFit { fill, keep_shape, whole_factor };

// Where the picture goes in an area of `area` (device pixels).
QRect screen_picture_rect(QSize area, ScreenFit fit, double shape);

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
    ScreenFit fit = ScreenFit::keep_shape;
    double shape = 560.0 / 432.0;
    uint32_t border_colour = 0x00202020; // 0x00RRGGBB
    int scale_count = 0;  // pictures (or rows of one) scaled, for tests and diagnostics
    int rows_scaled = 0;  // picture rows scaled, for tests and diagnostics
    QRegion last_painted; // the part of the widget the last paint drew, for tests and diagnostics

    // What the kept image shows: the picture as last taken (`flat`, in the picture's storage
    // order, its ring of bands turned by `kept_origin`), scaled to `scaled_rect` (device pixels,
    // within the widget), in storage order while `ring`, else in the order shown; the picture's
    // change count then, and the count a present last looked at.
    bool update_pending = false; // a repaint is asked for and has not come yet
    uint32_t scaled_changes = 0;
    uint32_t requested_changes = 0;
    QRect scaled_rect;
    QImage scaled;
    bool ring = false;
    int32_t kept_origin = 0;
    // The picture's band stamps and `shown_valid` when the kept copy was last brought up to
    // date: only bands whose stamp moved since are compared again.
    std::array<uint64_t, screen_lines> kept_band_stamps{};
    bool kept_valid = false;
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

// The kept image in the order shown (the ring's bands put in place), as the paint draws it;
// null before the first paint. For tests and diagnostics.
QImage screen_shown_image(const ScreenWidget& w);
