// One line of BASIC typed into the booted 14 KB BASIC and run, whatever it says: after Esc the
// BASIC must always come back to READY, waiting for a key. Lines that POKE memory or call
// machine code (USR) are left out: they may rightly take the machine anywhere.
#include "booted_system.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 120) return 0;
    std::string line;
    for (size_t k = 0; k < size; ++k) {
        char c = char(data[k]);
        if (c >= 0x20 && c < 0x7F) line += c;
    }
    std::string squeezed;
    for (char c : line)
        if (c != ' ') squeezed += char(std::toupper(static_cast<unsigned char>(c)));
    if (squeezed.find("POKE") != std::string::npos || squeezed.find("USR") != std::string::npos)
        return 0;
    System& s = fuzz_booted_system();
    fuzz_type(s, line + "\n", 2'000'000);
    run_slice(s.machine, 300'000, false);
    // Esc, as the keyboard gives it, until the prompt comes back.
    bool back = false;
    for (int attempt = 0; attempt < 3 && !back; ++attempt) {
        system_press_key(s, 0x1B, 0); // the Esc key
        run_slice(s.machine, 50'000, false);
        back = fuzz_run_to_key_wait(s, 2'000'000);
        // A program's INPUT also waits for a key: a line with Esc ends it as well.
        if (back) {
            fuzz_type(s, "\n", 200'000);
            back = fuzz_run_to_key_wait(s, 2'000'000) &&
                   screen_contains(screen_read(s.frame, s.terminal), "READY");
        }
    }
    if (!back) {
        std::fprintf(stderr, "the BASIC did not come back to READY after Esc:\n%s\n",
                     screen_dump(screen_read(s.frame, s.terminal)).c_str());
        std::abort();
    }
    return 0;
}
