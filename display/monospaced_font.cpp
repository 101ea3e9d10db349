/*
 * Finds a font for column layout by measuring candidates: the starting font first, then a list of
 * preferred families extended by those marked fixed pitch, then the remaining scalable families.
 * The first that passes wins.
 */
#include "display/monospaced_font.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QStringList>

#include <cmath>

bool has_equal_advances(const QFont& font) {
    QFontMetricsF m(font);
    qreal wide = m.horizontalAdvance(QLatin1Char('W'));
    // Without this, a font that measures zero for everything would count as monospaced.
    if (wide <= 0) return false;
    for (QChar c : QStringLiteral("il.M0 "))
        if (std::abs(m.horizontalAdvance(c) - wide) > 0.01) return false;
    return true;
}

namespace {

// Qt silently substitutes another face for a family it lacks, so the resolved family must be the
// one requested.
bool usable(const QFont& candidate, const QString& family) {
    return QFontInfo(candidate).family() == family && has_equal_advances(candidate);
}

} // namespace

QFont monospaced_font_from(const QFont& start) {
    if (has_equal_advances(start)) return start;
    QStringList families = {"DejaVu Sans Mono", "Noto Sans Mono", "Liberation Mono",
                            "Noto Mono",        "FreeMono",       "Courier New"};
    for (const QString& family : QFontDatabase::families())
        if (QFontDatabase::isFixedPitch(family) && !families.contains(family)) families << family;
    for (const QString& family : families) {
        // Copying the start font keeps its size and style; only the family changes.
        QFont candidate = start;
        candidate.setFamilies({family});
        candidate.setStyleHint(QFont::TypeWriter);
        if (usable(candidate, family)) return candidate;
    }
    // Faces that are monospaced without saying so.
    for (const QString& family : QFontDatabase::families()) {
        // Skips families already tried above, and bitmap faces.
        if (families.contains(family) || !QFontDatabase::isScalable(family)) continue;
        QFont candidate = start;
        candidate.setFamilies({family});
        if (usable(candidate, family)) return candidate;
    }
    return start;
}

QFont monospaced_font(int pixel_size) {
    QFont start = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (pixel_size > 0) start.setPixelSize(pixel_size);
    return monospaced_font_from(start);
}
