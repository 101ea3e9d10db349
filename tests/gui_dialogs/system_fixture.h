// The desktop program's wiring on a temporary program folder: a System whose 14 KB firmware is
// a small stand-in that prints a banner and echoes every key (basic14.rom in the folder), or
// the built-in firmware; the main window linked to it as the program links it, and its 78 ms
// timer stopped so that each test drives the ticks itself.
#pragma once

#include "gui_fixture.h"

#include "shell/system.h"
#include "video/screen_reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class SystemTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes `s` as kelvane.ini, starts the window (hard reset included) and runs the
    // firmware until its banner is up: the stand-in's, or the built-in firmware's READY.
    void start(const Settings& s = Settings{}, bool stand_in = true);
    // `n` ticks of the main window, as its timer runs them (typed keys waiting go in first).
    void tick(int n = 1);
    ScreenText screen() const { return screen_read(sys->frame, sys->terminal); }
    // A file in the program folder.
    std::string write_file(const std::string& name, const std::string& bytes);

    template <class W = QWidget> static W* control(QWidget* window, const char* id) {
        return window->findChild<W*>(id);
    }

    QApplication& app = gui_app();
    QTemporaryDir dir;
    std::string folder;
    std::unique_ptr<System> sys = std::make_unique<System>();
    MainWindow window;
    BoxRecorder boxes;
};
