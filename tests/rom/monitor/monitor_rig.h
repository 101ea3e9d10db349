// The 8 KB configuration on the firmware tests' System bench (tests/support/system_rig.h):
// the built-in monitor, an optional 8 KB BASIC image, the glass-teletype terminal and a
// cassette. Keys are typed the way the keyboard simulation types them: when the processor
// stands at the monitor's key wait, the code goes to $8006 with $80 at $8007 and the processor
// moves to the key read. Besides the screen, everything the monitor sends to the terminal is
// kept in `output`.
#pragma once

#include "rom/monitor/monitor_rom.h"
#include "tests/support/system_rig.h"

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

struct MonitorRig : SystemRig {
    static SystemRoms images(std::vector<uint8_t> basic8) {
        SystemRoms roms;
        roms.monitor.assign(builtin_monitor, builtin_monitor + monitor_rom_bytes);
        if (!basic8.empty()) basic8.resize(basic8_rom_bytes, 0xFF);
        roms.basic8 = std::move(basic8);
        return roms;
    }

    explicit MonitorRig(int ram_option = 0, std::vector<uint8_t> basic8_image = {})
        : SystemRig(BasicVariant::basic8_with_monitor, static_cast<RamOption>(ram_option),
                    images(std::move(basic8_image))) {}

    // Runs until the monitor waits for a key. False when it does not come there within the
    // budget or meets an undefined opcode.
    bool run_to_key_wait(int64_t budget = 20'000'000) {
        return run_to(monitor_key_wait_address, static_cast<uint64_t>(budget));
    }

    // Hands one key to the waiting monitor.
    void key(uint8_t code) {
        ASSERT_TRUE(run_to_key_wait()) << screen_dump(screen());
        hand_key(code, monitor_key_read_address);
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
