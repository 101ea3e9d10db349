// kelvane-run: the emulated machine without a window, for scripts, tests and benchmarks.
//
// It boots the machine exactly as the desktop program does (same firmware, same devices, same
// keyboard simulation and tape), runs it for a budget of emulated cycles or until a condition
// holds, and reports the screen as text or as a BMP screenshot. See usage() for the options.
#include "display/screenshot.h"
#include "settings/atomic_file.h"
#include "settings/settings.h"
#include "shell/replay.h"
#include "shell/system.h"
#include "shell/system_state.h"
#include "video/screen_reader.h"

#include <algorithm>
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
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Exit statuses besides 0 (done), 1 (the budget ended first) and 2 (arguments or files).
constexpr int status_undefined_opcode = 3;

// Why `path` cannot be read as a file to type, or nothing when it can: it must be a regular
// file of at most keyboard_text_max_bytes, and looking never waits (a FIFO would block).
std::optional<std::string> unreadable_text_file(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::string(std::strerror(errno));
    struct stat st {};
    std::optional<std::string> why;
    if (::fstat(fd, &st) != 0)
        why = std::strerror(errno);
    else if (S_ISDIR(st.st_mode))
        why = "it is a folder";
    else if (!S_ISREG(st.st_mode))
        why = "it is not a regular file";
    else if (size_t(st.st_size) > keyboard_text_max_bytes)
        why = "it is larger than " + std::to_string(keyboard_text_max_bytes) + " bytes";
    ::close(fd);
    return why;
}

// The file a screenshot goes to: through a symbolic link, the file it names; refused (with
// the reason) when something that is not a regular file stands there.
std::optional<std::string> screenshot_target(const std::string& path, std::string& why) {
    std::string target = link_target(path);
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) {
        if (errno == ENOENT) return target; // a new file
        why = std::strerror(errno);
        return std::nullopt;
    }
    if (S_ISREG(st.st_mode)) return target;
    why = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
    return std::nullopt;
}

std::string tape_error_text(int error_number) {
    if (error_number == EINVAL) return "it is not a regular file";
    if (error_number == EISDIR) return "it is a folder";
    return std::strerror(error_number);
}

// What the command line asks for. An option fills its fields here; set_up, run and report read
// them.
struct Options {
    BasicVariant basic_variant = BasicVariant::basic14;
    RamOption ram_option = RamOption::kb32;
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
    std::string load_state;
    std::string save_state;
    std::string record;
    std::string play;
};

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

// One command-line option. `take` stores the option into the Options and returns "" when the
// value is good, the complaint otherwise; an option with a `value` name gets the word after it
// (nullptr when the command line ends there), a flag gets nullptr. The help lists the options
// in this order, grouped by `section` (sections in the order they first appear).
struct CommandOption {
    const char* section;
    const char* name;
    const char* value; // nullptr: a flag
    const char* help;  // lines after the first are indented under it
    std::string (*take)(Options& o, const char* value);
};

const CommandOption option_table[] = {
    {"Machine", "--basic", "14|8",
     "firmware configuration: 14 KB BASIC (default) or 8 KB BASIC with\nthe monitor",
     [](Options& o, const char* v) -> std::string {
         if (!v) return "--basic needs 14 or 8";
         if (std::strcmp(v, "14") == 0)
             o.basic_variant = BasicVariant::basic14;
         else if (std::strcmp(v, "8") == 0)
             o.basic_variant = BasicVariant::basic8_with_monitor;
         else
             return "--basic takes 14 or 8, not " + std::string(v);
         return "";
     }},
    {"Machine", "--ram", "16|32", "RAM size in KB (default 32)",
     [](Options& o, const char* v) -> std::string {
         if (!v) return "--ram needs 16 or 32";
         if (std::strcmp(v, "16") == 0)
             o.ram_option = RamOption::kb16;
         else if (std::strcmp(v, "32") == 0)
             o.ram_option = RamOption::kb32;
         else
             return "--ram takes 16 or 32, not " + std::string(v);
         return "";
     }},
    {"Machine", "--khz", "N",
     "processor clock in kHz, 100..9999 (default 1000); only the cycle\ncount matters here, the "
     "run is as fast as the host allows",
     [](Options& o, const char* v) -> std::string {
         long long n = 0;
         if (!v || !parse_number(v, 100, 9999, n)) return "--khz takes a clock from 100 to 9999";
         o.khz = static_cast<int>(n);
         return "";
     }},
    {"Machine", "--rom-dir", "DIR",
     "where ROM dumps (basic14.rom, basic8.rom, monitor.rom, charset.rom)\nare looked for "
     "(default: the current folder); a file of the wrong\nsize is refused with a message and the "
     "built-in image is used",
     [](Options& o, const char* v) -> std::string {
         if (!v) return "--rom-dir needs a folder";
         o.rom_dir = with_slash(v);
         return "";
     }},
    {"Input and output", "--tape", "FILE",
     "mount a .k7 tape image (a missing file gives a new blank tape),\nwritable; it is written "
     "back at exit when modified",
     [](Options& o, const char* v) -> std::string {
         if (!v || !*v) return "--tape needs a file";
         o.tape = v;
         return "";
     }},
    {"Input and output", "--protect", nullptr, "keep the mounted tape write-protected",
     [](Options& o, const char*) -> std::string {
         o.protect = true;
         return "";
     }},
    {"Input and output", "--type", "FILE",
     "type the file's text through the keyboard simulation once the\nmachine waits for a key",
     [](Options& o, const char* v) -> std::string {
         if (!v || !*v) return "--type needs a file";
         o.type_file = v;
         return "";
     }},
    {"Input and output", "--screen", nullptr, "print the 16 screen lines as text at the end",
     [](Options& o, const char*) -> std::string {
         o.screen = true;
         return "";
     }},
    {"Input and output", "--bmp", "FILE", "write a screenshot (560 x 432 BMP) at the end",
     [](Options& o, const char* v) -> std::string {
         if (!v || !*v) return "--bmp needs a file";
         o.bmp = v;
         return "";
     }},
    {"Machine states and replays", "--load-state", "FILE",
     "start from a saved machine state (.kvs) instead of a fresh boot;\na state the ROMs here do "
     "not fit is refused",
     [](Options& o, const char* v) -> std::string {
         if (!v || !*v) return "--load-state needs a file";
         o.load_state = v;
         return "";
     }},
    {"Machine states and replays", "--save-state", "FILE", "save the machine state at the end",
     [](Options& o, const char* v) -> std::string {
         if (!v || !*v) return "--save-state needs a file";
         o.save_state = v;
         return "";
     }},
    {"Machine states and replays", "--record", "FILE",
     "record the run's inputs (the typed text) with their cycles to a\nreplay file (.kvr), from "
     "the state the run starts in",
     [](Options& o, const char* v) -> std::string {
         if (!v || !*v) return "--record needs a file";
         o.record = v;
         return "";
     }},
    {"Machine states and replays", "--play", "FILE",
     "play a replay back from its own start state instead of running;\nexit status 1 when the "
     "machine parts from the recording",
     [](Options& o, const char* v) -> std::string {
         if (!v || !*v) return "--play needs a file";
         o.play = v;
         return "";
     }},
    {"When to stop (the first that holds)", "--cycles", "N",
     "run at most N emulated cycles (default 10000000), the cycles run\nwhile typing "
     "included (the last instruction may end a few cycles\npast N); exit status 1 when the "
     "typed text is not consumed",
     [](Options& o, const char* v) -> std::string {
         long long n = 0;
         if (!v || !parse_number(v, 1, 1000000000000LL, n))
             return "--cycles takes a positive number of cycles";
         o.cycles = n;
         return "";
     }},
    {"When to stop (the first that holds)", "--until-idle", nullptr,
     "stop once the typed text is consumed and the machine waits for a\nkey; exit status 1 when "
     "the cycle budget ends first",
     [](Options& o, const char*) -> std::string {
         o.until_idle = true;
         return "";
     }},
    {"When to stop (the first that holds)", "--until-text", "TEXT",
     "stop as soon as TEXT appears on the screen; exit status 1 when the\ncycle budget ends first",
     [](Options& o, const char* v) -> std::string {
         if (!v) return "--until-text needs a text";
         o.until_text = v;
         return "";
     }},
};

void print_usage(std::ostream& out) {
    out << "Usage: kelvane-run [options]\n"
           "Runs the Marbeck III emulator without a window.\n";
    const size_t column = 22; // where the help texts start
    std::vector<std::string> shown;
    for (const CommandOption& first : option_table) {
        if (std::find(shown.begin(), shown.end(), first.section) != shown.end()) continue;
        shown.push_back(first.section);
        out << "\n" << first.section << ":\n";
        for (const CommandOption& option : option_table) {
            if (std::strcmp(option.section, first.section) != 0) continue;
            std::string head = std::string("  ") + option.name;
            if (option.value) head += std::string(" ") + option.value;
            head.resize(std::max(head.size() + 1, column), ' ');
            std::string help = option.help;
            for (size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1))
                help.insert(at + 1, column, ' ');
            out << head << help << "\n";
        }
    }
    out << "\nExit status: 0 done, 1 the cycle budget ended first (--until-text or --until-idle "
           "not\nreached, or text of --type left untyped), 2 bad arguments or a file that cannot "
           "be\nread or written (a tape changed on disk by another program is saved beside it), "
           "3 the\nmachine stopped on an undefined opcode (printed with its address).\n";
}

int bad_arguments(const std::string& text) {
    std::cerr << "kelvane-run: " << text << "\nTry 'kelvane-run --help'.\n";
    return 2;
}

// The command line read into `o`; an exit status when the program ends here (the help: 0, bad
// arguments: 2).
std::optional<int> parse_arguments(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            print_usage(std::cout);
            return 0;
        }
        const CommandOption* option = nullptr;
        for (const CommandOption& candidate : option_table)
            if (arg == candidate.name) option = &candidate;
        if (!option) return bad_arguments("unknown option " + arg);
        const char* value = nullptr;
        if (option->value && i + 1 < argc) value = argv[++i];
        std::string complaint = option->take(o, value);
        if (!complaint.empty()) return bad_arguments(complaint);
    }
    return std::nullopt;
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

// The machine booted as the options say, with its tape mounted and the text to type loaded;
// an exit status when a file cannot be read or created.
std::optional<int> set_up(System& s, Options& o) {
    s.program_folder = o.rom_dir;
    set_basic_variant(s.settings, o.basic_variant);
    set_ram_option(s.settings, o.ram_option);
    s.settings.cpu_khz = o.khz;
    s.settings.tape_write_protect = o.protect ? 1 : 0;
    if (!o.tape.empty()) {
        PathParts parts = split_path(o.tape);
        s.settings.tape_folder = parts.folder;
        s.settings.tape_name = parts.name;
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
            // Mounted again to learn why it failed.
            PathParts parts = split_path(o.tape);
            s.tape.folder = parts.folder;
            s.tape.name = parts.name;
            TapeReport r = tape_mount(s.tape, s.settings, TapeMount::reload);
            std::cerr << "kelvane-run: cannot read the tape " << o.tape << ": "
                      << tape_error_text(r.error_number) << "\n";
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
        std::optional<std::string> why = unreadable_text_file(o.type_file);
        if (!why && !keyboard_simulation_load_file(s.keyboard_simulation, o.type_file))
            why = "it could not be read whole";
        if (why) {
            std::cerr << "kelvane-run: cannot type " << o.type_file << ": " << *why << "\n";
            return 2;
        }
        keyboard_simulation_start_file(s.keyboard_simulation, o.type_file);
    }
    return std::nullopt;
}

// What the screen text depends on, as last read: the picture's change count, the cursor cell
// and the character kept under the cursor. While none of them moves, the text is the same.
struct ScreenSeen {
    bool read = false;
    uint32_t changes = 0;
    int cursor_cell = 0;
    CellPattern saved_cell{};
};

// Whether the screen may show something new since the last call that said so.
bool screen_may_have_changed(const System& s, ScreenSeen& seen) {
    if (seen.read && seen.changes == s.frame.changes &&
        seen.cursor_cell == s.terminal.cursor_cell && seen.saved_cell == s.terminal.saved_cell)
        return false;
    seen = {true, s.frame.changes, s.terminal.cursor_cell, s.terminal.saved_cell};
    return true;
}

// How the run ended.
struct RunOutcome {
    long long cycles = 0; // emulated cycles spent, typing included
    bool text_seen = false;
    bool idle_reached = false;
    std::optional<IllegalOpcode> undefined_opcode; // where the machine stopped
};

// Runs until the cycle budget is spent or a stop condition holds. Every cycle the machine runs
// counts against the budget, those of the keyboard simulation's feeds too: the machine's own
// running total says what was spent.
RunOutcome run(System& s, const Options& o) {
    // Run in slices of a tenth of a tick, so that the stop conditions are looked at often.
    const long long slice = std::max(1, system_tick_cycles(s.settings) / 10);
    const uint64_t start = s.machine.cycle_count;
    auto spent = [&] { return static_cast<long long>(s.machine.cycle_count - start); };
    RunOutcome out;
    s.machine.last_illegal_opcode.reset();
    ScreenSeen seen;
    ScreenReadCache read_cache;
    while (spent() < o.cycles) {
        long long budget = std::min(slice, o.cycles - spent());
        if (s.keyboard_simulation.state != KeyboardSimulationState::idle) {
            // Typing: the feeds run the machine themselves until the text is consumed.
            system_keyboard_tick(s, o.cycles - spent());
            long long left = std::min(budget, o.cycles - spent());
            if (s.keyboard_simulation.state != KeyboardSimulationState::idle && left > 0)
                run_slice(s.machine, static_cast<int>(left), false);
        } else if (o.until_idle) {
            // Step to the key loop: idle means standing there with the text consumed.
            const long long stop = spent() + budget;
            while (spent() < stop && !waiting_for_key(s)) {
                uint64_t before = s.machine.cycle_count;
                run_slice(s.machine, 1, false);
                if (s.machine.cycle_count == before) break; // an undefined opcode: no progress
            }
        } else {
            run_slice(s.machine, static_cast<int>(budget), false);
        }
        // The recordings reach the file a second after the machine stops writing, as in the
        // desktop program (a file changed on disk is dealt with at the end).
        tape_write_back_when_idle(s.tape, tape_now_ms());
        if (s.machine.last_illegal_opcode) { // the processor cannot go on
            out.undefined_opcode = s.machine.last_illegal_opcode;
            break;
        }
        if (o.until_idle && s.keyboard_simulation.state == KeyboardSimulationState::idle &&
            waiting_for_key(s)) {
            out.idle_reached = true;
            break;
        }
        if (o.until_text && screen_may_have_changed(s, seen) &&
            screen_cached_contains(s.frame, s.terminal, read_cache, *o.until_text)) {
            out.text_seen = true;
            break;
        }
    }
    out.cycles = spent();
    return out;
}

// The screen, the screenshot and the tape written out; the exit status.
int report(System& s, const Options& o, const RunOutcome& outcome) {
    int status = 0;
    if (o.screen) {
        ScreenText text = screen_read(s.frame, s.terminal);
        for (const auto& line : text.lines) std::cout << printable(line) << "\n";
    }
    if (!o.bmp.empty()) {
        std::string why;
        std::optional<std::string> target = screenshot_target(o.bmp, why);
        BmpWriteResult r = target ? write_bmp(s.frame, *target) : BmpWriteResult{};
        if (target && !r.ok) why = std::strerror(r.error);
        if (!r.ok) {
            std::cerr << "kelvane-run: cannot write " << o.bmp << ": " << why << "\n";
            status = 2;
        }
    }
    if (s.tape.mounted && s.tape.modified) {
        TapeReport r = tape_write_back(s.tape);
        if (r.result == TapeResult::changed_on_disk) {
            // Someone else's file is never overwritten: this tape goes beside it.
            std::string beside = tape_path_beside(r.path);
            TapeReport saved = system_tape_save_as(s, beside);
            if (saved.result == TapeResult::done)
                std::cerr << "kelvane-run: " << r.path
                          << " was changed by another program; the tape was saved to " << beside
                          << "\n";
            else
                std::cerr << "kelvane-run: " << r.path
                          << " was changed by another program, and the tape could not be saved "
                             "to "
                          << beside << ": " << std::strerror(saved.error_number) << "\n";
            status = 2;
        } else if (r.result != TapeResult::done) {
            std::cerr << "kelvane-run: cannot write the tape back to " << r.path << ": "
                      << std::strerror(r.error_number) << "\n";
            status = 2;
        }
    }
    if (status != 0) return status;
    if (outcome.undefined_opcode) {
        char where[64];
        std::snprintf(where, sizeof where, "undefined opcode $%02x at $%04x",
                      outcome.undefined_opcode->opcode, outcome.undefined_opcode->address);
        std::cerr << "kelvane-run: the machine stopped on an " << where << "\n";
        return status_undefined_opcode;
    }
    // What the budget ended before; each is said, and any of them gives status 1.
    const KeyboardSimulation& typing = s.keyboard_simulation;
    if (!outcome.text_seen && typing.state != KeyboardSimulationState::idle &&
        !typing.text.empty()) {
        size_t left = typing.text.size() - 1 - std::min(typing.index, typing.text.size() - 1);
        std::cerr << "kelvane-run: the budget of " << o.cycles << " cycles ended with " << left
                  << " characters of " << o.type_file << " not typed\n";
        status = 1;
    }
    if (o.until_idle && !outcome.idle_reached) {
        std::cerr << "kelvane-run: the machine did not come to wait for a key within " << o.cycles
                  << " cycles\n";
        status = 1;
    }
    if (o.until_text && !outcome.text_seen) {
        std::cerr << "kelvane-run: \"" << *o.until_text << "\" did not appear within " << o.cycles
                  << " cycles\n";
        status = 1;
    }
    return status;
}

// --load-state: the saved machine replaces the booted one; an exit status when it is refused.
std::optional<int> load_state(System& s, const Options& o) {
    if (o.load_state.empty()) return std::nullopt;
    std::string error;
    std::optional<std::vector<uint8_t>> bytes = state_read_file(o.load_state, error);
    if (!bytes) {
        std::cerr << "kelvane-run: " << error << "\n";
        return 2;
    }
    StateLoadResult r = system_load_state(s, *bytes);
    if (!r.loaded) {
        std::cerr << "kelvane-run: " << o.load_state << ": " << r.error << "\n";
        return 2;
    }
    if (!r.warning.empty()) std::cerr << "kelvane-run: " << r.warning << "\n";
    return std::nullopt;
}

// --play: the whole run is the playback. The exit status: 0 reproduced, 1 parted, 2 refused.
int play(System& s, const Options& o) {
    std::string error;
    std::optional<std::vector<uint8_t>> bytes = state_read_file(o.play, error);
    if (!bytes) {
        std::cerr << "kelvane-run: " << error << "\n";
        return 2;
    }
    std::optional<Replay> replay = replay_decode(*bytes, error);
    if (!replay) {
        std::cerr << "kelvane-run: " << o.play << ": " << error << "\n";
        return 2;
    }
    ReplayPlayResult r = replay_play(s, *replay);
    if (!r.ok) {
        std::cerr << "kelvane-run: " << o.play << ": " << r.error << "\n";
        return r.events_checked == 0 && s.machine.cycle_count == 0 ? 2 : 1;
    }
    return 0;
}

// --save-state and --record at the end; false when a file cannot be written.
bool save_results(System& s, const Options& o, ReplayRecorder* recorder) {
    bool ok = true;
    std::string error;
    if (recorder) {
        s.recorder = nullptr;
        Replay replay = replay_record_finish(*recorder, s);
        if (!state_write_file(o.record, replay_encode(replay), error)) {
            std::cerr << "kelvane-run: " << error << "\n";
            ok = false;
        }
    }
    if (!o.save_state.empty() && !state_write_file(o.save_state, system_save_state(s), error)) {
        std::cerr << "kelvane-run: " << error << "\n";
        ok = false;
    }
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (std::optional<int> done = parse_arguments(argc, argv, o)) return *done;
    if (!o.play.empty() && (!o.load_state.empty() || !o.record.empty()))
        return bad_arguments("--play starts from the replay's own state: it goes without "
                             "--load-state and --record");
    auto s = std::make_unique<System>();
    if (std::optional<int> failed = set_up(*s, o)) return *failed;
    if (std::optional<int> failed = load_state(*s, o)) return *failed;
    if (!o.play.empty()) {
        int status = play(*s, o);
        RunOutcome none;
        Options shown = o;
        shown.until_idle = false;
        shown.until_text.reset();
        int reported = report(*s, shown, none);
        if (!save_results(*s, o, nullptr) && status == 0) status = 2;
        return status != 0 ? status : reported;
    }
    ReplayRecorder recorder;
    if (!o.record.empty()) {
        replay_record_start(recorder, *s);
        s->recorder = &recorder;
    }
    RunOutcome outcome = run(*s, o);
    bool saved = save_results(*s, o, o.record.empty() ? nullptr : &recorder);
    int status = report(*s, o, outcome);
    return saved || status != 0 ? status : 2;
}
