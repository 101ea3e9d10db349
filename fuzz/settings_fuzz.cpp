// kelvane.ini as any bytes: decoding never fails badly, every field it takes is in range, and
// what it takes survives a write and a read.
#include "settings/settings.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Settings s;
    // A refused input ends the run, since the checks below apply only to settings that were
    // accepted.
    if (!settings_decode(s, data, size, "/program/")) return 0;
    bool in_range = (s.language == 0 || s.language == 1) && s.ram_option >= 0 &&
                    s.ram_option <= 2 && (s.basic_variant == 0 || s.basic_variant == 1) &&
                    s.cpu_khz >= 100 && s.cpu_khz <= 9999 && s.zoom_width_percent >= 1 &&
                    s.zoom_width_percent <= 999 && s.zoom_height_percent >= 1 &&
                    s.zoom_height_percent <= 999;
    if (!in_range) std::abort();
    std::vector<uint8_t> bytes = settings_encode(s);
    Settings back;
    // Whatever settings_encode writes must be accepted again. Decoding into a fresh Settings means
    // a field lost on the way comes back with its default and differs from the value in s, unless
    // s held that default too.
    if (!settings_decode(back, bytes.data(), bytes.size(), "/program/")) std::abort();
    // The first decode may have reset fields, but the second must leave reset_fields empty,
    // because every value written has already been through decoding.
    if (back.language != s.language || back.ram_option != s.ram_option ||
        back.basic_variant != s.basic_variant || back.cpu_khz != s.cpu_khz ||
        back.zoom_width_percent != s.zoom_width_percent ||
        back.zoom_height_percent != s.zoom_height_percent ||
        back.debug_break_address != s.debug_break_address ||
        back.debug_dump_address != s.debug_dump_address || back.tape_folder != s.tape_folder ||
        back.tape_name != s.tape_name || !back.reset_fields.empty())
        std::abort();
    return 0;
}
