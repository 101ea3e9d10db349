/*
 * Paints the program's icon with vector shapes on a fixed 64 x 64 canvas and scales that drawing
 * into a transparent pixmap for each of seven sizes, all held by one QIcon.
 */
#include "shell/app_icon.h"

#include <QPainter>
#include <QPixmap>

namespace {

void draw_icon(QPainter& p) { // on a 64 x 64 canvas
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2b, 0x34, 0x40));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 9, 9);
    p.setBrush(QColor(0x20, 0x20, 0x20));
    p.setPen(QPen(QColor(0x8f, 0xa3, 0xb8), 1.5));
    p.drawRoundedRect(QRectF(8, 7, 48, 36), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // Each 1 is a 4 x 4 square, counted from (18, 11), so the glyph covers x 18 to 38 and y 11 to
    // 39, inside the screen drawn above.
    static const char* k_glyph[7] = {"10001", "10010", "10100", "11000", "10100", "10010", "10001"};
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 5; ++x)
            if (k_glyph[y][x] == '1') p.drawRect(QRectF(18 + x * 4, 11 + y * 4, 4, 4));
    p.drawRect(QRectF(42, 39, 7, 2));
    p.setBrush(QColor(0xc9, 0xd3, 0xdd));
    p.drawRoundedRect(QRectF(8, 48, 48, 9), 2, 2);
    p.setBrush(QColor(0x2b, 0x34, 0x40));
    for (int x : {11, 18, 25, 32, 39}) p.drawRect(QRectF(x, 50, 5, 2));
    p.drawRect(QRectF(46, 50, 7, 2));
    p.drawRect(QRectF(16, 53, 32, 2));
}

} // namespace

QIcon kelvane_icon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.scale(size / 64.0, size / 64.0);
        draw_icon(p);
        // Painting has to end before the pixmap is handed over.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}
