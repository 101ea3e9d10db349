// The file chooser's four purposes, driven through Qt's file dialog.
#include "gui_fixture.h"

#include "settings/choose_file.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>

namespace {

// What the file dialog showed before it was answered. The member order matters, because
// answer_chooser() fills it with a braced list.
struct ChooserSeen {
    QStringList filters;
    QString suffix;
    QString folder;
    QStringList proposed;
};

// Answers the next chooser with `name` (in the chooser's folder) and records how it was set up.
void answer_chooser(ChooserSeen& seen, const QString& name) {
    // The handler has to be set before choose_file() is called, since that call returns only after
    // the dialog is closed. seen is held by reference and must outlive the dialog.
    answer_dialog<QFileDialog>("choose_file", [&seen, name](QFileDialog* d) {
        seen = {d->nameFilters(), d->defaultSuffix(), d->directory().absolutePath(),
                d->selectedFiles()};
        if (name.isEmpty()) return static_cast<QDialog*>(d)->reject();
        d->selectFile(d->directory().absoluteFilePath(name));
        // QFileDialog makes accept() protected, so it is called through QDialog, where it is
        // public; being virtual, it still runs the file dialog's own version.
        static_cast<QDialog*>(d)->accept();
    });
}

class ChooseFileTest : public ::testing::Test {
  protected:
    QApplication& app = gui_app();
    QTemporaryDir dir;
    // Built from dir, so it must stay declared after it. The slash lets tests append a name
    // directly.
    std::string folder = dir.path().toStdString() + "/";
};

TEST_F(ChooseFileTest, PurposesSetUpTheChooser) {
    struct {
        int purpose;
        QStringList filters;
        const char* suffix;
    } cases[] = {
        {file_purpose_tape, {"K7 Files (*.k7)", "All Files (*)"}, "k7"},
        {file_purpose_screenshot, {"PNG Files (*.png)", "Bitmap Files (*.bmp)"}, "bmp"},
        {file_purpose_text, {"Listings (*.txt)", "All Files (*)"}, "txt"},
        {file_purpose_binary, {"Binary files (*.bin)", "All Files (*)"}, "bin"},
    };
    for (auto c : cases) {
        ChooserSeen seen;
        answer_chooser(seen, {});
        // Not a path the chooser would give, so a write to it on Cancel would show.
        std::string path = "unchanged";
        EXPECT_EQ(choose_file(c.purpose, {folder, "", 1}, path), -1);
        EXPECT_EQ(path, "unchanged") << "Cancel changes nothing";
        EXPECT_EQ(seen.filters, c.filters) << c.purpose;
        EXPECT_EQ(seen.suffix, c.suffix);
        EXPECT_EQ(seen.folder + "/", QString::fromStdString(folder));
    }
    std::string path;
    // No answer is prepared here: a purpose the function does not know has to come back with -1
    // and no dialog left open.
    EXPECT_EQ(choose_file(5, {folder, "", 0}, path), -1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(ChooseFileTest, ScreenshotProposesKelvaneBmp) {
    ChooserSeen seen;
    answer_chooser(seen, "shot");
    std::string path;
    ASSERT_EQ(choose_file(file_purpose_screenshot, {folder, "kelvane.bmp", 0}, path), 0);
    ASSERT_EQ(seen.proposed.size(), 1);
    EXPECT_TRUE(seen.proposed[0].endsWith("/kelvane.bmp"));
    EXPECT_EQ(path, folder + "shot.bmp") << "the default suffix is added";
}

TEST_F(ChooseFileTest, ANewTapeNameIsTakenAfterTheCreationQuestion) {
    ChooserSeen seen;
    answer_chooser(seen, "new.k7");
    // new.k7 does not exist in the fresh folder, which is what brings up the question.
    answer_dialog<QMessageBox>("create_question", [](QMessageBox* q) {
        EXPECT_TRUE(q->text().contains("new.k7"));
        q->button(QMessageBox::Yes)->click();
    });
    std::string path;
    ASSERT_EQ(choose_file(file_purpose_tape, {folder, "", 1}, path), 0);
    EXPECT_EQ(path, folder + "new.k7");

    // No goes back to the chooser, which the user then cancels.
    answer_chooser(seen, "other.k7");
    // The next chooser's answer is prepared before No is clicked, because that click leads
    // straight back to the chooser.
    answer_dialog<QMessageBox>("create_question", [&seen](QMessageBox* q) {
        answer_chooser(seen, {});
        q->button(QMessageBox::No)->click();
    });
    path = "unchanged";
    EXPECT_EQ(choose_file(file_purpose_tape, {folder, "", 1}, path), -1);
    EXPECT_EQ(path, "unchanged");
}

} // namespace
