#include "display/screen_widget.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>
#include <cstring>

ScreenWidget::ScreenWidget(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(1, 1);
}

void screen_set_picture(ScreenWidget& w, const FrameBuffer* picture) {
    w.picture = picture;
    w.scaled = QImage();
    if (picture) w.requested_changes = picture->changes;
    w.update();
}

void screen_present(ScreenWidget& w) {
    if (!w.picture || w.picture->changes == w.requested_changes) return;
    w.requested_changes = w.picture->changes;
    if (w.scaled.isNull()) {
        w.update(); // the first paint scales the whole picture
        return;
    }
    // The rows that differ from the picture kept: only those are scaled and repainted.
    int first = -1, last = -1;
    for (int y = 0; y < frame_height; ++y) {
        const uint32_t* row = frame_row(*w.picture, y);
        uint32_t* kept = w.flat.data() + y * frame_width;
        if (std::memcmp(row, kept, frame_width * sizeof(uint32_t)) == 0) continue;
        std::memcpy(kept, row, frame_width * sizeof(uint32_t));
        if (first < 0) first = y;
        last = y;
    }
    w.scaled_changes = w.picture->changes;
    if (first < 0) return;
    ++w.scale_count;
    QSize device = w.scaled.size();
    int fx = device.width() / frame_width, fy = device.height() / frame_height;
    if (fx < 1 || fy < 1 || fx * frame_width != device.width() ||
        fy * frame_height != device.height()) {
        // A smoothed fraction spreads each row into its neighbours: scale everything.
        w.scaled = screen_scaled_image(w.flat.data(), device);
        w.update();
        return;
    }
    int rows = last - first + 1;
    QImage strip(reinterpret_cast<const uchar*>(w.flat.data() + first * frame_width), frame_width,
                 rows, frame_width * 4, QImage::Format_RGB32);
    QPainter p(&w.scaled);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(0, first * fy), strip.scaled(device.width(), rows * fy,
                                                    Qt::IgnoreAspectRatio, Qt::FastTransformation));
    p.end();
    qreal ratio = w.devicePixelRatioF();
    int top = static_cast<int>(std::floor(first * fy / ratio));
    int bottom = static_cast<int>(std::ceil((last + 1) * fy / ratio));
    w.update(QRect(0, top, w.width(), bottom - top + 1));
}

QImage screen_scaled_image(const uint32_t* pixels, QSize target) {
    QImage source(reinterpret_cast<const uchar*>(pixels), screen_picture_width,
                  screen_picture_height, screen_picture_width * 4, QImage::Format_RGB32);
    if (target.width() <= 0 || target.height() <= 0) return {};
    int fx = std::max(1, target.width() / screen_picture_width);
    int fy = std::max(1, target.height() / screen_picture_height);
    QImage whole = source.scaled(screen_picture_width * fx, screen_picture_height * fy,
                                 Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (whole.size() == target) return whole;
    return whole.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void ScreenWidget::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    if (!picture) {
        p.fillRect(rect(), Qt::black);
        return;
    }
    qreal ratio = devicePixelRatioF();
    QSize device(qRound(width() * ratio), qRound(height() * ratio));
    if (scaled.isNull() || scaled_size != device) {
        frame_copy_picture(*picture, flat.data());
        scaled = screen_scaled_image(flat.data(), device);
        scaled_changes = picture->changes;
        requested_changes = picture->changes;
        scaled_size = device;
        ++scale_count;
    }
    // Only the part asked for, from the kept image in device pixels.
    QRectF target(e->rect());
    QRectF source(target.x() * ratio, target.y() * ratio, target.width() * ratio,
                  target.height() * ratio);
    p.drawImage(target, scaled, source);
    ++paint_count;
}

void ScreenWidget::keyPressEvent(QKeyEvent* e) {
    if (on_key_press)
        on_key_press(e);
    else
        QWidget::keyPressEvent(e);
}

void ScreenWidget::keyReleaseEvent(QKeyEvent* e) {
    if (on_key_release)
        on_key_release(e);
    else
        QWidget::keyReleaseEvent(e);
}

void ScreenWidget::focusOutEvent(QFocusEvent* e) {
    if (on_focus_out) on_focus_out();
    QWidget::focusOutEvent(e);
}
