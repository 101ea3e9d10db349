// Any text typed into the booted 14 KB BASIC through the keyboard simulation: the emulator
// must never fail (the sanitizers watch), whatever the firmware makes of it.
#include "booted_system.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 400) return 0;
    System& s = fuzz_booted_system();
    fuzz_type(s, std::string(reinterpret_cast<const char*>(data), size), 3'000'000);
    run_slice(s.machine, 100'000, false);
    (void)screen_read(s.frame, s.terminal);
    return 0;
}
