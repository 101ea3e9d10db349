#include "display/screen_widget.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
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

constexpr int text_rows = screen_lines * line_height; // pixel rows of the ring of bands
constexpr int row_bytes = frame_width * sizeof(uint32_t);

// The storage row that shows row y of the picture while the ring's origin is `origin`, and the
// other way round.
int stored_row(int y, int origin) {
    if (y < text_top || y >= text_top + text_rows) return y;
    int band = ((y - text_top) / line_height + origin) % screen_lines;
    return text_top + band * line_height + (y - text_top) % line_height;
}
int shown_row(int stored, int origin) {
    if (stored < text_top || stored >= text_top + text_rows) return stored;
    int line = ((stored - text_top) / line_height - origin + screen_lines) % screen_lines;
    return text_top + line * line_height + (stored - text_top) % line_height;
}

// A run of picture rows that lie together both as shown and as stored.
struct RowRun {
    int shown_first, stored_first, rows;
};

// The picture as shown in runs of stored rows: the top margin, the bands from the origin's to
// the last, those before the origin's, the bottom margin (fewer when they join up).
int ring_runs(int origin, RowRun out[4]) {
    int turned = origin * line_height;
    RowRun all[4] = {
        {0, 0, text_top},
        {text_top, text_top + turned, text_rows - turned},
        {text_top + text_rows - turned, text_top, turned},
        {text_top + text_rows, text_top + text_rows, frame_height - text_top - text_rows}};
    int n = 0;
    for (const RowRun& r : all) {
        if (r.rows == 0) continue;
        RowRun* last = n ? &out[n - 1] : nullptr;
        if (last && last->shown_first + last->rows == r.shown_first &&
            last->stored_first + last->rows == r.stored_first)
            last->rows += r.rows;
        else
            out[n++] = r;
    }
    return n;
}

// Whole-number factors of the picture's size that give `size` exactly, or {0, 0}.
QSize whole_factors(QSize size) {
    int fx = size.width() / frame_width, fy = size.height() / frame_height;
    if (fx < 1 || fy < 1 || fx * frame_width != size.width() || fy * frame_height != size.height())
        return {0, 0};
    return {fx, fy};
}

// The kept image's pixels made opaque (0xFFRRGGBB, as RGB32 is defined), so that the paint may
// copy them as they are; the picture itself leaves the top byte 0.
void make_opaque(QImage& image) {
    if (image.format() != QImage::Format_RGB32) return;
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) row[x] |= 0xFF000000u;
    }
}

// The kept copy in the order shown, scaled whole into the kept image.
void scale_whole(ScreenWidget& w, QSize device) {
    std::vector<uint32_t> shown(frame_pixels);
    for (int y = 0; y < frame_height; ++y)
        std::memcpy(shown.data() + y * frame_width,
                    w.flat.data() + stored_row(y, w.kept_origin) * frame_width, row_bytes);
    w.scaled = screen_scaled_image(shown.data(), device);
    make_opaque(w.scaled);
    w.ring = false;
    w.rows_scaled += frame_height;
}

// Stored row y of the kept copy written into the kept image (storage order, whole-number
// factors fx across and fy down: what the nearest-neighbour scaling gives).
void scale_stored_row(ScreenWidget& w, int y, int fx, int fy) {
    const uint32_t* source = w.flat.data() + y * frame_width;
    auto* target = reinterpret_cast<uint32_t*>(w.scaled.scanLine(y * fy));
    if (fx == 1) {
        for (int x = 0; x < frame_width; ++x) target[x] = source[x] | 0xFF000000u;
    } else {
        for (int x = 0; x < frame_width; ++x)
            for (int k = 0; k < fx; ++k) target[x * fx + k] = source[x] | 0xFF000000u;
    }
    for (int k = 1; k < fy; ++k)
        std::memcpy(w.scaled.scanLine(y * fy + k), target, w.scaled.bytesPerLine());
    ++w.rows_scaled;
}

// The whole picture taken into the kept copy and scaled into a new kept image of `target`.
void take_whole(ScreenWidget& w, QRect target) {
    std::memcpy(w.flat.data(), frame_pixels_read(*w.picture), sizeof w.picture->pixel_store);
    w.kept_origin = w.picture->line_origin;
    w.kept_band_stamps = w.picture->band_pixel_stamps;
    w.kept_valid = w.picture->shown_valid;
    w.scaled_changes = w.picture->changes;
    w.requested_changes = w.picture->changes;
    w.scaled_rect = target;
    ++w.scale_count;
    QSize f = whole_factors(target.size());
    if (f.isEmpty()) {
        scale_whole(w, target.size());
        return;
    }
    // Nearest-neighbour enlargement scales each row alone: the storage order can stay.
    w.scaled = screen_scaled_image(w.flat.data(), target.size());
    w.ring = w.scaled.format() == QImage::Format_RGB32;
    if (!w.ring)
        scale_whole(w, target.size());
    else
        w.rows_scaled += frame_height;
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

// Takes the rows of the picture that differ from the kept copy into it and into the kept image;
// returns the part of the widget that shows something new (empty when nothing changed). With
// `may_move` (the window shows the kept image as it was: no repaint pending), a turned ring
// moves the text lines already on screen instead (QWidget::scroll: the window system moves the
// pixels), and only the rows that are new where they now stand are repainted.
QRegion take_changes(ScreenWidget& w, bool may_move) {
    const FrameBuffer& fb = *w.picture;
    w.scaled_changes = fb.changes;
    bool changed[frame_height] = {};
    bool any = false;
    // While only the primitives draw, a row can have changed only in a band whose stamp moved;
    // after pixels were written by other means, or the first time after, any row can have.
    bool every_row = !fb.shown_valid || !w.kept_valid;
    const uint32_t* pixels = frame_pixels_read(fb);
    for (int y = 0; y < frame_height; ++y) {
        if (!every_row) {
            if (y < text_top || y >= text_top + text_rows) continue;
            size_t band = size_t((y - text_top) / line_height);
            if (w.kept_band_stamps[band] == fb.band_pixel_stamps[band]) continue;
        }
        const uint32_t* row = pixels + y * frame_width;
        uint32_t* kept = w.flat.data() + y * frame_width;
        if (std::memcmp(row, kept, row_bytes) == 0) continue;
        std::memcpy(kept, row, row_bytes);
        changed[y] = true;
        any = true;
    }
    w.kept_band_stamps = fb.band_pixel_stamps;
    w.kept_valid = fb.shown_valid;
    int turned_by = (fb.line_origin - w.kept_origin + screen_lines) % screen_lines;
    bool turned = turned_by != 0;
    w.kept_origin = fb.line_origin;
    if (!any && !turned) return {};
    ++w.scale_count;
    if (!w.ring) {
        scale_whole(w, w.scaled.size());
        return rows_rect(w, 0, frame_height - 1);
    }
    QSize f = whole_factors(w.scaled.size());
    for (int y = 0; y < frame_height; ++y)
        if (changed[y]) scale_stored_row(w, y, f.width(), f.height());
    if (turned) {
        // A turned ring moves every text line on screen, by whole device pixels only when
        // the widget's pixels are device pixels.
        if (!may_move || w.devicePixelRatioF() != 1.0) return rows_rect(w, 0, frame_height - 1);
        const QRect& t = w.scaled_rect;
        QRect text(t.x(), t.y() + text_top * f.height(), t.width(), text_rows * f.height());
        w.scroll(0, -turned_by * line_height * f.height(), text);
        w.update_pending = true; // the part uncovered at the bottom is repainted
    }
    bool shown[frame_height] = {};
    for (int y = 0; y < frame_height; ++y)
        if (changed[y]) shown[shown_row(y, w.kept_origin)] = true;
    QRegion region;
    for (int y = 0; y < frame_height; ++y) {
        if (!shown[y]) continue;
        int last = y;
        while (last + 1 < frame_height && shown[last + 1]) ++last;
        region += rows_rect(w, y, last);
        y = last;
    }
    return region;
}

// The kept image drawn where `region` asks, each run of the ring where it is shown. At one
// device pixel per widget pixel each part is a plain copy of the kept image's rows (no
// resampling, no parallel fill); otherwise the painter maps device pixels.
void draw_kept_image(QPainter& p, const ScreenWidget& w, const QRegion& region) {
    qreal ratio = w.devicePixelRatioF();
    const QRect& t = w.scaled_rect;
    qreal scale = t.height() / qreal(frame_height); // device rows per picture row
    RowRun runs[4] = {{0, 0, frame_height}};
    int n = w.ring ? ring_runs(w.kept_origin, runs) : 1;
    p.setCompositionMode(QPainter::CompositionMode_Source); // opaque pixels, copied as they are
    for (int i = 0; i < n; ++i) {
        const RowRun& run = runs[i];
        qreal stored_shift = (run.stored_first - run.shown_first) * scale;
        if (ratio == 1.0) {
            QRect shown(t.x(), t.y() + int(run.shown_first * scale), t.width(),
                        int(run.rows * scale));
            for (const QRect& r : region) {
                QRect area = shown.intersected(r);
                if (area.isEmpty()) continue;
                // Clipped to a plain rectangle, Qt copies the rows straight across (within a
                // region of several rectangles it fills span by span, on its thread pool).
                p.setClipRect(area);
                const uchar* bits = w.scaled.constScanLine(area.y() - t.y() + int(stored_shift)) +
                                    (area.x() - t.x()) * 4;
                QImage part(bits, area.width(), area.height(), w.scaled.bytesPerLine(),
                            w.scaled.format());
                p.drawImage(area.topLeft(), part);
            }
            p.setClipping(false);
            continue;
        }
        QRectF shown(t.x() / ratio, (t.y() + run.shown_first * scale) / ratio, t.width() / ratio,
                     run.rows * scale / ratio);
        for (const QRect& r : region) {
            QRectF area = shown.intersected(QRectF(r));
            if (area.isEmpty()) continue;
            QRectF source(area.x() * ratio - t.x(), area.y() * ratio - t.y() + stored_shift,
                          area.width() * ratio, area.height() * ratio);
            p.drawImage(area, w.scaled, source);
        }
    }
}

} // namespace

void screen_present(ScreenWidget& w) {
    if (!w.picture || w.picture->changes == w.requested_changes) return;
    w.requested_changes = w.picture->changes;
    if (w.update_pending) return; // the paint to come takes whatever changed until then
    if (w.scaled.isNull()) {
        w.update_pending = true;
        w.update(); // the first paint scales the whole picture
        return;
    }
    QRegion region = take_changes(w, true);
    if (region.isEmpty()) return;
    w.update_pending = true;
    w.update(region);
}

QImage screen_shown_image(const ScreenWidget& w) {
    if (w.scaled.isNull() || !w.ring) return w.scaled;
    QImage shown(w.scaled.size(), w.scaled.format());
    int fy = w.scaled.height() / frame_height;
    RowRun runs[4];
    int n = ring_runs(w.kept_origin, runs);
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < runs[i].rows * fy; ++k)
            std::memcpy(shown.scanLine(runs[i].shown_first * fy + k),
                        w.scaled.constScanLine(runs[i].stored_first * fy + k),
                        w.scaled.bytesPerLine());
    return shown;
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
        take_whole(*this, target);
    } else if (scaled_changes != picture->changes) {
        // Presented since the repaint was asked for: take those rows too, and repaint any of
        // them that lie outside this paint.
        QRegion more = take_changes(*this, false) - e->region();
        if (!more.isEmpty()) {
            update(more);
            update_pending = true;
        }
    }
    // Only the part asked for, from the kept image in device pixels.
    draw_kept_image(p, *this, e->region());
    last_painted = e->region();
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
