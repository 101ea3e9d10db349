// What the window tests share: one QApplication, a machine stand-in behind `ShellLink` that
// records what the window asks of it, and a way to answer the modal dialogs the window opens.
#pragma once

#include "debugger/debugger.h"
#include "settings/settings.h"
#include "shell/main_window.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

QApplication& gui_app();

// Runs `act` on the next modal widget that opens (polling the event loop).
void on_next_modal(std::function<void(QWidget*)> act);

// Processes events for a while without any timing assumption on the result.
void pump_events(int rounds = 20);

struct FakeMachine {
    Settings settings;
    DebuggerState debugger;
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
