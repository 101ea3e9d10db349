// The window tests' fixture with a firmware: a small stand-in that prints a banner and echoes
// every key (basic14.rom in the program folder), or the built-in firmware.
#pragma once

#include "gui_fixture.h"

#include "video/screen_reader.h"

#include <string>

class SystemTest : public WindowTest {
  protected:
    // Writes `s` as kelvane.ini, starts the window (hard reset included) and runs the
    // firmware until its banner is up: the stand-in's, or the built-in firmware's READY.
    void start(const Settings& s = Settings{}, bool stand_in = true);
    ScreenText screen() const { return screen_read(sys->frame, sys->terminal); }

    template <class W = QWidget> static W* control(QWidget* window, const char* id) {
        return window->findChild<W*>(id);
    }
};
