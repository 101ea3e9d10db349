// Kelvane's options: the `Settings` record, its defaults, the program folder and the
// `kelvane.ini` file.
//
// kelvane.ini is binary despite its name: a 16-byte header followed by the tape path and a
// zero byte. 16-bit fields are big-endian (high byte first):
//
//   0  format mark, always 1            7-8    zoom_width_percent
//   1  language                         9-10   zoom_height_percent
//   2  ram_option (low 8 bits)          11-12  debug_break_address
//   3  flags: bit 0 tape_write_protect, 13-14  debug_dump_address
//      bit 3 stop_on_invalid_opcode,    15     0
//      bit 4 reserved_flag              16...  tape folder + tape name, then a zero byte
//   4-5 cpu_khz
//   6  basic_variant (low 8 bits)
//
// Reading takes each field only when it is in range and keeps the default otherwise; a file
// that is missing, shorter than the header or without the format mark is not ours and leaves
// every field alone. The tape path is read up to PATH_MAX bytes: a longer one is dropped
// rather than cut, since a cut path names another file. Writing goes to a temporary file
// beside kelvane.ini that is then renamed over it, so a failed write never destroys the
// settings already there; the failure is returned to the caller.
//
// What is left out: showing the About box for a first run (settings_init tells the caller),
// and mounting the tape the path names (the first hard reset does that).
//
// The options kelvane.ini has no room for are in `extra`, kept in kelvane-extra.ini beside it
// (settings/extra_settings.h): settings_init reads both files, and extra_settings_write writes
// the second one.
//
// Driving it: at start-up `settings_init(s, program_folder())`, show About when it returns
// false; at program end `settings_write(s, folder)` and `extra_settings_write(s.extra, folder)`.
#pragma once

#include "settings/extra_settings.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Settings {
    int language = 0;      // 0 French, 1 English
    int ram_option = 1;    // 0: 16 KB, 1: 32 KB, 2: 48 KB (no control offers it, the machine
                           // gets 32 KB for every value but 0)
    int basic_variant = 1; // 0: 8 KB BASIC + monitor, 1: 14 KB BASIC
    int cpu_khz = 1000;    // 100..9999
    int stop_on_invalid_opcode = 0;
    int zoom_width_percent = 100;  // of 560 pixels
    int zoom_height_percent = 100; // of 432 pixels
    int tape_write_protect = 1;
    int reserved_flag = 0;
    uint16_t debug_break_address = 0x0000;
    uint16_t debug_dump_address = 0xF000;
    std::string tape_folder; // ends with "/" when set
    std::string tape_name;   // empty: no tape

    ExtraSettings extra; // kelvane-extra.ini, not part of kelvane.ini's layout

    // Not stored: the fields whose value in kelvane.ini was out of range when it was read, and
    // which got their default instead (so that the bad value is never written back). The user
    // is told once, at start-up (settings_reset_message).
    std::vector<std::string> reset_fields;
};

// "Some values of kelvane.ini were out of range and were set back to their defaults: BASIC,
// RAM." in the settings' language; empty when nothing was reset.
std::string settings_reset_message(const Settings& s);

// What the two configuration fields say. The fields keep the file's values as they are (a
// file may hold others: a RAM option up to 48 gives 32 KB, a BASIC variant up to 14 maps no
// firmware), so code that reads them goes through these names.
enum class BasicVariant : int {
    basic8_with_monitor = 0,
    basic14 = 1,
};
enum class RamOption : int {
    kb16 = 0,
    kb32 = 1,
    kb48 = 2, // no control offers it
};
inline BasicVariant basic_variant_of(const Settings& s) {
    return static_cast<BasicVariant>(s.basic_variant);
}
inline RamOption ram_option_of(const Settings& s) {
    return static_cast<RamOption>(s.ram_option);
}
inline void set_basic_variant(Settings& s, BasicVariant v) {
    s.basic_variant = static_cast<int>(v);
}
inline void set_ram_option(Settings& s, RamOption r) {
    s.ram_option = static_cast<int>(r);
}

constexpr size_t settings_header_bytes = 16;
constexpr const char* settings_file_name = "kelvane.ini";

// The folder with a "/" appended unless it already ends with one ("" stays "").
std::string folder_with_slash(std::string folder);

// The process's current directory followed by "/"; "./" when it cannot be found (it was
// removed, or is not reachable any more).
std::string program_folder();

// folder + "kelvane.ini".
std::string settings_file_path(const std::string& folder);

// Splits a path at its last "/": the folder keeps the "/", the rest is the name. A path
// without "/" gives `fallback_folder` and an empty name.
void settings_split_tape_path(const std::string& path, const std::string& fallback_folder,
                              std::string& folder, std::string& name);

// A path split at its last "/": the folder keeps the "/"; a bare name is in "./".
struct PathParts {
    std::string folder;
    std::string name;
};
PathParts split_path(const std::string& path);

// The file's bytes for `s`: header, tape folder and name, zero byte.
std::vector<uint8_t> settings_encode(const Settings& s);

// Takes the fields of a file's bytes into `s`. Returns false, leaving `s` untouched, when the
// bytes are shorter than the header or byte 0 is not 1. A tape path without "/" (an empty one
// included) gives `program_folder` and no tape.
bool settings_decode(Settings& s, const uint8_t* bytes, size_t size,
                     const std::string& program_folder);

// Reads folder + "kelvane.ini" into `s`; false (and `s` untouched) when the file is missing,
// unreadable, short or not ours.
bool settings_read(Settings& s, const std::string& program_folder);

// Every default, an empty tape folder and name, then settings_read, then the second file
// (extra_settings_read). Returns whether kelvane.ini was valid: on false the caller greets the
// user with the About box.
bool settings_init(Settings& s, const std::string& program_folder);

struct SettingsWriteResult {
    bool ok = false;
    int error_number = 0; // errno of the failed step when !ok
};

// Writes `s` to folder + "kelvane.ini" through a temporary file renamed over it (over the
// file a symbolic link names, when kelvane.ini is one). The file keeps its permissions. On
// failure the previous file, if any, is left as it was.
SettingsWriteResult settings_write(const Settings& s, const std::string& program_folder);
