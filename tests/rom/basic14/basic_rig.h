// A Marbeck III with the built-in 14 KB BASIC on the firmware tests' System bench
// (tests/support/system_rig.h). Keys go in the way the keyboard simulation types them: wait
// until the processor stands at the key loop ($C9CD), store the code at $8006 with $80 at $8007
// and move the processor to $C9C8.
#pragma once

#include "rom/firmware.h"
#include "tests/support/system_rig.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct BasicRig : SystemRig {
    uint64_t cycles = 0; // emulated cycles run by this rig

    static constexpr uint16_t key_loop = 0xC9CD;
    static constexpr uint16_t key_read = 0xC9C8;

    static SystemRoms images() {
        SystemRoms roms;
        roms.basic14.assign(builtin_basic14, builtin_basic14 + builtin_basic14_bytes);
        return roms;
    }

    explicit BasicRig(int ram_option = 0)
        : SystemRig(BasicVariant::basic14, static_cast<RamOption>(ram_option), images()) {}

    // A blank tape in memory (no file behind it).
    void blank_tape() {
        tape.capacity = 1 << 16;
        tape.data = std::make_unique<uint8_t[]>(tape.capacity);
        tape.length = 0;
        tape.position = 0;
        tape.mounted = true;
    }

    void step() { cycles += static_cast<uint64_t>(SystemRig::step()); }

    // Runs until the firmware waits for a key; false when it did not within `budget` cycles.
    bool run_to_key(uint64_t budget = 50'000'000) {
        uint64_t end = cycles + budget;
        while (m.regs.pc != key_loop) {
            if (stuck || cycles >= end) return false;
            step();
        }
        return true;
    }
    // Runs `n` cycles whatever the firmware does.
    void run_for(uint64_t n) {
        uint64_t end = cycles + n;
        while (!stuck && cycles < end) step();
    }

    // One key, delivered when the firmware next waits for one.
    bool key(uint8_t code) {
        if (!run_to_key()) return false;
        hand_key(code, key_read);
        step();
        return true;
    }
    // Types a text: "\n" is Return, lower-case ASCII becomes the machine's lower case.
    // Returns whether every key was taken; then runs until the next key wait.
    bool type(std::string_view text) { return send(text) && run_to_key(); }
    // The same without waiting for the next key wait (for a RUN that does not end).
    bool send(std::string_view text) {
        for (char ch : text) {
            auto c = static_cast<uint8_t>(ch);
            if (c == '\n')
                c = 0x0D;
            else if (c >= 0x60 && c <= 0x7E)
                c = static_cast<uint8_t>(c + 0x60);
            if (!key(c)) return false;
        }
        return true;
    }
    // Enters lines (each followed by Return) and waits for the prompt's key wait.
    bool enter(std::string_view lines) {
        std::string t(lines);
        if (t.empty() || t.back() != '\n') t += '\n';
        return type(t);
    }

    int cursor() const { return m.ram[0xFC] << 8 | m.ram[0xFD]; }
    uint16_t word(uint16_t a) const { return static_cast<uint16_t>(m.ram[a] << 8 | m.ram[a + 1]); }

    // The non-blank lines from the top, for comparing whole outputs.
    std::string text() const {
        std::string out;
        ScreenText s = screen();
        for (int i = 0; i < screen_lines; ++i) {
            std::string l = screen_line(s, i);
            out += l;
            out += '\n';
        }
        while (out.size() >= 2 && out[out.size() - 1] == '\n' && out[out.size() - 2] == '\n')
            out.pop_back();
        return out;
    }
};
