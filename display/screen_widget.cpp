#include "display/screen_widget.h"

#include <QKeyEvent>
#include <QPainter>

ScreenWidget::ScreenWidget(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(1, 1);
}

void screen_set_pixels(ScreenWidget& w, const uint32_t* pixels) {
    w.pixels = pixels;
    w.update();
}

void screen_present(ScreenWidget& w) {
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

void ScreenWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!pixels) {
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
        for (const QRect& r : around) p.fillRect(r, border);
    }
    QImage image = screen_scaled_image(pixels, target.size());
    image.setDevicePixelRatio(ratio);
    p.drawImage(QPointF(target.x() / ratio, target.y() / ratio), image);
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
