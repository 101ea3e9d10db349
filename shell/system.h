// The whole emulated system in one record: the machine, its terminal and picture, the tape,
// the key map, the keyboard simulation, the settings and the pause state, with the machine's
// devices wired to them. Both front ends (the Qt window and the headless kelvane-run) drive
// the machine only through this record and the operations below, so they behave alike.
//
// What the front end provides is `SystemHost`: showing the picture, refreshing the status bar
// and the tape views, queueing a warning, choosing a tape file, and hearing about pause
// changes. Every entry may be null (the headless runner leaves most of them so).
//
// Driving it: system_init once (it takes the ROM images and the settings already read), then
// system_hard_reset, then system_tick every 78 ms. Before writing the settings file at exit,
// system_store_tape_in_settings copies the mounted tape's path into the settings.
//
// The record is large (the machine holds 64 KB of RAM, the picture 480 KB): keep it on the
// heap (std::make_unique<System>()), and never copy or move it once system_init has wired the
// pointers to it.
#pragma once

#include "core/cpu.h"
#include "core/machine.h"
#include "debugger/debugger.h"
#include "peripherals/keyboard.h"
#include "peripherals/keyboard_simulation.h"
#include "peripherals/tape.h"
#include "settings/settings.h"
#include "video/frame_buffer.h"
#include "video/terminal.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ReplayRecorder; // shell/replay.h

struct SystemHost {
    void* context = nullptr;
    void (*present_frame)(void* context) = nullptr;
    void (*refresh_status_bar)(void* context) = nullptr;
    void (*post_warning)(void* context, int message) = nullptr;
    void (*pause_changed)(void* context, bool paused) = nullptr; // the check mark of Pause
    // Tape views (the tape unit dialog): counter, file list, protection box.
    void (*refresh_tape_counter)(void* context) = nullptr;
    void (*refresh_tape_list)(void* context) = nullptr;
    void (*refresh_tape_protection)(void* context) = nullptr;
    // The file chooser for tapes, opened in `folder`; nullopt when cancelled.
    std::optional<std::string> (*choose_tape_path)(void* context,
                                                   const std::string& folder) = nullptr;
};

// The ROM images in use: the built-in firmware, or a user's dumps found in the program folder.
struct SystemRoms {
    std::vector<uint8_t> basic8; // empty: no image for that range
    std::vector<uint8_t> monitor;
    std::vector<uint8_t> basic14;
    std::vector<uint8_t> charset;      // empty: the built-in character generator
    std::vector<std::string> messages; // why a user's file was refused, one line each
};

struct System {
    Machine machine;
    TerminalState terminal;
    FrameBuffer frame;
    Tape tape;
    KeyMap key_map;
    KeyboardSimulation keyboard_simulation;
    DebuggerState debugger; // what the debugger shows while it is open
    Settings settings;
    SystemRoms roms;
    std::string program_folder; // ends with "/"
    bool paused = false;
    bool debugger_open = false;         // the debugger owns the pause while it is open
    ReplayRecorder* recorder = nullptr; // set while the inputs are being recorded
    SystemHost host;
};

// Wires the machine's devices and the tape's views to `s`, maps `s.roms` and points the tape
// at the folder and name kept in the settings. Call once, after filling `settings`, `roms`,
// `program_folder` and `host`.
void system_init(System& s);

// The firmware built into the program (each span empty where there is none).
struct BuiltinImages {
    const uint8_t* basic8 = nullptr;
    const uint8_t* monitor = nullptr;
    const uint8_t* basic14 = nullptr;
    const uint8_t* charset = nullptr;
};
BuiltinImages builtin_images();

// A user's dumps from `folder` where files named basic14.rom, basic8.rom, monitor.rom or
// charset.rom stand there with exactly the right size, the built-in images elsewhere; a file
// of the wrong size is refused with a message and the built-in image is used instead.
SystemRoms system_find_roms(const std::string& folder, const BuiltinImages& builtin);

// Pause: nothing changes while the debugger is open.
void system_set_pause(System& s, int on);

// The reset button and power off and on (the latter keeps the pause state).
void system_program_reset(System& s);
void system_hard_reset(System& s);

// One 78 ms tick: the keyboard simulation's feeds while it types; otherwise, unless paused, a
// slice of 78 x cpu_khz cycles; while paused only a present.
void system_tick(System& s);

// Budget of one tick.
inline int system_tick_cycles(const Settings& settings) {
    return 78 * settings.cpu_khz;
}

// A key-down from the host: the Windows virtual-key code and the modifier state (1 Shift,
// 2 right Ctrl, 4 left Ctrl).
void system_press_key(System& s, int virtual_key, int modifier_state);

// A key-up from the host: no effect on the machine, only recorded in a replay.
void system_release_key(System& s, int virtual_key);

// The keyboard simulation's share of a tick (keyboard_simulation_tick, each feed recorded
// when a replay is being recorded); true when the tick should also run its slice.
bool system_keyboard_tick(System& s);

// Copies the mounted tape's folder and name into the settings (before settings_write).
void system_store_tape_in_settings(System& s);
