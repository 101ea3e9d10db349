// The whole system with its built-in firmware, for the targets that type into a booted
// machine: one System for the process, hard reset for every input.
#pragma once

#include "peripherals/keyboard_simulation.h"
#include "shell/system.h"
#include "video/screen_reader.h"

#include <cstdlib>
#include <memory>
#include <string>

inline System& fuzz_system() {
    static std::unique_ptr<System> s = [] {
        auto sys = std::make_unique<System>();
        sys->program_folder = "/nonexistent-kelvane-fuzz/"; // no user's ROM dumps
        sys->roms = system_find_roms(sys->program_folder, builtin_images());
        system_init(*sys);
        return sys;
    }();
    return *s;
}

inline bool fuzz_waiting_for_key(const System& s) {
    std::optional<KeyLoop> loop = key_loop(s.machine);
    return loop && s.machine.regs.pc == loop->wait;
}

// Runs until the firmware waits for a key, for at most `cycles`; whether it came there.
inline bool fuzz_run_to_key_wait(System& s, long long cycles) {
    uint64_t stop = s.machine.cycle_count + uint64_t(cycles);
    while (s.machine.cycle_count < stop && !fuzz_waiting_for_key(s)) {
        uint64_t before = s.machine.cycle_count;
        run_slice(s.machine, 200, false);
        if (s.machine.cycle_count == before) return false; // stuck on an undefined opcode
    }
    return fuzz_waiting_for_key(s);
}

// A hard reset, then the firmware booted to its prompt.
inline System& fuzz_booted_system() {
    System& s = fuzz_system();
    system_hard_reset(s);
    if (!fuzz_run_to_key_wait(s, 5'000'000)) std::abort(); // the firmware must always boot
    return s;
}

// Types `text` through the keyboard simulation, the way the program does, within `cycles`.
inline void fuzz_type(System& s, const std::string& text, long long cycles) {
    if (!keyboard_simulation_load_text(s.keyboard_simulation, text)) return;
    s.keyboard_simulation.state = KeyboardSimulationState::running;
    uint64_t stop = s.machine.cycle_count + uint64_t(cycles);
    while (s.machine.cycle_count < stop &&
           s.keyboard_simulation.state != KeyboardSimulationState::idle) {
        uint64_t before = s.machine.cycle_count;
        keyboard_simulation_tick(s.keyboard_simulation, s.machine,
                                 int64_t(stop - s.machine.cycle_count));
        if (s.machine.cycle_count == before) run_slice(s.machine, 200, false);
        if (s.machine.cycle_count == before) break;
    }
    s.keyboard_simulation.state = KeyboardSimulationState::idle;
}
