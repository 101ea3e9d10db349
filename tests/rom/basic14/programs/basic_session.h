// A whole Marbeck III as the user meets it: the firmware tests' System bench
// (tests/support/system_rig.h) with the built-in 14 KB BASIC, listings and answers typed
// through the keyboard simulation, keys pressed through the key map (Esc), a tape in a
// temporary file, and the screen read back as text.
//
// Nothing of the firmware's inside is used: only what a user types and what the screen shows.
// The run is paced by emulated cycles only.
#pragma once

#include "data/charset/builtin_charset.h"
#include "rom/firmware.h"
#include "tests/support/system_rig.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct BasicSession : SystemRig {
    System& s = sys;
    std::string tape_path; // the file a blank tape is created in

    static constexpr uint64_t default_budget = 200'000'000; // 200 emulated seconds at 1 MHz

    // ram_option: 0 = 16 KB, 1 = 32 KB.
    static SystemRoms images() {
        SystemRoms roms;
        roms.basic14.assign(builtin_basic14, builtin_basic14 + builtin_basic14_bytes);
        roms.charset.assign(builtin_charset, builtin_charset + charset_bytes);
        return roms;
    }

    explicit BasicSession(int ram_option = 1)
        : SystemRig(BasicVariant::basic14, static_cast<RamOption>(ram_option), images()) {
        // The file chooser "chooses" the tape the test names.
        s.host.choose_tape_path = [](void* context, const std::string&) {
            auto* session = static_cast<BasicSession*>(static_cast<SystemRig*>(context));
            return std::optional<std::string>(session->tape_path);
        };
    }
    BasicSession(const BasicSession&) = delete;
    BasicSession& operator=(const BasicSession&) = delete;

    // Mounts a tape image at `path` (created blank when missing); false when it fails.
    bool mount_tape(const std::string& path) {
        tape_path = path;
        std::filesystem::path p(path);
        s.settings.tape_folder = p.parent_path().string() + "/";
        s.settings.tape_name = p.filename().string();
        tape_mount(s.tape, s.settings, TapeMount::choose);
        s.settings.tape_write_protect = 0;
        return s.tape.mounted;
    }

    bool waiting_for_key() const { return s.machine.regs.pc == key_wait_loop_address; }

    // Runs until the firmware waits for a key; false when it did not within the budget.
    bool run_to_key(uint64_t budget = default_budget) {
        uint64_t end = s.machine.cycle_count + budget;
        while (!waiting_for_key()) {
            if (s.machine.cycle_count >= end) return false;
            run_slice(s.machine, 1, false);
        }
        return true;
    }

    // Runs a number of cycles whatever the firmware does.
    void run_for(uint64_t cycles) {
        uint64_t end = s.machine.cycle_count + cycles;
        while (s.machine.cycle_count < end) run_slice(s.machine, 10000, false);
    }

    // Types a text ("\n" is Return) and runs until it is consumed and the machine waits for a
    // key again; false when that does not happen within the budget.
    bool type(std::string_view text, uint64_t budget = default_budget) {
        return send(text, budget) && run_to_key(budget);
    }

    // Types a text without waiting for the next key wait (for a RUN that goes on).
    bool send(std::string_view text, uint64_t budget = default_budget) {
        if (!run_to_key(budget)) return false;
        keyboard_simulation_start_text(s.keyboard_simulation, text);
        uint64_t end = s.machine.cycle_count + budget;
        while (s.keyboard_simulation.state != KeyboardSimulationState::idle) {
            if (s.machine.cycle_count >= end) return false;
            keyboard_simulation_tick(s.keyboard_simulation, s.machine);
            if (s.keyboard_simulation.state != KeyboardSimulationState::idle)
                run_slice(s.machine, 10000, false);
        }
        return true;
    }

    // A key as the window delivers it (Windows virtual-key code, modifier state), then a few
    // thousand cycles for the firmware to see it.
    void press_key(int virtual_key, int modifier_state = 0) {
        system_press_key(s, virtual_key, modifier_state);
        run_for(20000);
    }
    void press_escape() { press_key(0x1B); }

    // The screen lines without trailing spaces, blank lines at the bottom dropped.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        ScreenText t = screen();
        for (int i = 0; i < screen_lines; ++i) out.push_back(screen_line(t, i));
        while (!out.empty() && out.back().empty()) out.pop_back();
        return out;
    }

    // The lines after the last line reading `marker` (typically "RUN"), up to the next
    // "READY" (excluded) or the end of the screen.
    std::vector<std::string> lines_after(std::string_view marker) const {
        std::vector<std::string> all = lines();
        size_t first = all.size();
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i] == marker) first = i + 1;
        std::vector<std::string> out;
        for (size_t i = first; i < all.size() && all[i] != "READY"; ++i) out.push_back(all[i]);
        return out;
    }
};
