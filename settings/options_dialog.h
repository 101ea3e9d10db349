// The options dialog KELVANEOPTIONS: language, clock, stop on invalid operation code, RAM,
// BASIC, zoom and tape write protection, and the options of kelvane-extra.ini (keyboard mode,
// quick screenshot format, full-screen stretch), edited in the controls and taken into `Settings`
// by Apply or OK. Modal; the machine keeps running while it is open.
//
// Controls carry their resource ids as object names ("610", "661", "1" for OK, ...). A RAM or
// BASIC change is confirmed first and then power-cycles the machine; nothing else restarts it.
// The zoom boxes are taken between 10 and 999 % (the settings file keeps up to 999), so that a
// typing slip cannot leave a window of the frame alone; the window then takes what fits the
// screen, and the boxes show the zoom in force after Apply.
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
    std::function<bool(Message m)> confirm;      // confirm_box: true for OK
    std::function<void()> hard_reset;            // after a confirmed RAM or BASIC change
    std::function<void()> tape_changed;          // Protection box of the tape unit, status bar
};

// The dialog's controls, by the numbers its resource gives them.
enum class OptionsControl : int {
    ok = 1,
    cancel = 2,
    defaults = 4,
    apply = 6,
    language_group = 610,
    french = 611,
    english = 612,
    protection_group = 635,
    write_protect = 636,
    cpu_group = 660,
    clock = 661,
    khz = 662,
    clock_halve = 663,   // <<
    clock_down = 664,    // <
    clock_default = 665, // 100%
    clock_up = 666,      // >
    clock_double = 667,  // >>
    stop_on_invalid = 668,
    ram_group = 670,
    ram16 = 671,
    ram32 = 672,
    ram48 = 673,
    basic_group = 680,
    basic8 = 681,
    basic14 = 682,
    zoom_group = 685,
    width_label = 686,
    zoom_width = 687,
    width_unit = 688,
    height_label = 689,
    zoom_height = 690,
    height_unit = 691,
    zoom_50 = 692,
    zoom_100 = 693,
    zoom_150 = 694,
    zoom_200 = 695,
};

// The clock buttons (<<, <, 100%, >, >>) applied to the box's value; other controls leave it.
unsigned clock_button_value(OptionsControl button, unsigned value);
// The clock as Apply takes it: 100..9999.
int clock_from_box(unsigned value);

// Shows the dialog and returns when it is closed.
void run_options_dialog(QWidget* parent, Settings& settings, const OptionsHooks& hooks);
