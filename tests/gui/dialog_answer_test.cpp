// The tests' way of answering dialogs: each answer takes only the dialog it names, and a
// dialog that never comes fails the test instead of leaving a modal loop waiting.
#include "gui_fixture.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>

namespace {

// Two answers waiting at once, the later dialog's first: each goes to its own dialog, even
// when the first dialog is still closing while the second one's answer looks for a dialog.
TEST(DialogAnswer, EachAnswerTakesTheDialogItNames) {
    gui_app();
    QStringList order;
    answer_dialog<QMessageBox>("question", [&](QMessageBox* b) {
        order << "box";
        b->button(QMessageBox::Yes)->click();
    });
    answer_dialog<QFileDialog>("chooser", [&](QFileDialog* d) {
        order << "chooser";
        d->reject();
    });
    QFileDialog chooser;
    chooser.setObjectName("chooser");
    chooser.exec();
    QMessageBox box(QMessageBox::Question, "question", "?", QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box.exec(), QMessageBox::Yes);
    EXPECT_EQ(order, (QStringList{"chooser", "box"}));

    // The same dialog shown again is a new opening that a new answer can take.
    answer_dialog<QFileDialog>("chooser", [&](QFileDialog* d) {
        order << "again";
        d->reject();
    });
    chooser.exec();
    EXPECT_EQ(order.last(), "again");
}

TEST(DialogAnswer, ADialogThatNeverComesFailsAndTheOtherOneIsClosed) {
    gui_app();
    QMessageBox other(QMessageBox::Warning, "another box", "!", QMessageBox::Ok);
    EXPECT_NONFATAL_FAILURE(
        {
            answer_dialog<QMessageBox>(
                "the box expected", [](QMessageBox* b) { b->accept(); }, 300);
            other.exec(); // without the deadline nobody would ever close it
        },
        "no QMessageBox \"the box expected\" dialog opened within 300 ms");
    EXPECT_FALSE(other.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
