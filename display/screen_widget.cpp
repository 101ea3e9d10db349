#include "display/screen_widget.h"

#include <QKeyEvent>
#include <QPainter>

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
    w.update();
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

void ScreenWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!picture) {
        p.fillRect(rect(), Qt::black);
        return;
    }
    qreal ratio = devicePixelRatioF();
    QSize device(qRound(width() * ratio), qRound(height() * ratio));
    if (scaled.isNull() || scaled_changes != picture->changes || scaled_size != device) {
        frame_copy_picture(*picture, flat.data());
        scaled = screen_scaled_image(flat.data(), device);
        scaled.setDevicePixelRatio(ratio);
        scaled_changes = picture->changes;
        scaled_size = device;
        ++scale_count;
    }
    p.drawImage(QPoint(0, 0), scaled);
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
