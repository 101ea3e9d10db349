// A machine on the bench for the core's tests: 32 KB of RAM, a 14 KB image holding only the
// vectors, and a device seam that records every call in order.
#pragma once

#include "core/cpu.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace rig {

constexpr uint16_t irq_entry = 0xCB88;
constexpr uint16_t swi_entry = 0xDA9A;
constexpr uint16_t reset_entry = 0xD52B;

// What the devices saw, in order: "present", "status", "blink", "terminal_reset", "key_map",
// "tape_mount", "pause 1", "warning 35", "put 41", "tape_read", "tape_write 42", ...
struct Recorder {
    std::vector<std::string> log;
    std::deque<uint8_t> tape_bytes; // what tape_read_byte hands out; 0 once empty
    bool paused = false;
    Machine* m = nullptr;

    int count(const std::string& entry) const {
        int n = 0;
        for (const auto& e : log) n += e == entry;
        return n;
    }
};

inline std::string hex2(unsigned v) {
    static const char digits[] = "0123456789abcdef";
    return {digits[(v >> 4) & 15], digits[v & 15]};
}

inline Recorder& rec(void* context) {
    return *static_cast<Recorder*>(context);
}

inline MachineDevices recording_devices(Recorder& r) {
    MachineDevices d;
    d.context = &r;
    d.terminal_put_char = [](void* c, uint8_t code) { rec(c).log.push_back("put " + hex2(code)); };
    d.tape_read_byte = [](void* c) -> uint8_t {
        Recorder& self = rec(c);
        self.log.push_back("tape_read");
        if (self.tape_bytes.empty()) return 0;
        uint8_t v = self.tape_bytes.front();
        self.tape_bytes.pop_front();
        return v;
    };
    d.tape_write_byte = [](void* c, uint8_t v) { rec(c).log.push_back("tape_write " + hex2(v)); };
    d.build_key_map = [](void* c) { rec(c).log.push_back("key_map"); };
    d.terminal_blink = [](void* c) { rec(c).log.push_back("blink"); };
    d.terminal_reset = [](void* c) { rec(c).log.push_back("terminal_reset"); };
    d.present_frame = [](void* c) { rec(c).log.push_back("present"); };
    d.refresh_status_bar = [](void* c) { rec(c).log.push_back("status"); };
    d.paused = [](void* c) { return rec(c).paused; };
    d.set_pause = [](void* c, int on) {
        rec(c).paused = on != 0;
        rec(c).log.push_back("pause " + std::to_string(on));
    };
    d.post_warning = [](void* c, Message message) {
        rec(c).log.push_back("warning " + std::to_string(message_number(message)));
    };
    d.tape_mount = [](void* c) { rec(c).log.push_back("tape_mount"); };
    return d;
}

struct Rig {
    std::unique_ptr<Machine> machine = std::make_unique<Machine>();
    Machine& m = *machine;
    std::vector<uint8_t> basic14 = std::vector<uint8_t>(basic14_rom_bytes, 0x01);
    std::vector<uint8_t> basic8 = std::vector<uint8_t>(basic8_rom_bytes, 0x01);
    std::vector<uint8_t> monitor = std::vector<uint8_t>(monitor_rom_bytes, 0x01);
    Recorder recorder;

    // 32 KB, 14 KB image; registers zero but CC = $C0 (interrupts enabled), S = $01FF; the
    // blink period as a reset leaves it.
    Rig() {
        set_rom_word(0xFFF8, irq_entry);
        set_rom_word(0xFFFA, swi_entry);
        set_rom_word(0xFFFC, 0xDE9F);
        set_rom_word(0xFFFE, reset_entry);
        monitor[0x7F8] = 0xF8, monitor[0x7F9] = 0x4E;
        monitor[0x7FE] = 0xFE, monitor[0x7FF] = 0xCC;
        m.roms = {basic8.data(), monitor.data(), basic14.data()};
        recorder.m = &m;
        select_configuration(m, 1, 1);
        clear_memory(m);
        m.regs.cc = 0xC0;
        m.regs.s = 0x01FF;
        m.blink_period = 300000;
    }
    void set_rom_word(uint16_t address, uint16_t value) {
        basic14[address - 0xC800] = static_cast<uint8_t>(value >> 8);
        basic14[address - 0xC800 + 1] = static_cast<uint8_t>(value);
    }
    void wire() { m.devices = recording_devices(recorder); }
    // Places code at `at` and points PC there.
    void load(uint16_t at, const std::vector<uint8_t>& code) {
        for (size_t i = 0; i < code.size(); ++i) m.ram[(at + i) & 0xFFFF] = code[i];
        m.regs.pc = at;
    }
    void fill(uint16_t from, size_t count, uint8_t value) {
        for (size_t i = 0; i < count; ++i) m.ram[from + i] = value;
    }
    uint16_t word_at(uint16_t address) const {
        return static_cast<uint16_t>(m.ram[address] << 8 | m.ram[(address + 1) & 0xFFFF]);
    }
};

} // namespace rig
