// The 8 KB configuration on the bench: the built-in monitor, an optional 8 KB BASIC image, the
// glass-teletype terminal and a cassette, wired the way the emulator wires them. Keys are typed
// the way the keyboard simulation types them: when the processor stands at the monitor's key
// wait, the code goes to $8006 with $80 at $8007 and the processor moves to the key read.
//
// The machine is stepped instruction by instruction with the frame interrupt raised every
// 51,200 cycles. Besides the screen, everything the monitor sends to the terminal is kept in
// `output`, so that tests can read text that has already scrolled away.
#pragma once

#include "core/cpu.h"
#include "peripherals/tape.h"
#include "rom/monitor/monitor_rom.h"
#include "settings/settings.h"
#include "video/frame_buffer.h"
#include "video/screen_reader.h"
#include "video/terminal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

constexpr int frame_cycles = 51200;

struct MonitorRig {
    std::unique_ptr<Machine> machine = std::make_unique<Machine>();
    std::unique_ptr<FrameBuffer> frame = std::make_unique<FrameBuffer>();
    Machine& m = *machine;
    FrameBuffer& fb = *frame;
    TerminalState terminal;
    Tape tape;
    Settings settings;
    std::string output;            // every code sent to the terminal
    std::vector<Message> warnings; // posted by the tape
    Host host;                     // the tape's: its warnings
    std::vector<uint8_t> basic8;   // the 8 KB BASIC image, when one is given
    int64_t cycles_to_frame = frame_cycles;

    explicit MonitorRig(int ram_option = 0, std::vector<uint8_t> basic8_image = {})
        : basic8(std::move(basic8_image)) {
        m.roms.monitor = builtin_monitor;
        if (!basic8.empty()) {
            basic8.resize(basic8_rom_bytes, 0xFF);
            m.roms.basic8 = basic8.data();
        }
        settings.tape_write_protect = 0;
        host.context = this;
        host.post_warning = [](void* c, Message message) {
            static_cast<MonitorRig*>(c)->warnings.push_back(message);
        };
        tape.host = &host;
        m.devices.context = this;
        m.devices.terminal_put_char = [](void* c, uint8_t code) {
            auto* rig = static_cast<MonitorRig*>(c);
            rig->output.push_back(static_cast<char>(code));
            terminal_put_char(rig->terminal, rig->fb, rig->m, code);
        };
        m.devices.terminal_blink = [](void* c) {
            auto* rig = static_cast<MonitorRig*>(c);
            terminal_blink(rig->terminal, rig->fb, rig->m);
        };
        m.devices.terminal_reset = [](void* c) {
            auto* rig = static_cast<MonitorRig*>(c);
            terminal_reset(rig->terminal, rig->fb);
        };
        m.devices.tape_read_byte = [](void* c) {
            return tape_read_byte(static_cast<MonitorRig*>(c)->tape);
        };
        m.devices.tape_write_byte = [](void* c, uint8_t v) {
            auto* rig = static_cast<MonitorRig*>(c);
            tape_write_byte(rig->tape, rig->settings, v);
        };
        m.devices.tape_check = [](void* c) {
            return tape_check(static_cast<MonitorRig*>(c)->tape);
        };
        hard_reset(m, 0, ram_option);
    }
    MonitorRig(const MonitorRig&) = delete;
    MonitorRig& operator=(const MonitorRig&) = delete;

    // One instruction, with the frame interrupt when it falls due. Its cycles, or 0 on an
    // undefined opcode.
    int step() {
        StepResult r = cpu_step(m);
        if (r.illegal) return 0;
        cycles_to_frame -= r.cycles;
        if (cycles_to_frame <= 0) {
            cycles_to_frame += frame_cycles;
            raise_irq(m);
        }
        return r.cycles;
    }

    // Runs until the monitor waits for a key. False when it does not come there within the
    // budget or meets an undefined opcode.
    bool run_to_key_wait(int64_t budget = 20'000'000) {
        while (m.regs.pc != monitor_key_wait_address) {
            int n = step();
            if (n == 0 || (budget -= n) < 0) return false;
        }
        return true;
    }

    // Runs about n cycles, wherever the processor goes.
    void run_cycles(int64_t n) {
        while (n > 0) {
            int k = step();
            if (k == 0) return;
            n -= k;
        }
    }

    // Hands one key to the waiting monitor.
    void key(uint8_t code) {
        ASSERT_TRUE(run_to_key_wait()) << screen_dump(screen());
        m.io_page[6] = code;
        m.io_page[7] = 0x80;
        m.regs.pc = monitor_key_read_address;
    }

    // Types text: "\r" is Return, "\x1b" Esc, "\b" back-space; a-z go in as the machine's
    // lower-case codes.
    void type(std::string_view text) {
        for (char ch : text) {
            auto c = static_cast<uint8_t>(ch);
            key(c >= 'a' && c <= 'z' ? uint8_t(c + 0x60) : c);
        }
    }

    // Types a command line and Return, runs until the monitor wants a key again and gives the
    // output of the command (what came after the echoed line), CR LF as "\n".
    std::string command(std::string_view text) {
        type(text);
        EXPECT_TRUE(run_to_key_wait()) << screen_dump(screen());
        size_t from = output.size();
        key('\r');
        EXPECT_TRUE(run_to_key_wait()) << screen_dump(screen());
        std::string answer = printable(output.substr(from));
        if (answer.substr(0, 1) == "\n") answer.erase(0, 1); // the Return's echo
        return answer;
    }

    // The codes as text: CR LF as "\n", lower-case codes as a-z.
    static std::string printable(const std::string& codes) {
        std::string s;
        for (size_t i = 0; i < codes.size(); ++i) {
            auto c = static_cast<uint8_t>(codes[i]);
            if (c == '\r' && i + 1 < codes.size() && codes[i + 1] == '\n') {
                s += '\n';
                ++i;
            } else if (c >= 0xC1 && c <= 0xDA) {
                s += char(c - 0x60);
            } else {
                s += char(c);
            }
        }
        return s;
    }

    ScreenText screen() const { return screen_read(fb, terminal); }
    std::string line(int n) const { return screen_line(screen(), n); }

    void poke(uint16_t address, std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) m.ram[address++] = b;
    }

    // Mounts a tape file (created empty when missing).
    void mount(const std::filesystem::path& path) {
        if (!std::filesystem::exists(path)) std::ofstream(path, std::ios::binary).flush();
        tape.folder = path.parent_path().string() + "/";
        tape.name = path.filename().string();
        tape_mount(tape, settings, TapeMount::reload);
        ASSERT_TRUE(tape.mounted);
    }
};

// A folder of its own for each test's tape files, removed at the end.
struct TapeFolder {
    std::filesystem::path path;
    TapeFolder() {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        path = std::filesystem::temp_directory_path() /
               ("kelvane_monitor_" + std::string(info->name()) + "_" +
                std::to_string(reinterpret_cast<uintptr_t>(this)));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TapeFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path file(const std::string& name) const { return path / name; }
};

inline std::vector<uint8_t> file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
