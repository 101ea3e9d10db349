#include "shell/ui_text.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QStringDecoder>

namespace {
// Windows-1252 characters $80-$9F (0 where the code page has none).
constexpr char16_t cp1252_high[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
} // namespace

QString ui_string(std::string_view bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (!utf8.hasError()) return text;
    text.clear();
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        char16_t u = b >= 0x80 && b < 0xA0 ? cp1252_high[b - 0x80] : char16_t(b);
        text.append(QChar(u ? u : char16_t(0xFFFD)));
    }
    return text;
}

std::unique_ptr<QMessageBox> make_message_box(const MessageBoxText& b) {
    QMessageBox::Icon icon = b.icon == BoxIcon::warning ? QMessageBox::Warning
                             : b.icon == BoxIcon::error ? QMessageBox::Critical
                                                        : QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = b.buttons == BoxButtons::ok_cancel
                                               ? QMessageBox::Ok | QMessageBox::Cancel
                                               : QMessageBox::Ok;
    auto m = std::make_unique<QMessageBox>(icon, ui_string(b.caption), ui_string(b.text), buttons);
    // A box has a title and a close button only: nothing to minimise or maximise.
    m->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                      Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    // Some boxes say it all in the caption ("New screenshot saved" over a file name): the box
    // is made wide enough for the caption and the title bar's buttons, so that it is not cut.
    QFont title_font = QApplication::font("QMdiSubWindowTitleBar");
    title_font.setBold(true);
    int caption_width = QFontMetrics(title_font).horizontalAdvance(ui_string(b.caption)) + 120;
    if (auto* grid = qobject_cast<QGridLayout*>(m->layout()))
        grid->addItem(new QSpacerItem(caption_width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    return m;
}

bool show_message_box(const MessageBoxText& b) {
    return make_message_box(b)->exec() == QMessageBox::Ok;
}

bool show_box_with(const BoxFn& show, const MessageBoxText& b) {
    return show ? show(b) : show_message_box(b);
}
