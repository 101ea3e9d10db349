// A Marbeck III with the built-in 14 KB BASIC, a terminal, a screen reader and a tape, for the
// firmware's tests. Keys go in the way the keyboard simulation types them: wait until the
// processor stands at the key loop ($C9CD), store the code at $8006 with $80 at $8007 and move
// the processor to $C9C8. The frame interrupt and the blink are paced by the emulated cycles.
#pragma once

#include "core/cpu.h"
#include "core/machine.h"
#include "peripherals/tape.h"
#include "rom/firmware.h"
#include "settings/settings.h"
#include "video/frame_buffer.h"
#include "video/screen_reader.h"
#include "video/terminal.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct BasicRig {
    std::unique_ptr<Machine> machine = std::make_unique<Machine>();
    std::unique_ptr<FrameBuffer> frame = std::make_unique<FrameBuffer>();
    TerminalState terminal;
    Tape tape;
    Settings settings;
    uint64_t cycles = 0; // emulated cycles run by this rig
    uint64_t next_irq = 51200;
    bool stuck = false; // an undefined opcode was met
    Machine& m = *machine;
    FrameBuffer& fb = *frame;

    static constexpr uint16_t key_loop = 0xC9CD;
    static constexpr uint16_t key_read = 0xC9C8;

    explicit BasicRig(int ram_option = 0) {
        m.roms.basic14 = builtin_basic14;
        m.devices.context = this;
        m.devices.terminal_put_char = [](void* c, uint8_t code) {
            auto* r = static_cast<BasicRig*>(c);
            terminal_put_char(r->terminal, r->fb, r->m, code);
        };
        m.devices.terminal_blink = [](void* c) {
            auto* r = static_cast<BasicRig*>(c);
            terminal_blink(r->terminal, r->fb, r->m);
        };
        m.devices.terminal_reset = [](void* c) {
            auto* r = static_cast<BasicRig*>(c);
            terminal_reset(r->terminal, r->fb);
        };
        m.devices.tape_read_byte = [](void* c) {
            return tape_read_byte(static_cast<BasicRig*>(c)->tape);
        };
        m.devices.tape_write_byte = [](void* c, uint8_t v) {
            auto* r = static_cast<BasicRig*>(c);
            tape_write_byte(r->tape, r->settings, v);
        };
        m.devices.tape_check = [](void* c) { return tape_check(static_cast<BasicRig*>(c)->tape); };
        settings.tape_write_protect = 0;
        hard_reset(m, 1, ram_option);
    }
    BasicRig(const BasicRig&) = delete;
    BasicRig& operator=(const BasicRig&) = delete;

    // A blank tape in memory (no file behind it).
    void blank_tape() {
        tape.capacity = 1 << 16;
        tape.data = std::make_unique<uint8_t[]>(tape.capacity);
        tape.length = 0;
        tape.position = 0;
        tape.mounted = true;
    }

    void step() {
        StepResult r = cpu_step(m);
        if (r.illegal) {
            stuck = true;
            return;
        }
        cycles += static_cast<uint64_t>(r.cycles);
        if (cycles >= next_irq) {
            next_irq += 51200;
            raise_irq(m);
        }
    }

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
        m.io_page[6] = code;
        m.io_page[7] = 0x80;
        m.regs.pc = key_read;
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

    ScreenText screen() const { return screen_read(fb, terminal); }
    std::string line(int n) const { return screen_line(screen(), n); }
    bool shows(std::string_view text) const { return screen_contains(screen(), text); }
    std::string dump() const { return screen_dump(screen()); }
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
