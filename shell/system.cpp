/*
 * Joins the machine to its devices and to the front end, and gives front ends the operations that
 * drive the result. The machine calls out through a table of function pointers whose context is
 * the System itself, so terminal, tape and pause requests land in one shared record. Control comes
 * in the other way: a tick first feeds simulated typing, then runs a slice of cycles or, when
 * paused, just presents the picture. While a recorder is attached, resets, key presses, key
 * releases and typing feeds are also logged with what is needed to repeat them. Settings and ROM
 * images must be in place before the wiring, because the machine receives raw pointers into them.
 */
#include "shell/system.h"

#include "core/rom_files.h"
#include "data/charset/builtin_charset.h"
#include "rom/basic8/basic8_rom.h"
#include "rom/firmware.h"
#include "rom/monitor/monitor_rom.h"
#include "shell/replay.h"

#include <algorithm>

namespace {

// Valid only because system_init stores the System's own address as the device context; a moved
// System would leave the callbacks writing to the old address.
System& sys(void* context) {
    return *static_cast<System*>(context);
}

void put_char(void* c, uint8_t code) {
    System& s = sys(c);
    ++s.codes_shown;
    terminal_put_char(s.terminal, s.frame, s.machine, code);
}
// Counts the byte as tape traffic before reading it; the peek callbacks leave the count alone, so
// looking at the tape does not register as activity.
uint8_t read_tape(void* c) {
    System& s = sys(c);
    ++s.tape_bytes;
    return tape_read_byte(s.tape);
}
uint8_t peek_tape(void* c) {
    return tape_peek_byte(sys(c).tape);
}
void write_tape(void* c, uint8_t value) {
    System& s = sys(c);
    ++s.tape_bytes;
    tape_write_byte(s.tape, s.settings, value);
}
uint8_t check_tape(void* c) {
    return tape_check(sys(c).tape);
}
uint8_t peek_tape_check(void* c) {
    return tape_check_peek(sys(c).tape);
}
void rebuild_key_map(void* c) {
    build_key_map(sys(c).key_map);
}
void blink(void* c) {
    System& s = sys(c);
    terminal_blink(s.terminal, s.frame, s.machine);
}
void reset_terminal(void* c) {
    System& s = sys(c);
    terminal_reset(s.terminal, s.frame);
}
void present(void* c) {
    System& s = sys(c);
    if (s.host.present_frame) s.host.present_frame(s.host.context);
}
void status_bar(void* c) {
    System& s = sys(c);
    if (s.host.refresh_status_bar) s.host.refresh_status_bar(s.host.context);
}
bool is_paused(void* c) {
    return sys(c).paused;
}
void pause(void* c, int on) {
    system_set_pause(sys(c), on);
}
void warn(void* c, Message message) {
    System& s = sys(c);
    if (s.host.post_warning) s.host.post_warning(s.host.context, message);
}
void remount_tape(void* c) {
    System& s = sys(c);
    tape_mount(s.tape, s.settings, TapeMount::reload);
}

// An empty vector's data() need not be null, so the absence of an image is turned into an explicit
// null pointer here.
const uint8_t* image_or_null(const std::vector<uint8_t>& image) {
    return image.empty() ? nullptr : image.data();
}

} // namespace

void system_init(System& s) {
    MachineDevices& d = s.machine.devices;
    d.context = &s;
    d.terminal_put_char = put_char;
    d.tape_read_byte = read_tape;
    d.tape_peek_byte = peek_tape;
    d.tape_write_byte = write_tape;
    d.tape_check = check_tape;
    d.tape_check_peek = peek_tape_check;
    d.build_key_map = rebuild_key_map;
    d.terminal_blink = blink;
    d.terminal_reset = reset_terminal;
    d.present_frame = present;
    d.refresh_status_bar = status_bar;
    d.paused = is_paused;
    d.set_pause = pause;
    d.post_warning = warn;
    d.tape_mount = remount_tape;

    // These pointers refer to the vectors' own storage. Reassigning or resizing a vector in s.roms
    // afterwards would leave them dangling until they are mapped again.
    s.machine.roms = {image_or_null(s.roms.basic8), image_or_null(s.roms.monitor),
                      image_or_null(s.roms.basic14)};
    s.terminal.charset = image_or_null(s.roms.charset);

    s.tape.host = &s.host;
    s.tape.program_folder = s.program_folder;
    s.tape.folder = s.settings.tape_folder.empty() ? s.program_folder : s.settings.tape_folder;
    s.tape.name = s.settings.tape_name;
}

// The order matters: system_init reads the tape folder and name from the settings and maps the
// images, so both are loaded before it runs.
bool system_start(System& s, const std::string& folder) {
    s.program_folder = folder;
    bool found = settings_init(s.settings, folder);
    s.roms = system_find_roms(folder, builtin_images());
    system_init(s);
    return found;
}

// Only the value 1 pauses; any other value resumes. While the debugger is open the request is
// dropped before the host is told, so its check mark does not move.
void system_set_pause(System& s, int on) {
    if (s.debugger_open) return;
    s.paused = on == 1;
    if (s.host.pause_changed) s.host.pause_changed(s.host.context, s.paused);
}

void system_set_debugger_open(System& s, bool open) {
    s.debugger_open = open;
}

namespace {

// Records an input that has just been applied, when a recording is on.
void record(System& s, ReplayEventKind kind, int32_t a = 0, int32_t b = 0) {
    if (!s.recorder) return;
    ReplayEvent e;
    e.kind = kind;
    e.a = a;
    e.b = b;
    replay_record_event(*s.recorder, s, std::move(e));
}

// Called before an input acts, whereas record is called after it, so outside changes enter the
// replay ahead of the input that follows them.
void note_outside_changes(System& s) {
    if (s.recorder) replay_record_outside_changes(*s.recorder, s);
}

// One feed with its record: the text it may look at (from the next character on, with a
// bound) is kept before it runs, as the feed drops the text when it reaches the end.
KeyboardFeedResult recorded_feed(System& s, int64_t max_wait_cycles) {
    KeyboardSimulation& sim = s.keyboard_simulation;
    constexpr size_t window = 4096;
    // Clamped because the index may lie at or past the end of the text; the iterators below then
    // stay in range and the copy is simply empty.
    size_t from = std::min(sim.index, sim.text.size());
    std::vector<uint8_t> text(sim.text.begin() + long(from),
                              sim.text.begin() + long(std::min(sim.text.size(), from + window)));
    uint64_t start = s.machine.cycle_count;
    KeyboardFeedResult result = keyboard_feed(sim, s.machine, max_wait_cycles);
    // An emptied text means the feed reached the end, so the whole copy is kept. Otherwise the
    // copy is cut just after the character now at the index: going from 10 to 13 keeps four bytes,
    // 10 to 13 inclusive, and an index that did not move keeps one.
    size_t used = sim.text.empty() ? text.size() : std::min(text.size(), sim.index - from + 1);
    text.resize(used);
    ReplayEvent e;
    e.kind = ReplayEventKind::typing_feed;
    e.a = sim.chars_per_feed;
    // The caller may pass a negative remainder once earlier feeds have used up the budget; it is
    // stored as 0.
    e.b = int32_t(std::clamp<int64_t>(max_wait_cycles, 0, keyboard_feed_wait_cycles));
    e.data = std::move(text);
    replay_record_event(*s.recorder, s, std::move(e), start);
    return result;
}

} // namespace

void system_program_reset(System& s) {
    note_outside_changes(s);
    program_reset(s.machine);
    record(s, ReplayEventKind::program_reset);
}

// The variant and RAM option go into the event, so the replay does not depend on the settings in
// force when it is played.
void system_hard_reset(System& s) {
    note_outside_changes(s);
    hard_reset(s.machine, s.settings.basic_variant, s.settings.ram_option);
    record(s, ReplayEventKind::hard_reset, s.settings.basic_variant, s.settings.ram_option);
    if (s.recorder) replay_record_seen(*s.recorder, s);
}

// Returns true when idle or when a feed ended with something other than "fed"; if each feed of the
// tick succeeded, it returns false and the slice is skipped.
bool system_keyboard_tick(System& s, int64_t max_cycles) {
    if (!s.recorder) return keyboard_simulation_tick(s.keyboard_simulation, s.machine, max_cycles);
    // As keyboard_simulation_tick does it, one recorded feed at a time.
    KeyboardSimulation& sim = s.keyboard_simulation;
    if (sim.state == KeyboardSimulationState::idle) return true;
    KeyboardFeedResult last = KeyboardFeedResult::fed;
    const uint64_t start = s.machine.cycle_count;
    for (int i = 0; i < keyboard_feeds_per_tick && last == KeyboardFeedResult::fed; ++i) {
        // The budget is shared by the tick's feeds: with 1000 cycles allowed and 300 already run,
        // the next feed may wait 700 at most.
        int64_t left = max_cycles - static_cast<int64_t>(s.machine.cycle_count - start);
        last = recorded_feed(s, std::min(keyboard_feed_wait_cycles, left));
    }
    return last != KeyboardFeedResult::fed;
}

void system_tick(System& s) {
    TapeReport saved = tape_write_back_when_idle(s.tape, tape_now_ms());
    if (saved.result == TapeResult::changed_on_disk && s.host.tape_changed_on_disk)
        s.host.tape_changed_on_disk(s.host.context, saved.path);
    note_outside_changes(s);
    bool run = system_keyboard_tick(s);
    // Pause is tested only after the feeds, so it holds back the slice but not simulated typing.
    // At a cpu_khz of 2000 the slice is 156000 cycles.
    if (run) {
        if (!s.paused)
            run_slice(s.machine, system_tick_cycles(s.settings),
                      s.settings.stop_on_invalid_opcode != 0);
        else
            present(&s);
    }
    if (s.recorder) replay_record_seen(*s.recorder, s);
}

void system_press_key(System& s, int virtual_key, int modifier_state) {
    note_outside_changes(s);
    press_key(s.machine, s.key_map, virtual_key, modifier_state);
    record(s, ReplayEventKind::key_press, virtual_key, modifier_state);
}

// The machine is untouched, so there are no outside changes to note first; without a recorder this
// does nothing.
void system_release_key(System& s, int virtual_key) {
    record(s, ReplayEventKind::key_release, virtual_key);
}

uint8_t system_key_code(const System& s, int virtual_key, int modifier_state) {
    return key_map_code(s.key_map, virtual_key, modifier_state);
}

void system_clear_and_present(System& s) {
    clear_and_present(s.frame, s.machine.devices);
}

StatusBarTexts system_status_texts(const System& s) {
    StatusBarTexts texts =
        status_bar_texts(s.tape.name, int64_t(s.tape.position), int64_t(s.tape.length),
                         s.settings.tape_write_protect == 1);
    if (s.tape.mounted && s.tape.read_only)
        texts.parts[2] +=
            s.settings.language == 0 ? " - fichier en lecture seule" : " - read-only file";
    return texts;
}

// The modified mark is cleared before the reload, so the changes in memory no longer count as
// waiting to be written.
TapeReport system_tape_keep_the_file(System& s) {
    s.tape.modified = false;
    return tape_mount(s.tape, s.settings, TapeMount::reload);
}

void system_store_tape_in_settings(System& s) {
    s.settings.tape_folder = s.tape.folder;
    s.settings.tape_name = s.tape.name;
}

TapeReport system_tape_write_back(System& s) {
    return tape_write_back(s.tape);
}

// The write-back takes no path of its own, so folder and name must be switched first.
TapeReport system_tape_save_as(System& s, const std::string& path) {
    PathParts parts = split_path(path);
    s.tape.folder = parts.folder;
    s.tape.name = parts.name;
    return tape_write_back(s.tape, true); // the user chose that file
}

BuiltinImages builtin_images() {
    BuiltinImages b;
    b.monitor = builtin_monitor;
    b.basic14 = builtin_basic14;
    b.basic8 = builtin_basic8;
    b.charset = builtin_charset;
    return b;
}

// A missing file falls back silently, a refused one also leaves a message. With no built-in image
// either, the vector stays empty and is later mapped as null. A fallback must hold at least
// rom_file_size(kind) bytes, since that many are copied.
SystemRoms system_find_roms(const std::string& folder, const BuiltinImages& builtin) {
    SystemRoms roms;
    auto take = [&](RomFileKind kind, const uint8_t* fallback, std::vector<uint8_t>& out) {
        RomFile f = rom_file_load(folder, kind);
        if (f.status == RomFileStatus::loaded) {
            out = std::move(f.bytes);
            return;
        }
        if (f.status == RomFileStatus::refused) roms.messages.push_back(f.message);
        if (fallback) out.assign(fallback, fallback + rom_file_size(kind));
    };
    take(RomFileKind::basic14, builtin.basic14, roms.basic14);
    take(RomFileKind::basic8, builtin.basic8, roms.basic8);
    take(RomFileKind::monitor, builtin.monitor, roms.monitor);
    take(RomFileKind::charset, builtin.charset, roms.charset);
    return roms;
}
