// The whole system's state as a value: everything that decides what the emulated machine
// does next, saved to bytes and restored from bytes. Two states are equal when their bytes
// are; a restored system fed the same inputs goes on exactly as the one it was saved from.
//
// A state file (".kvs", see core/state_format.h for the container) holds these sections, in
// this order, all of them required:
//   "CONF"  the configuration, 16 bytes: i32 basic_variant, i32 ram_option, i32 cpu_khz,
//           i32 tape_write_protect (restored into the settings)
//   "ROMS"  the identity of the ROM images (core/machine_state.h); never their bytes
//   "MACH"  processor, run-loop counters, RAM, I/O page (core/machine_state.h)
//   "TERM"  the terminal and what the screen shows (video/terminal_state.h)
//   "TAPE"  the mounted tape's identity and position (peripherals/peripheral_state.h)
//   "KSIM"  the keyboard simulation's typing in progress (peripherals/peripheral_state.h)
// Not part of a state: the pause, the debugger's views, the key map (fixed data), the
// picture's pixels (drawn again from "TERM"), the tape's bytes and the ROM images.
//
// Loading checks the whole file first: a state that is not one, damaged, truncated, of
// another format version, or that needs a ROM image this program does not have, is refused
// with a message saying which, and the system is left exactly as it was. A state whose tape is
// not the one mounted now is loaded with a warning: the tape keeps its own position, and the
// tape file is never written by loading a state.
#pragma once

#include "core/machine_state.h"
#include "shell/system.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

constexpr const char* state_file_extension = ".kvs";
constexpr size_t state_file_max_bytes = size_t{80} << 20; // the largest typing text and then some

std::vector<uint8_t> system_save_state(const System& s);

struct StateLoadResult {
    bool loaded = false;
    std::string error;   // why it was refused ("the file is truncated ...")
    std::string warning; // loaded, but something was not restored (the tape)
};

// Restores `bytes` into `s` after checking all of it; on refusal `s` is untouched. The host's
// present_frame and refresh_status_bar are called after a restore.
StateLoadResult system_load_state(System& s, std::span<const uint8_t> bytes);

// The checks of system_load_state without the restore.
StateLoadResult system_check_state(const System& s, std::span<const uint8_t> bytes);

// The ROM images `s` runs with, as a state records them.
RomIdentities system_rom_identities(const System& s);

// Where two states first differ ("" when they are equal): the section's tag and the byte's
// offset in its payload, for tests and the debugger.
std::string state_difference(std::span<const uint8_t> a, std::span<const uint8_t> b);

// A digest of the machine: processor, memory, terminal, configuration (the clock aside, it
// only sets the pace) and the tape's length, position and contents, but not the tape's path
// nor the keyboard simulation's text (a replay carries the typed characters in its events).
// Used by replays to check each recorded point.
uint64_t state_machine_digest(std::span<const uint8_t> state_bytes);

// Files. Writing goes through a temporary file renamed over the target; reading refuses
// anything larger than state_file_max_bytes. Both fill `error` ("cannot open ...: reason").
bool state_write_file(const std::string& path, std::span<const uint8_t> bytes, std::string& error);
std::optional<std::vector<uint8_t>> state_read_file(const std::string& path, std::string& error);
