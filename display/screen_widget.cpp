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

namespace {

// Takes the rows of the picture that differ from the kept copy into it, and scales them into
// the kept image; returns the rows taken (first, last), or first < 0 when none differed.
std::pair<int, int> take_changed_rows(ScreenWidget& w) {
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
    if (first < 0) return {first, last};
    ++w.scale_count;
    QSize device = w.scaled.size();
    int fx = device.width() / frame_width, fy = device.height() / frame_height;
    if (fx < 1 || fy < 1 || fx * frame_width != device.width() ||
        fy * frame_height != device.height() || w.scaled.format() != QImage::Format_RGB32) {
        // A smoothed fraction spreads each row into its neighbours: scale everything.
        w.scaled = screen_scaled_image(w.flat.data(), device);
        return {0, frame_height - 1};
    }
    // Whole-number factors: each changed row written straight into the kept image, fx times
    // across and fy times down (what the nearest-neighbour scaling gives).
    for (int y = first; y <= last; ++y) {
        const uint32_t* source = w.flat.data() + y * frame_width;
        auto* target = reinterpret_cast<uint32_t*>(w.scaled.scanLine(y * fy));
        if (fx == 1) {
            std::memcpy(target, source, frame_width * sizeof(uint32_t));
        } else {
            for (int x = 0; x < frame_width; ++x)
                for (int k = 0; k < fx; ++k) target[x * fx + k] = source[x];
        }
        for (int k = 1; k < fy; ++k)
            std::memcpy(w.scaled.scanLine(y * fy + k), target, device.width() * sizeof(uint32_t));
    }
    return {first, last};
}

// The widget's rectangle (device-independent pixels) that shows picture rows first..last.
QRect rows_rect(const ScreenWidget& w, int first, int last) {
    qreal ratio = w.devicePixelRatioF();
    qreal scale = w.scaled_rect.height() / qreal(frame_height); // device rows per picture row
    int top = static_cast<int>(std::floor((w.scaled_rect.y() + first * scale) / ratio));
    int bottom = static_cast<int>(std::ceil((w.scaled_rect.y() + (last + 1) * scale) / ratio));
    int left = static_cast<int>(std::floor(w.scaled_rect.x() / ratio));
    int right = static_cast<int>(std::ceil((w.scaled_rect.x() + w.scaled_rect.width()) / ratio));
    return QRect(left, top, right - left + 1, bottom - top + 1);
}

} // namespace

void screen_present(ScreenWidget& w) {
    if (!w.picture || w.picture->changes == w.requested_changes) return;
    w.requested_changes = w.picture->changes;
    if (w.update_pending) return; // the paint to come takes whatever changed until then
    w.update_pending = true;
    if (w.scaled.isNull()) {
        w.update(); // the first paint scales the whole picture
        return;
    }
    auto [first, last] = take_changed_rows(w);
    if (first < 0) {
        w.update_pending = false;
        return;
    }
    w.update(rows_rect(w, first, last));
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

QRect screen_picture_rect(QSize area, ScreenFit fit, double shape) {
    if (fit == ScreenFit::fill || shape <= 0 || area.isEmpty()) return QRect(QPoint(0, 0), area);
    if (fit == ScreenFit::whole_factor) {
        double base_height = screen_picture_width / shape;
        int n = std::min(area.width() / screen_picture_width, int(area.height() / base_height));
        if (n >= 1) {
            QSize size(screen_picture_width * n, int(base_height * n + 0.5));
            return QRect(
                QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2),
                size);
        }
    }
    QSize size(area.width(), int(area.width() / shape + 0.5));
    if (size.height() > area.height())
        size = QSize(int(area.height() * shape + 0.5), area.height());
    size = size.expandedTo(QSize(1, 1)).boundedTo(area);
    return QRect(QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2),
                 size);
}

void ScreenWidget::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    update_pending = false;
    if (!picture) {
        p.fillRect(rect(), Qt::black);
        return;
    }
    qreal ratio = devicePixelRatioF();
    QSize device(qRound(width() * ratio), qRound(height() * ratio));
    QRect target = screen_picture_rect(device, fit, shape);
    if (target.size() != device) {
        QColor border(QRgb(0xFF000000u | border_colour));
        QRectF whole(QPointF(0, 0), QSizeF(size()));
        QRectF inside(QPointF(target.x() / ratio, target.y() / ratio),
                      QSizeF(target.width() / ratio, target.height() / ratio));
        QRegion around = QRegion(whole.toAlignedRect()).subtracted(QRegion(inside.toRect()));
        for (const QRect& r : around& QRegion(e->rect())) p.fillRect(r, border);
    }
    if (scaled.isNull() || scaled_rect != target) {
        frame_copy_picture(*picture, flat.data());
        scaled = screen_scaled_image(flat.data(), target.size());
        scaled_changes = picture->changes;
        requested_changes = picture->changes;
        scaled_rect = target;
        ++scale_count;
    } else if (scaled_changes != picture->changes) {
        // Presented since the repaint was asked for: take those rows too, and repaint any of
        // them that lie outside this paint.
        auto [first, last] = take_changed_rows(*this);
        if (first >= 0) {
            QRect more = rows_rect(*this, first, last);
            if (!e->rect().contains(more)) {
                update(more);
                update_pending = true;
            }
        }
    }
    // Only the part asked for, from the kept image in device pixels.
    QRectF picture_area(target.x() / ratio, target.y() / ratio, target.width() / ratio,
                        target.height() / ratio);
    QRectF area = picture_area.intersected(QRectF(e->rect()));
    if (!area.isEmpty()) {
        QRectF source((area.x() * ratio - target.x()), (area.y() * ratio - target.y()),
                      area.width() * ratio, area.height() * ratio);
        p.drawImage(area, scaled, source);
    }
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
