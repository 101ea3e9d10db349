// What the window tests share: one QApplication, a machine stand-in behind `ShellLink` that
// records what the window asks of it, and a way to answer the modal dialogs the window opens.
#pragma once

#include "settings/settings.h"
#include "shell/main_window.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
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

struct FakeMachine {
    Settings settings;
    std::vector<uint32_t> pixels = std::vector<uint32_t>(560 * 216, 0x00202020);
    bool paused = false;
    std::vector<std::pair<int, int>> keys; // press_key calls
    int hard_resets = 0;
    int program_resets = 0;
    int clears = 0;
    int ticks = 0;
    std::vector<std::string> bmp_writes;
    bool bmp_fails = false;
    TapeSaveResult tape_result;
    std::vector<std::string> events; // "settings", "tape" in the order of shutdown
};

// Fills `w.link` from `m`, with a key map of the few rows the tests use.
void link_fake(MainWindow& w, FakeMachine& m);

// Captures every box the window shows instead of showing it; `answer` is what OK/Cancel boxes
// return.
struct BoxRecorder {
    std::vector<MessageBoxText> boxes;
    bool answer = true;
};
void record_boxes(MainWindow& w, BoxRecorder& r);
