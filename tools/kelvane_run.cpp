// kelvane-run: the emulated machine without a window, for scripts, tests and benchmarks.
//
// It boots the machine exactly as the desktop program does (same firmware, same devices, same
// keyboard simulation and tape), runs it for a budget of emulated cycles or until a condition
// holds, and reports the screen as text or as a BMP screenshot. See usage() for the options.
#include "display/screenshot.h"
#include "settings/settings.h"
#include "shell/system.h"
#include "video/screen_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

namespace {

const char usage_text[] =
    "Usage: kelvane-run [options]\n"
    "Runs the Marbeck III emulator without a window.\n"
    "\n"
    "Machine:\n"
    "  --basic 14|8        firmware configuration: 14 KB BASIC (default) or 8 KB BASIC with\n"
    "                      the monitor\n"
    "  --ram 16|32         RAM size in KB (default 32)\n"
    "  --khz N             processor clock in kHz, 100..9999 (default 1000); only the cycle\n"
    "                      count matters here, the run is as fast as the host allows\n"
    "  --rom-dir DIR       where ROM dumps (basic14.rom, basic8.rom, monitor.rom, charset.rom)\n"
    "                      are looked for (default: the current folder); a file of the wrong\n"
    "                      size is refused with a message and the built-in image is used\n"
    "\n"
    "Input and output:\n"
    "  --tape FILE         mount a .k7 tape image (a missing file gives a new blank tape),\n"
    "                      writable; it is written back at exit when modified\n"
    "  --protect           keep the mounted tape write-protected\n"
    "  --type FILE         type the file's text through the keyboard simulation once the\n"
    "                      machine waits for a key\n"
    "  --screen            print the 16 screen lines as text at the end\n"
    "  --bmp FILE          write a screenshot (560 x 432 BMP) at the end\n"
    "\n"
    "When to stop (the first that holds):\n"
    "  --cycles N          run at most N emulated cycles (default 10000000)\n"
    "  --until-idle        stop once the typed text is consumed and the machine waits for a\n"
    "                      key; exit status 1 when the cycle budget ends first\n"
    "  --until-text TEXT   stop as soon as TEXT appears on the screen; exit status 1 when the\n"
    "                      cycle budget ends first\n"
    "\n"
    "Exit status: 0 done, 1 --until-text or --until-idle not reached within the budget, 2 bad\n"
    "arguments or a file that cannot be read or written.\n";

struct Options {
    int basic_variant = 1;
    int ram_option = 1;
    int khz = 1000;
    std::string rom_dir = "./";
    std::string tape;
    bool protect = false;
    std::string type_file;
    bool screen = false;
    std::string bmp;
    long long cycles = 10000000;
    bool until_idle = false;
    std::optional<std::string> until_text;
};

int bad_arguments(const std::string& text) {
    std::cerr << "kelvane-run: " << text << "\nTry 'kelvane-run --help'.\n";
    return 2;
}

bool parse_number(const char* text, long long low, long long high, long long& out) {
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < low || v > high) return false;
    out = v;
    return true;
}

std::string with_slash(std::string folder) {
    if (folder.empty()) return "./";
    if (folder.back() != '/') folder += '/';
    return folder;
}

// A printable rendering of one screen line: ASCII as it is, anything else (blocks,
// semigraphics, unknown patterns) as '#'.
std::string printable(const std::string& line) {
    std::string out = line;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '#';
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

bool waiting_for_key(const System& s) {
    std::optional<KeyLoop> loop = key_loop(s.machine);
    return loop && s.machine.regs.pc == loop->wait;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](const char*& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        const char* v = nullptr;
        long long n = 0;
        if (arg == "--help" || arg == "-h") {
            std::cout << usage_text;
            return 0;
        } else if (arg == "--basic") {
            if (!value(v)) return bad_arguments("--basic needs 14 or 8");
            if (std::strcmp(v, "14") == 0)
                o.basic_variant = 1;
            else if (std::strcmp(v, "8") == 0)
                o.basic_variant = 0;
            else
                return bad_arguments("--basic takes 14 or 8, not " + std::string(v));
        } else if (arg == "--ram") {
            if (!value(v)) return bad_arguments("--ram needs 16 or 32");
            if (std::strcmp(v, "16") == 0)
                o.ram_option = 0;
            else if (std::strcmp(v, "32") == 0)
                o.ram_option = 1;
            else
                return bad_arguments("--ram takes 16 or 32, not " + std::string(v));
        } else if (arg == "--khz") {
            if (!value(v) || !parse_number(v, 100, 9999, n))
                return bad_arguments("--khz takes a clock from 100 to 9999");
            o.khz = static_cast<int>(n);
        } else if (arg == "--rom-dir") {
            if (!value(v)) return bad_arguments("--rom-dir needs a folder");
            o.rom_dir = with_slash(v);
        } else if (arg == "--tape") {
            if (!value(v) || !*v) return bad_arguments("--tape needs a file");
            o.tape = v;
        } else if (arg == "--protect") {
            o.protect = true;
        } else if (arg == "--type") {
            if (!value(v) || !*v) return bad_arguments("--type needs a file");
            o.type_file = v;
        } else if (arg == "--screen") {
            o.screen = true;
        } else if (arg == "--bmp") {
            if (!value(v) || !*v) return bad_arguments("--bmp needs a file");
            o.bmp = v;
        } else if (arg == "--cycles") {
            if (!value(v) || !parse_number(v, 1, 1000000000000LL, n))
                return bad_arguments("--cycles takes a positive number of cycles");
            o.cycles = n;
        } else if (arg == "--until-idle") {
            o.until_idle = true;
        } else if (arg == "--until-text") {
            if (!value(v)) return bad_arguments("--until-text needs a text");
            o.until_text = v;
        } else {
            return bad_arguments("unknown option " + arg);
        }
    }

    auto sys = std::make_unique<System>();
    System& s = *sys;
    s.program_folder = o.rom_dir;
    s.settings.basic_variant = o.basic_variant;
    s.settings.ram_option = o.ram_option;
    s.settings.cpu_khz = o.khz;
    s.settings.tape_write_protect = o.protect ? 1 : 0;
    if (!o.tape.empty()) {
        auto slash = o.tape.rfind('/');
        s.settings.tape_folder = slash == std::string::npos ? "./" : o.tape.substr(0, slash + 1);
        s.settings.tape_name = slash == std::string::npos ? o.tape : o.tape.substr(slash + 1);
    }
    s.roms = system_find_roms(o.rom_dir, builtin_images());
    for (const auto& line : s.roms.messages) std::cerr << "kelvane-run: " << line << "\n";
    // The only host service the runner offers: "choosing" the tape named on the command line,
    // which is how a tape that does not exist yet is created blank.
    s.host.context = &o.tape;
    s.host.choose_tape_path = [](void* context, const std::string&) {
        return std::optional<std::string>(*static_cast<std::string*>(context));
    };
    system_init(s);
    system_hard_reset(s);
    if (!o.tape.empty() && !s.tape.mounted) {
        std::error_code ec;
        if (std::filesystem::exists(o.tape, ec)) {
            std::cerr << "kelvane-run: cannot read the tape " << o.tape << "\n";
            return 2;
        }
        TapeReport r = tape_mount(s.tape, s.settings, TapeMount::choose);
        s.settings.tape_write_protect = o.protect ? 1 : 0; // unloading had set it
        if (!s.tape.mounted) {
            std::cerr << "kelvane-run: cannot create the tape " << o.tape << ": "
                      << std::strerror(r.error_number) << "\n";
            return 2;
        }
    }

    if (!o.type_file.empty()) {
        if (!keyboard_simulation_load_file(s.keyboard_simulation, o.type_file)) {
            std::ifstream probe(o.type_file, std::ios::binary);
            if (!probe) {
                std::cerr << "kelvane-run: cannot read " << o.type_file << ": "
                          << std::strerror(errno) << "\n";
                return 2;
            }
        }
        keyboard_simulation_start_file(s.keyboard_simulation, o.type_file);
    }

    // Run in slices of a tenth of a tick, so that the stop conditions are looked at often.
    const long long slice = std::max(1, system_tick_cycles(s.settings) / 10);
    long long spent = 0;
    bool text_seen = false;
    bool idle_reached = false;
    while (spent < o.cycles) {
        long long budget = std::min(slice, o.cycles - spent);
        if (s.keyboard_simulation.state != KeyboardSimulationState::idle) {
            // Typing: the feeds run the machine themselves until the text is consumed.
            keyboard_simulation_tick(s.keyboard_simulation, s.machine);
            if (s.keyboard_simulation.state != KeyboardSimulationState::idle)
                run_slice(s.machine, static_cast<int>(budget), false);
        } else if (o.until_idle) {
            // Step to the key loop: idle means standing there with the text consumed.
            long long stepped = 0;
            while (stepped < budget && !waiting_for_key(s)) {
                int before = s.machine.blink_accumulator;
                run_slice(s.machine, 1, false);
                int delta = s.machine.blink_accumulator - before;
                stepped += delta > 0 ? delta : 1;
            }
            budget = stepped;
        } else {
            run_slice(s.machine, static_cast<int>(budget), false);
        }
        spent += budget;
        if (o.until_idle && s.keyboard_simulation.state == KeyboardSimulationState::idle &&
            waiting_for_key(s)) {
            idle_reached = true;
            break;
        }
        if (o.until_text && screen_contains(screen_read(s.frame, s.terminal), *o.until_text)) {
            text_seen = true;
            break;
        }
    }

    int status = 0;
    if (o.screen) {
        ScreenText text = screen_read(s.frame, s.terminal);
        for (const auto& line : text.lines) std::cout << printable(line) << "\n";
    }
    if (!o.bmp.empty()) {
        BmpWriteResult r = write_bmp(s.frame, o.bmp);
        if (!r.ok) {
            std::cerr << "kelvane-run: cannot write " << o.bmp << ": " << std::strerror(r.error)
                      << "\n";
            status = 2;
        }
    }
    if (s.tape.mounted && s.tape.modified) {
        TapeReport r = tape_write_back(s.tape);
        if (r.result != TapeResult::done) {
            std::cerr << "kelvane-run: cannot write the tape back to " << r.path << ": "
                      << std::strerror(r.error_number) << "\n";
            status = 2;
        }
    }
    if (status == 0 && o.until_idle && !idle_reached) {
        std::cerr << "kelvane-run: the machine did not come to wait for a key within " << o.cycles
                  << " cycles\n";
        status = 1;
    }
    if (status == 0 && o.until_text && !text_seen) {
        std::cerr << "kelvane-run: \"" << *o.until_text << "\" did not appear within " << o.cycles
                  << " cycles\n";
        status = 1;
    }
    return status;
}
