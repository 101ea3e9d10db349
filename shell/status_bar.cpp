#include "shell/status_bar.h"

#include <QPainter>
#include <qdrawutil.h>

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
}

QSize StatusBar::sizeHint() const {
    return {0, fontMetrics().height() + 8};
}
QSize StatusBar::minimumSizeHint() const {
    return sizeHint();
}

void status_bar_set_part(StatusBar& bar, int part, const QString& text) {
    if (part < 0 || part > 3 || bar.parts[part] == text) return;
    bar.parts[part] = text;
    bar.update(status_bar_part_rect(bar, part));
}

QRect status_bar_part_rect(const StatusBar& bar, int part) {
    int left = part == 0 ? 0 : status_bar_edges[part - 1];
    int right = part == 3 ? std::max(bar.width(), left) : status_bar_edges[part];
    return QRect(left, 0, right - left, bar.height());
}

void StatusBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    for (int i = 0; i < 4; ++i) {
        QRect r = status_bar_part_rect(*this, i).adjusted(1, 2, -1, -1);
        qDrawShadePanel(&p, r, palette(), true, 1);
        p.setClipRect(r.adjusted(1, 1, -1, -1));
        p.drawText(r.adjusted(4, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, parts[i]);
        p.setClipping(false);
    }
}
