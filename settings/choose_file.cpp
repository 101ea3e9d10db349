/*
 * Turns a purpose number into a configured QFileDialog and hands back the one path the user
 * settles on. The switch fixes the filters, the default suffix and whether a new name needs a
 * question. The dialog then runs in a loop, which ends when a name is accepted or the user
 * cancels.
 */
#include "settings/choose_file.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

int choose_file(int purpose, const FileChoiceStart& start, std::string& path, QWidget* parent) {
    QStringList filters;
    QString suffix;
    bool ask_create = true;
    switch (purpose) {
    case file_purpose_tape:
        filters << "K7 Files (*.k7)";
        suffix = "k7";
        break;
    case file_purpose_screenshot:
        // PNG or BMP: the name's extension decides which is written.
        filters << "PNG Files (*.png)"
                << "Bitmap Files (*.bmp)";
        // A proposed "shot.PNG" gives png; another extension, or none, gives bmp.
        suffix = QFileInfo(QString::fromStdString(start.name)).suffix().toLower() == "png" ? "png"
                                                                                           : "bmp";
        // A new name is the normal case for a picture, so the creation question is skipped.
        ask_create = false;
        break;
    case file_purpose_text:
        filters << "Listings (*.txt)";
        suffix = "txt";
        break;
    case file_purpose_binary:
        filters << "Binary files (*.bin)";
        suffix = "bin";
        break;
    default: return -1;
    }
    if (purpose != file_purpose_screenshot) filters << "All Files (*)";

    QFileDialog dialog(parent);
    dialog.setObjectName("choose_file");
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(suffix);
    dialog.setAcceptMode(purpose == file_purpose_screenshot ? QFileDialog::AcceptSave
                                                            : QFileDialog::AcceptOpen);
    // AnyFile lets a name that does not exist through even in the open dialog; without it the
    // creation question below could not be reached.
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!start.folder.empty()) dialog.setDirectory(QString::fromStdString(start.folder));
    if (!start.name.empty()) dialog.selectFile(QString::fromStdString(start.name));
    if (purpose == file_purpose_screenshot) {
        // Relies on the order in the switch: PNG first, bitmap second.
        dialog.selectNameFilter(suffix == "png" ? filters[0] : filters[1]);
        // Keeps the suffix in step when the user changes the filter while the dialog is open.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog](const QString& filter) {
                             dialog.setDefaultSuffix(filter.contains("*.png") ? "png" : "bmp");
                         });
    }
    QString chosen;
    // The same dialog object is shown again after No, so its setup need not be repeated.
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return -1;
        chosen = dialog.selectedFiles().first();
        if (!ask_create || QFileInfo::exists(chosen)) break;
        // A new name: ask before taking it; No goes back to the chooser.
        bool french = start.language == 0;
        QString question =
            chosen + (french ? "\nCe fichier n'existe pas.\nVoulez-vous le créer ?"
                             : "\nThis file does not exist.\nDo you want to create it?");
        QMessageBox box(QMessageBox::Question, dialog.windowTitle(), question,
                        QMessageBox::Yes | QMessageBox::No, parent);
        box.setObjectName("create_question");
        if (box.exec() == QMessageBox::Yes) break;
    }
    path = chosen.toStdString();
    return 0;
}
