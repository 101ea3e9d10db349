// The options dialog KELVANEOPTIONS: language, clock, stop on invalid operation code, RAM,
// BASIC, zoom and tape write protection, and the options of kelvane-extra.ini (keyboard mode,
// quick screenshot format, full-screen stretch), edited in the controls and taken into `Settings`
// by Apply or OK. Modal; the machine keeps running while it is open.
//
// Controls carry their resource ids as object names ("610", "661", "1" for OK, ...). A RAM or
// BASIC change is confirmed first and then power-cycles the machine; nothing else restarts it.
// The zoom boxes are taken between 1 and 999 %, the range the settings file keeps, so that a
// typing slip cannot leave a window of the frame alone or one far larger than the screen.
#pragma once

#include "shell/ui_text.h"

#include <functional>

struct Settings;
class QWidget;

// What the dialog needs from the application.
struct OptionsHooks {
    MessageFn message;
    std::function<void()> zoom_from_window;      // on opening
    std::function<void()> size_window_from_zoom; // after the zoom is taken
    std::function<bool(int index)> confirm;      // confirm_box: true for OK
    std::function<void()> hard_reset;            // after a confirmed RAM or BASIC change
    std::function<void()> tape_changed;          // Protection box of the tape unit, status bar
};

// The clock buttons: 663 <<, 664 <, 665 100%, 666 >, 667 >> applied to the box's value.
unsigned clock_button_value(int button_id, unsigned value);
// The clock as Apply takes it: 100..9999.
int clock_from_box(unsigned value);

// Shows the dialog and returns when it is closed.
void run_options_dialog(QWidget* parent, Settings& settings, const OptionsHooks& hooks);
