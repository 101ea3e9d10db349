/*
 * Presents the emulated screen to Qt's accessibility framework as read-only text. A table keyed by
 * widget holds each screen's text source and the lines and caret last reported. Attaching a widget
 * fills its entry and installs the factory that makes the interface object; that object reads the
 * current text at each query, while updates compare the current text with the reported copy. Text
 * offsets throughout count 65 characters per line, the line feed included.
 */
#include "display/screen_accessible.h"

#include "display/screen_widget.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

#include <vector>

namespace {

constexpr int columns = 64, lines = 16, line_length = columns + 1; // the line feed

struct Attached {
    ScreenTextSource source;
    QStringList told; // the lines last told to assistive technology
    int told_cursor = -1;
};

QHash<const ScreenWidget*, Attached>& attached() {
    static QHash<const ScreenWidget*, Attached> table;
    return table;
}

// Yields exactly 16 lines of 64 characters whatever the source returns: missing lines become
// blank, short ones are padded and long ones cut. The offset arithmetic below depends on this.
QStringList current_lines(const ScreenWidget* w) {
    auto it = attached().find(w);
    QStringList out;
    if (it != attached().end() && it->source.lines) out = it->source.lines();
    while (out.size() < lines) out << QString();
    for (QString& line : out) line = line.leftJustified(columns, ' ', true);
    return out.mid(0, lines);
}

int current_cursor(const ScreenWidget* w) {
    auto it = attached().find(w);
    if (it == attached().end() || !it->source.cursor_cell) return 0;
    int cell = it->source.cursor_cell();
    if (cell < 0 || cell >= columns * lines) return 0;
    return (cell / columns) * line_length + cell % columns;
}

QString joined(const QStringList& l) {
    QString text;
    for (const QString& line : l) text += line + '\n';
    return text;
}

class ScreenAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    explicit ScreenAccessible(ScreenWidget* w) : QAccessibleWidget(w, QAccessible::EditableText) {}

    // Qt finds the text methods through this cast; without it the object would be seen as a plain
    // widget.
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        s.editable = false;
        s.focusable = true;
        return s;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return all();
        // A name set on the widget comes first; this one is only the fallback.
        if (t == QAccessible::Name && QAccessibleWidget::text(t).isEmpty())
            return QStringLiteral("Marbeck III");
        return QAccessibleWidget::text(t);
    }

    // Text interface: read-only, no selection.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return current_cursor(screen()); }
    void setCursorPosition(int) override {}
    // Clamping end to at least start makes a reversed range empty: 10 to 5 becomes 10 to 10.
    QString text(int start, int end) const override {
        QString t = all();
        start = std::clamp(start, 0, int(t.size()));
        end = std::clamp(end, start, int(t.size()));
        return t.mid(start, end - start);
    }
    int characterCount() const override { return lines * line_length; }
    // Both edges are computed from the picture's full size, so neighbouring cells meet even when
    // it does not divide evenly: at width 560, column 0 spans 0 to 8 and column 1 spans 8 to 17.
    // The line feed shares the rectangle of column 63.
    QRect characterRect(int offset) const override {
        if (offset < 0 || offset >= characterCount()) return {};
        const ScreenWidget* w = screen();
        QRect picture = screen_picture_rect(w->size(), w->fit, w->shape);
        int line = offset / line_length, column = std::min(offset % line_length, columns - 1);
        int x0 = picture.x() + picture.width() * column / columns;
        int x1 = picture.x() + picture.width() * (column + 1) / columns;
        int y0 = picture.y() + picture.height() * line / lines;
        int y1 = picture.y() + picture.height() * (line + 1) / lines;
        return QRect(w->mapToGlobal(QPoint(x0, y0)), QSize(x1 - x0, y1 - y0));
    }
    int offsetAtPoint(const QPoint& global) const override {
        const ScreenWidget* w = screen();
        QRect picture = screen_picture_rect(w->size(), w->fit, w->shape);
        QPoint p = w->mapFromGlobal(global);
        // Points outside the picture give -1; this also keeps an empty picture from reaching the
        // divisions.
        if (!picture.contains(p)) return -1;
        int column = (p.x() - picture.x()) * columns / picture.width();
        int line = (p.y() - picture.y()) * lines / picture.height();
        return line * line_length + column;
    }
    void scrollToSubstring(int, int) override {}
    // Reports the whole text as a single run without attributes.
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return {};
    }

  private:
    const ScreenWidget* screen() const { return static_cast<const ScreenWidget*>(object()); }
    QString all() const { return joined(current_lines(screen())); }
};

// Returning null lets Qt fall back on its other factories, as happens for a screen that has not
// been attached.
QAccessibleInterface* factory(const QString& class_name, QObject* object) {
    if (class_name == QLatin1String("ScreenWidget") && object && object->isWidgetType()) {
        auto* w = static_cast<ScreenWidget*>(object);
        if (attached().contains(w)) return new ScreenAccessible(w);
    }
    return nullptr;
}

} // namespace

void screen_accessible_attach(ScreenWidget& widget, ScreenTextSource source) {
    // The factory serves the whole process, so it is installed once however many screens are
    // attached.
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(factory);
        installed = true;
    }
    // Stored before the accessible name is set, since that may make Qt ask for the interface, and
    // the factory accepts only widgets in the table.
    attached()[&widget].source = std::move(source);
    const ScreenWidget* key = &widget;
    // By then the widget is partly destroyed, so its address serves only as a key.
    QObject::connect(&widget, &QObject::destroyed, [key] { attached().remove(key); });
    widget.setAccessibleName(QStringLiteral("Marbeck III"));
}

std::vector<ScreenTextChange> screen_accessible_changes(ScreenWidget& widget) {
    std::vector<ScreenTextChange> changes;
    auto it = attached().find(&widget);
    if (it == attached().end()) return changes;
    QStringList now = current_lines(&widget);
    QStringList before = it->told;
    it->told = now;
    for (int n = 0; n < lines; ++n) {
        // Before the first report there are no old lines, so each is compared with a blank one.
        QString old_line = n < before.size() ? before[n] : QString(columns, ' ');
        if (old_line != now[n]) changes.push_back({false, n * line_length, old_line, now[n]});
    }
    int cursor = current_cursor(&widget);
    // The remembered caret starts at -1, so the first call always reports one.
    if (cursor != it->told_cursor) {
        it->told_cursor = cursor;
        changes.push_back({true, cursor, {}, {}});
    }
    return changes;
}

void screen_accessible_update(ScreenWidget& widget) {
    // Returning before the comparison leaves the remembered text untouched, so the first update
    // after a listener appears covers all that changed meanwhile.
    if (!QAccessible::isActive()) return;
    for (const ScreenTextChange& c : screen_accessible_changes(widget)) {
        if (c.caret) {
            QAccessibleTextCursorEvent moved(&widget, c.position);
            QAccessible::updateAccessibility(&moved);
        } else {
            QAccessibleTextUpdateEvent changed(&widget, c.position, c.old_text, c.new_text);
            QAccessible::updateAccessibility(&changed);
        }
    }
}

QString screen_accessible_text(const ScreenWidget& widget) {
    return joined(current_lines(&widget));
}
