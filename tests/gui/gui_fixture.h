// What the window tests share: one QApplication, a main window over a real System in a
// temporary program folder, and a way to answer the boxes and modal dialogs the window opens.
#pragma once

#include "settings/settings.h"
#include "shell/main_window.h"
#include "shell/system.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

QApplication& gui_app();

// Answers the next dialog of kind `W` (QFileDialog, QMessageBox, QDialog...) whose window
// title or object name is `name`, once it is shown: `act` must close it. A dialog already
// answered, still closing, or of another kind or name is never taken. When no such dialog
// opens within `dialog_deadline_ms`, the test fails with a message and every modal dialog is
// closed, so that no modal loop waits for ever. An answer still pending when the test ends
// fails the test too.
constexpr int dialog_deadline_ms = 5000;
void answer_dialog_of(const QMetaObject& kind, const QString& name,
                      std::function<void(QWidget*)> act, int deadline_ms = dialog_deadline_ms);
template <class W>
void answer_dialog(const QString& name, std::type_identity_t<std::function<void(W*)>> act,
                   int deadline_ms = dialog_deadline_ms) {
    answer_dialog_of(
        W::staticMetaObject, name, [act](QWidget* w) { act(static_cast<W*>(w)); }, deadline_ms);
}

// Closes every modal dialog still shown (rejecting it); returns how many there were.
int close_modal_dialogs();

// Processes events for a while without any timing assumption on the result.
void pump_events(int rounds = 20);

// Captures every box the window shows instead of showing it; `answer` is what OK/Cancel boxes
// return, `on_box` (when set) looks at the program's state while the box is up.
struct BoxRecorder {
    std::vector<MessageBoxText> boxes;
    bool answer = true;
    std::function<void(const MessageBoxText&)> on_box;
};
void record_boxes(MainWindow& w, BoxRecorder& r);

// The main window over a real System, the window being the System's host as in the program.
// Boxes are recorded from the start; the window closes at the end of each test (settings
// and tape written), which also deletes whatever dialog the test left open.
class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes `s` as kelvane.ini and starts the window (hard reset included); its 78 ms timer
    // is then stopped, so that nothing runs unless the test runs the ticks.
    void start_with(const Settings& s);
    // `n` ticks of the main window, as its timer runs them (typed keys waiting go in first).
    void tick(int n = 1);
    // A file in the program folder; its path.
    std::string write_file(const std::string& name, const std::string& bytes);

    // A hard reset clears the RAM: a mark left in it tells whether one happened since.
    void mark_memory() { sys->machine.ram[0x3F00] = 0xA5; }
    bool memory_cleared() const { return sys->machine.ram[0x3F00] == 0; }

    QApplication& app = gui_app(); // before any widget
    QTemporaryDir dir;
    std::string folder;
    std::unique_ptr<System> sys = std::make_unique<System>();
    MainWindow window{*sys};
    BoxRecorder boxes;
};
