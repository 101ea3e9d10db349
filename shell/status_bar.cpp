#include "shell/status_bar.h"

#include <QFontMetrics>
#include <QPainter>
#include <qdrawutil.h>

#include <algorithm>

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

namespace {

// Room a text needs in a part: the frame and the text's margins (see the paint).
constexpr int part_padding = 12;

// The edges at 100, 170 and 430 pixels hold "Marbeck III B" and the counter "0000/0000" in a
// small font; with a larger one they move right together so that both stay whole.
double edge_scale(const StatusBar& bar) {
    QFontMetrics fm = bar.fontMetrics();
    int left0 = status_bar_edges[0], left1 = status_bar_edges[1] - status_bar_edges[0];
    return std::max({1.0, double(fm.horizontalAdvance("Marbeck III B") + part_padding) / left0,
                     double(fm.horizontalAdvance("0000/0000") + part_padding) / left1});
}

} // namespace

QRect status_bar_part_rect(const StatusBar& bar, int part) {
    double scale = edge_scale(bar);
    auto edge = [scale](int i) { return int(status_bar_edges[i] * scale + 0.5); };
    int left = part == 0 ? 0 : edge(part - 1);
    int right = part == 3 ? std::max(bar.width(), left) : edge(part);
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
