// The main window's commands for machine states, replays, rewind and warp: the Qt view of
// shell/system_state.h, shell/replay.h and shell/time_control.h.
//
// File menu entries and their keys (function keys, which the machine's keyboard has not):
//   Save state...  F2     Load state...  F3     (".kvs" files, through the file chooser)
//   Quick save     Shift+F1 .. Shift+F9         Quick load  Ctrl+F1 .. Ctrl+F9
//                  (nine slots, files kelvane-slot1.kvs .. kelvane-slot9.kvs in the program
//                  folder; the menus show each slot's time and a small picture of its screen)
//   Rewind one second  F5   (the machine pauses at the state shown; Pause goes on from it)
//   Warp           F6     (checkable: as fast as the host allows)
//   Warp while typing     (checkable option, kept in kelvane-extra.ini, [speed]
//                          warp_while_typing=true|false)
//   Record input... / Stop recording  F7        Play back...  F8   (".kvr" files)
// The status bar's last part shows the speed as a percentage of real time ("250 %") when it
// is not 100 % (outside 98-102 %, the timer's own jitter), and "REC" while recording.
//
// The commands live in a `StateCommands` object that is a child of the window; the window
// calls the three functions below from its menu set-up, its tick and its status bar.
#pragma once

#include "shell/replay.h"
#include "shell/time_control.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>

class MainWindow;
class QMenu;
class QAction;

constexpr int quick_slots = 9;

class StateCommands : public QObject {
    Q_OBJECT
  public:
    explicit StateCommands(MainWindow& w);
    MainWindow& w;
    RewindHistory rewind;
    SpeedMeter speed;
    std::optional<ReplayRecorder> recorder;
    std::string recording_path;
    bool warp = false;

    QAction* save_action = nullptr;
    QAction* load_action = nullptr;
    QAction* rewind_action = nullptr;
    QAction* warp_action = nullptr;
    QAction* warp_typing_action = nullptr;
    QAction* record_action = nullptr;
    QAction* play_action = nullptr;
    QMenu* quick_save_menu = nullptr;
    QMenu* quick_load_menu = nullptr;

    // The file chooser (save: a file to write); tests replace it. Returns the path, or
    // nullopt when cancelled.
    std::function<std::optional<std::string>(bool save, bool replay)> choose_file;
};

// Adds the entries to `menu` (the File menu) and makes the window's StateCommands.
void state_commands_add_menus(MainWindow& w, QMenu* menu);

// The window's StateCommands (null before state_commands_add_menus).
StateCommands* state_commands(MainWindow& w);

// One tick of the machine: warp, the rewind history, the speed meter.
void state_commands_tick(MainWindow& w);

// At exit: a recording in progress is finished and written.
void state_commands_shutdown(MainWindow& w);

// The status bar's last part: speed and recording.
std::string state_commands_status(MainWindow& w);

// The commands themselves (menu entries and keys call these; tests too).
void state_save_to_file(StateCommands& c);
void state_load_from_file(StateCommands& c);
std::string quick_slot_path(const MainWindow& w, int slot); // slot 1..9
void state_quick_save(StateCommands& c, int slot);
void state_quick_load(StateCommands& c, int slot);
void state_rewind(StateCommands& c);
void state_set_warp(StateCommands& c, bool on);
void state_toggle_recording(StateCommands& c);
void state_play_back(StateCommands& c);
