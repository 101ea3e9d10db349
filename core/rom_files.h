// ROM dumps a user may put in the program folder in place of the built-in images:
// basic14.rom, basic8.rom, monitor.rom and charset.rom.
//
// A dump is taken only when it has exactly the size of the image it replaces. A missing file
// is not an error (the built-in image is used); a file of another size, or one that cannot be
// read, is refused with a message naming it, and the built-in image is used as well. Nothing
// here maps the bytes: the caller keeps them alive and hands them to `Machine::roms` or the
// character generator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int charset_rom_bytes = 1024;

enum class RomFileKind { basic14, basic8, monitor, charset };

enum class RomFileStatus {
    loaded,  // `bytes` holds the dump
    absent,  // no such file: use the built-in image
    refused, // wrong size or unreadable: `message` says why; use the built-in image
};

struct RomFile {
    RomFileStatus status = RomFileStatus::absent;
    std::vector<uint8_t> bytes;
    std::string message; // empty when loaded
};

const char* rom_file_name(RomFileKind kind); // "basic14.rom", ...
int rom_file_size(RomFileKind kind);         // the exact size a dump must have

// Reads `folder` + the kind's file name; an empty folder is the current directory, and a
// folder without its closing "/" gets one.
RomFile rom_file_load(const std::string& folder, RomFileKind kind);
