// The firmware tests' bench: a whole System (machine, terminal, picture, tape, key map, the
// pause) wired the way the program wires it, with the images of one configuration, run one
// instruction at a time by the machine's own run loop, so that the frame interrupt, the
// cursor blink and the picture keep the program's timing.
//
// The rig is the System's host: warnings posted by the machine or the tape are kept in
// `warnings`. Every code the firmware sends to the terminal is kept in `output`, so that tests
// can read text that has already scrolled away. Keys are handed over the way the keyboard
// simulation types them: the rig waits until the processor stands at the firmware's key wait,
// stores the code at $8006 with $80 at $8007 and moves the processor to the key read (`key`).
#pragma once

#include "settings/settings.h"
#include "shell/system.h"
#include "video/screen_reader.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct SystemRig {
    // The System, with the way back to its rig from the device and host callbacks.
    struct RigSystem : System {
        SystemRig* rig = nullptr;
    };

    std::unique_ptr<RigSystem> owner = std::make_unique<RigSystem>();
    System& sys = *owner;
    Machine& m = sys.machine;
    FrameBuffer& fb = sys.frame;
    TerminalState& terminal = sys.terminal;
    Tape& tape = sys.tape;
    Settings& settings = sys.settings;
    std::string output;            // every code sent to the terminal
    std::vector<Message> warnings; // posted to the host
    bool stuck = false;            // an undefined opcode was met

    // The configuration `variant` with `ram`, on these images (an empty one maps nothing),
    // booted by a hard reset, with a writable tape drive.
    SystemRig(BasicVariant variant, RamOption ram, SystemRoms roms) {
        owner->rig = this;
        set_basic_variant(settings, variant);
        set_ram_option(settings, ram);
        settings.tape_write_protect = 0;
        sys.program_folder = std::filesystem::temp_directory_path().string() + "/";
        sys.roms = std::move(roms);
        sys.host.context = this;
        sys.host.post_warning = [](void* c, Message message) {
            static_cast<SystemRig*>(c)->warnings.push_back(message);
        };
        system_init(sys);
        // The terminal's device as the System wires it, with the log in front.
        system_put_char = m.devices.terminal_put_char;
        m.devices.terminal_put_char = [](void* c, uint8_t code) {
            SystemRig& r = *static_cast<RigSystem*>(static_cast<System*>(c))->rig;
            r.output.push_back(static_cast<char>(code));
            r.system_put_char(c, code);
        };
        system_hard_reset(sys);
    }
    SystemRig(const SystemRig&) = delete;
    SystemRig& operator=(const SystemRig&) = delete;

    // One instruction through the run loop (with the frame event when it falls due). Its
    // cycles, or 0 on an undefined opcode.
    int step() {
        if (stuck) return 0;
        uint64_t before = m.cycle_count;
        m.last_illegal_opcode.reset();
        run_slice(m, 1, false);
        if (m.last_illegal_opcode) {
            stuck = true;
            return 0;
        }
        return static_cast<int>(m.cycle_count - before);
    }

    // Runs until the processor stands at `pc`; false when it does not come there within
    // `budget` cycles or meets an undefined opcode.
    bool run_to(uint16_t pc, uint64_t budget) {
        uint64_t spent = 0;
        while (m.regs.pc != pc) {
            int n = step();
            if (n == 0 || (spent += static_cast<uint64_t>(n)) > budget) return false;
        }
        return true;
    }

    // Runs about `n` cycles wherever the processor goes.
    void run_cycles(uint64_t n) {
        uint64_t spent = 0;
        while (spent < n) {
            int k = step();
            if (k == 0) return;
            spent += static_cast<uint64_t>(k);
        }
    }

    // Hands one key to a firmware standing at its key wait: the code in the keyboard port and
    // the processor moved to `key_read`.
    void hand_key(uint8_t code, uint16_t key_read) {
        m.io_page[6] = code;
        m.io_page[7] = 0x80;
        m.regs.pc = key_read;
    }

    ScreenText screen() const { return screen_read(fb, terminal); }
    std::string line(int n) const { return screen_line(screen(), n); }
    bool shows(std::string_view text) const { return screen_contains(screen(), text); }
    std::string dump() const { return screen_dump(screen()); }

  private:
    void (*system_put_char)(void* context, uint8_t code) = nullptr;
};
