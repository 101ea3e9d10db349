// Kelvane's options: the `Settings` record, its defaults and the `kelvane.ini` file.
//
// kelvane.ini is binary despite its name: a 16-byte header (format mark 1, language,
// ram_option, flags, cpu_khz, basic_variant, zoom, the debugger's two addresses, all 16-bit
// fields big-endian) followed by the tape path and a zero byte.
#pragma once

#include <cstdint>
#include <string>

struct Settings {
    int language = 0;      // 0 French, 1 English
    int ram_option = 1;    // 0: 16 KB, any other: 32 KB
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
};
