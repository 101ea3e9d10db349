/*
 * Shows a BASIC listing in a read-only window and saves it to a file the user picks. The listing
 * exists in two forms: the window keeps the text as it was handed over and fills the view with a
 * converted copy, so a save never reads back from the view. The button passes the window's text,
 * language and hooks to the shared save function. That function asks a hook or the file chooser
 * for a path, writes the file atomically, and tells a failure in a box.
 */
#include "peripherals/listing_window.h"

#include "display/monospaced_font.h"
#include "settings/atomic_file.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>

namespace {

// Language 0 picks the French string; every other value picks the English one.
QString tr2(int language, const char* french, const char* english) {
    return QString::fromUtf8(language == 0 ? french : english);
}

} // namespace

QString listing_display_text(const std::string& text) {
    QString shown = QString::fromUtf8(text.data(), qsizetype(text.size()));
    // The replacement touches this copy alone. Saving the converted text would put U+2191 in the
    // file where "^" belongs.
    shown.replace(QChar('^'), QChar(0x2191));
    return shown;
}

ListingWindow::ListingWindow(QWidget* parent, const std::string& title, std::string listing,
                             int lang, ListingWindowHooks h)
    : QWidget(parent, Qt::Window), text(std::move(listing)), language(lang), hooks(std::move(h)) {
    setObjectName("listing_window");
    // Qt deletes the window once it is closed, so it must be created with new, and a pointer kept
    // elsewhere dangles after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(" KELVANE - " + QString::fromStdString(title));
    view = new QPlainTextEdit(this);
    view->setObjectName("listing");
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setFont(monospaced_font());
    view->setPlainText(listing_display_text(text));
    auto* save = new QPushButton(tr2(language, "Enregistrer en texte", "Save as text"), this);
    save->setObjectName("save_as_text");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(save);
    layout->addLayout(bottom);
    // The title "GAME" suggests "GAME.bas"; an empty title would leave a bare ".bas", hence the
    // fixed name.
    std::string suggested = title.empty() ? "listing.bas" : title + ".bas";
    // The text, language and hooks are read through this at the click, so the save uses their
    // values at that moment. The suggested name is a local of the constructor and must be captured
    // by copy.
    connect(save, &QPushButton::clicked, this,
            [this, suggested] { save_listing_as_text(this, text, suggested, language, hooks); });
    QFontMetrics fm(view->font());
    resize(fm.horizontalAdvance(QString(66, 'M')) + 40, fm.lineSpacing() * 20 + 60);
}

std::optional<std::string> choose_listing_path(QWidget* parent, const std::string& suggested,
                                               int language) {
    QFileDialog chooser(parent, tr2(language, "Enregistrer le listing", "Save the listing"));
    chooser.setObjectName("save_listing");
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.setNameFilters({tr2(language, "Listings (*.bas *.txt)", "Listings (*.bas *.txt)"),
                            tr2(language, "Tous les fichiers (*)", "All Files (*)")});
    chooser.setDefaultSuffix("bas");
    chooser.selectFile(QString::fromStdString(suggested));
    // Accepting with nothing selected counts as a cancel, which keeps first() below from running
    // on an empty list.
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return std::nullopt;
    return chooser.selectedFiles().first().toStdString();
}

bool save_listing_as_text(QWidget* parent, const std::string& text, const std::string& suggested,
                          int language, const ListingWindowHooks& hooks) {
    std::optional<std::string> path = hooks.choose_path
                                          ? hooks.choose_path(suggested)
                                          : choose_listing_path(parent, suggested, language);
    // A cancel returns false without a box, so a caller can't tell it from a failed write by the
    // result alone.
    if (!path) return false;
    AtomicWriteResult written =
        write_file_atomically(*path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    if (written.ok) return true;
    MessageBoxText b;
    b.caption = message(language, Message::warning_caption);
    b.text = (language == 0 ? "Le listing n'a pas pu être enregistré dans le fichier\n"
                            : "The listing could not be saved to the file\n") +
             *path + "\n" + std::strerror(written.error_number);
    b.icon = BoxIcon::error;
    show_box_with(hooks.show_box, b);
    return false;
}
