// A machine wired to a terminal the way the firmware reaches it: mem_write to $8004/$8005 and
// the cursor word at $00FC, with the blink and reset calls the run loop would make.
#pragma once

#include "core/machine.h"
#include "video/frame_buffer.h"
#include "video/screen_reader.h"
#include "video/terminal.h"

#include <memory>
#include <string_view>

struct TerminalRig {
    std::unique_ptr<Machine> machine = std::make_unique<Machine>();
    std::unique_ptr<FrameBuffer> frame = std::make_unique<FrameBuffer>();
    TerminalState terminal;
    int presents = 0;

    Machine& m = *machine;
    FrameBuffer& fb = *frame;

    explicit TerminalRig(int basic_variant = 1) {
        m.devices.context = this;
        m.devices.terminal_put_char = [](void* c, uint8_t code) {
            auto* rig = static_cast<TerminalRig*>(c);
            terminal_put_char(rig->terminal, rig->fb, rig->m, code);
        };
        m.devices.terminal_blink = [](void* c) {
            auto* rig = static_cast<TerminalRig*>(c);
            terminal_blink(rig->terminal, rig->fb, rig->m);
        };
        m.devices.terminal_reset = [](void* c) {
            auto* rig = static_cast<TerminalRig*>(c);
            terminal_reset(rig->terminal, rig->fb);
        };
        m.devices.present_frame = [](void* c) { ++static_cast<TerminalRig*>(c)->presents; };
        select_configuration(m, basic_variant, 1);
        clear_memory(m);
        m.devices.terminal_reset(m.devices.context);
    }
    TerminalRig(const TerminalRig&) = delete;
    TerminalRig& operator=(const TerminalRig&) = delete;

    int shadow() const { return m.ram[0xFC] << 8 | m.ram[0xFD]; }
    void set_shadow(int cell) {
        mem_write(m, 0x00FC, static_cast<uint8_t>(cell >> 8));
        mem_write(m, 0x00FD, static_cast<uint8_t>(cell));
    }
    // One character the way the ROMs send it.
    void send(uint8_t code) {
        mem_write(m, 0x8004, code);
        mem_write(m, 0x8005, 0x3C);
        mem_write(m, 0x8005, 0x34);
    }
    void blink() { m.devices.terminal_blink(m.devices.context); }

    // Text as the 14 KB firmware prints it: each code at the cursor word, which then moves on;
    // "\r" and "\n" move the word (a line feed from the last line is sent and scrolls).
    void print_following_shadow(std::string_view text) {
        for (char ch : text) {
            int cell = shadow();
            if (ch == '\r') {
                send(13);
                set_shadow(cell / 64 * 64);
            } else if (ch == '\n') {
                send(10);
                if (cell < 960) set_shadow(cell + 64);
            } else {
                send(static_cast<uint8_t>(ch));
                set_shadow(cell == 1023 ? 960 : cell + 1);
            }
        }
    }
    // Text sent as it is, for the 8 KB configuration's own cursor.
    void print(std::string_view text) {
        for (char ch : text) send(static_cast<uint8_t>(ch));
    }

    ScreenText screen() const { return screen_read(fb, terminal); }
    std::string line(int n) const { return screen_line(screen(), n); }
    CellPattern cell(int n) const { return *read_cell(fb, n); }
};

inline CellPattern glyph(int g) {
    return glyph_pattern(nullptr, g);
}
