// The whole emulated system in one record: the machine, its terminal and picture, the tape,
// the key map, the keyboard simulation, the debugger's state, the settings and the pause
// state, with the machine's devices wired to them. Every front end (the Qt window, the
// headless kelvane-run, a web page) drives the machine only through this record and the
// operations below, so they behave alike; nothing here uses a toolkit.
//
// What the front end provides is its `Host` (core/host.h), the one interface pointing back:
// showing the picture, refreshing the status bar and the tape views, the Pause check mark,
// queueing a warning and choosing a tape file. Every entry may be null (the headless runner
// leaves most of them so). The tape reaches the same host.
//
// Driving it: fill `host`, then system_start (settings, ROM images, wiring) or, when the
// settings and ROM images are already filled in, system_init; then system_hard_reset, then
// system_tick every 78 ms. At exit, system_store_tape_in_settings before the settings file is
// written, then system_tape_write_back.
//
// The record is large (the machine holds 64 KB of RAM, the picture 480 KB): keep it on the
// heap (std::make_unique<System>()), and never copy or move it once system_init has wired the
// pointers to it.
#pragma once

#include "core/cpu.h"
#include "core/host.h"
#include "core/machine.h"
#include "debugger/debugger.h"
#include "peripherals/keyboard.h"
#include "peripherals/keyboard_simulation.h"
#include "peripherals/tape.h"
#include "settings/settings.h"
#include "shell/messages.h"
#include "video/frame_buffer.h"
#include "video/terminal.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

struct ReplayRecorder; // shell/replay.h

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
    Host host;
    // Counts of what the machine sent out, for telling a tick that changed nothing: codes to
    // the terminal, bytes read from or written to the tape.
    uint64_t codes_shown = 0;
    uint64_t tape_bytes = 0;
};

// Wires the machine's devices and the tape's host to `s`, maps `s.roms` and points the tape
// at the folder and name kept in the settings. Call once, after filling `settings`, `roms`,
// `program_folder` and `host`.
void system_init(System& s);

// Start-up from a program folder: `program_folder` = folder, the settings from its
// kelvane.ini (defaults when there is none), the ROM images found there (`roms.messages` says
// which files were refused), then system_init. Returns false when there was no settings file
// to read (a first run).
bool system_start(System& s, const std::string& folder);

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

// Pause: nothing changes while the debugger is open. The host hears of every request that is
// taken, so that its check mark follows.
void system_set_pause(System& s, int on);
// The debugger owns the pause while it is open (set before its own pause takes effect would
// be too early: the debugger dialog pauses first, then marks itself open).
void system_set_debugger_open(System& s, bool open);

// The reset button and power off and on (the latter keeps the pause state).
void system_program_reset(System& s);
void system_hard_reset(System& s);

// One 78 ms tick: the keyboard simulation's feeds while it types; otherwise, unless paused, a
// slice of 78 x cpu_khz cycles; while paused only a present. First the tape is written back
// when it has been left alone for a second (a file changed on disk is told to the host).
void system_tick(System& s);

// Budget of one tick.
inline int system_tick_cycles(const Settings& settings) {
    return 78 * settings.cpu_khz;
}

// A key-down from the host: the Windows virtual-key code and the modifier state (1 Shift,
// 2 right Ctrl, 4 left Ctrl).
void system_press_key(System& s, int virtual_key, int modifier_state);
// The machine code that key gives (0: none), without pressing it.
uint8_t system_key_code(const System& s, int virtual_key, int modifier_state);

// The picture blanked and shown at once (before a hard reset from the keyboard).
void system_clear_and_present(System& s);

// The four status bar texts for the tape as it is.
StatusBarTexts system_status_texts(const System& s);

// A key-up from the host: no effect on the machine, only recorded in a replay.
void system_release_key(System& s, int virtual_key);

// The keyboard simulation's share of a tick (keyboard_simulation_tick, with the same bound on
// the cycles its feeds run, each feed recorded when a replay is being recorded); true when the
// tick should also run its slice.
bool system_keyboard_tick(System& s, int64_t max_cycles = std::numeric_limits<int64_t>::max());

// Copies the mounted tape's folder and name into the settings (before settings_write).
void system_store_tape_in_settings(System& s);

// The mounted tape written back to its file when modified (at exit).
TapeReport system_tape_write_back(System& s);
// Gives up the tape's changes and loads its file again as it now is (when another program
// changed the file and the user keeps that version).
TapeReport system_tape_keep_the_file(System& s);
// The tape in memory written to another file, which it is then named by (after a failed
// write-back at exit, or instead of a file changed on disk).
TapeReport system_tape_save_as(System& s, const std::string& path);
