/*
 * Builds two text windows from the caller's message function. The first lives on the stack and
 * runs its own event loop, so its caller waits until it is closed. The second lives on the heap
 * and is returned still hidden, so the caller has to show it, and it deletes itself when closed.
 * Both take their size from font metrics, so they follow the font in use.
 */
#include "settings/help_dialogs.h"

#include "data/help/help_texts.h"
#include "display/monospaced_font.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Setting the interaction flags replaces the label's whole set, so the link flag is named along
// with text selection; without it links could no longer be clicked.
QLabel* about_label(QWidget* parent, AboutControl id, const QString& text, Qt::Alignment align) {
    auto* label = with_id(new QLabel(text, parent), id);
    label->setAlignment(align);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    label->setOpenExternalLinks(true);
    return label;
}
} // namespace

void show_about_box(QWidget* parent, const MessageFn& message, const QString& version) {
    QDialog box(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowCloseButtonHint);
    box.setObjectName("KELVANEABOUT");
    box.setWindowTitle(message(Message::about_caption));
    auto* layout = new QVBoxLayout(&box);

    auto* version_group =
        with_id(new QGroupBox(message(Message::about_version).replace("%s", version), &box),
                AboutControl::version_group);
    auto* vl = new QVBoxLayout(version_group);
    vl->addWidget(about_label(version_group, AboutControl::program, message(Message::about_program),
                              Qt::AlignHCenter));
    vl->addWidget(about_label(version_group, AboutControl::authors, message(Message::about_authors),
                              Qt::AlignHCenter));
    layout->addWidget(version_group);

    auto* licence_group = with_id(new QGroupBox(message(Message::about_licence_frame), &box),
                                  AboutControl::licence_group);
    auto* ll = new QVBoxLayout(licence_group);
    ll->addWidget(about_label(licence_group, AboutControl::licence, message(Message::about_licence),
                              Qt::AlignLeft | Qt::AlignTop));
    // The stretch of 1 gives the licence the extra height when the box is enlarged; the other rows
    // have 0.
    layout->addWidget(licence_group, 1);

    auto* ok = with_id(new QPushButton("&OK", &box), AboutControl::ok);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignHCenter);

    int em = box.fontMetrics().averageCharWidth();
    // At least 70 average characters wide: with a 7-pixel average and a hint of 400 pixels, the
    // width is 490.
    box.resize(std::max(box.sizeHint().width(), 70 * em), box.sizeHint().height());
    box.exec();
}

HelpWindow* make_help_window(QWidget* parent, const MessageFn& message, int help_page,
                             int language) {
    auto* w = new HelpWindow;
    // Qt::Window keeps this a separate window; with a parent alone it would be drawn inside that
    // parent.
    w->setParent(parent, Qt::Window);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setObjectName("KELVANEHELP");
    w->setWindowTitle(message(Message::help_caption));

    w->list = new QListWidget(w);
    w->list->setObjectName(control_name(HelpControl::list));
    w->list->setSelectionMode(QAbstractItemView::NoSelection);
    w->list->setFocusPolicy(Qt::NoFocus);
    w->list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A line wider than the window is shown whole, with a scroll bar, never cut with "...".
    w->list->setTextElideMode(Qt::ElideNone);
    w->list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    w->list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(14);
    if (help_page == 1) font = monospaced_font(13); // the keyboard table is in columns
    w->list->setFont(font);

    QString text = QString::fromUtf8(help_text_for(help_page, language));
    // UTF-32 has one element per code point, so splitting the text cannot part the two halves of a
    // surrogate pair.
    std::u32string wide = text.toStdU32String();
    for (const std::u32string& entry : help_entries(wide))
        w->list->addItem(QString::fromStdU32String(entry));

    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(w->list);
    // Measured on the font finally chosen, so the size suits either page: with an "x" of 8 pixels
    // and lines of 17, the window is 768 by 578.
    QFontMetrics fm(font);
    w->resize(fm.horizontalAdvance(QLatin1Char('x')) * 96, fm.lineSpacing() * 34);
    return w;
}
