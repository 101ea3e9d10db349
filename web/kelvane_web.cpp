// The browser front end's side in C++: one `System`, driven by the page's script through the
// plain C functions below (exported from the WebAssembly module). The page only draws, listens
// to keys and files, and shows texts; every rule of the machine, the tape, the keyboard and
// the settings stays in the shared libraries.
//
// Calls in and out:
// - kw_start with the stored settings (the bytes of a kelvane.ini); then kw_tick every
//   78 ms of page time. kw_tick returns what changed (kw_changed_* bits) so that the page
//   redraws and refreshes only what needs it.
// - Texts and bytes come back through one output buffer: the call returns its address and
//   kw_out_size() its length; it stays valid until the next call that fills it.
// - Files from the user (tapes) are put into the module's in-memory file system under
//   /tapes/ and mounted from there, so that the tape keeps its own rules for mounting,
//   writing back and unloading.
#include "display/screenshot.h"
#include "peripherals/keyboard.h"
#include "peripherals/keyboard_simulation.h"
#include "peripherals/tape.h"
#include "peripherals/text_bytes.h"
#include "peripherals/text_typing.h"
#include "settings/extra_settings.h"
#include "settings/settings.h"
#include "shell/messages.h"
#include "shell/system.h"
#include "video/screen_reader.h"

#include <emscripten/emscripten.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* tape_folder = "/tapes/";
constexpr int picture_width = bmp_width;   // 560
constexpr int picture_height = bmp_height; // 432: every picture row twice
constexpr size_t warnings_kept = 16;
// Key presses wait here until the machine has taken the one before (bit 7 of $8007 clear),
// so that keys typed faster than the firmware reads them (two within one 78 ms tick) are
// not lost. A key the firmware leaves waiting is replaced after this many ticks, as the
// port replaces a waiting key; a full queue drops new presses.
constexpr int key_patience_ticks = 3;
constexpr size_t keys_kept = 32;
constexpr int key_status = 0x8007 - io_page_base;

enum : int {
    changed_frame = 1,
    changed_tape = 2, // counter, length, name, protection, recordings
    changed_warning = 4,
    changed_pause = 8,
};

struct PendingKey {
    int virtual_key = 0;
    int modifier_state = 0;
};

struct WebFrontEnd {
    std::unique_ptr<System> system;
    ExtraSettings extra; // the options beyond kelvane.ini: the keyboard mode
    int changed = 0;
    std::deque<Message> warnings;
    std::deque<PendingKey> keys;
    int key_waited_ticks = 0;
    std::string out;
    std::vector<uint8_t> rgba = std::vector<uint8_t>(size_t(picture_width) * picture_height * 4);
};

WebFrontEnd web;

WebFrontEnd& front(void* context) {
    return *static_cast<WebFrontEnd*>(context);
}

void on_present(void* c) {
    front(c).changed |= changed_frame;
}
void on_tape_view(void* c) {
    front(c).changed |= changed_tape;
}
void on_pause(void* c, bool) {
    front(c).changed |= changed_pause;
}
// A refused write posts its warning for every byte: one waiting warning of a kind is enough.
void on_warning(void* c, Message message) {
    WebFrontEnd& w = front(c);
    w.changed |= changed_warning;
    for (Message waiting : w.warnings)
        if (waiting == message) return;
    if (w.warnings.size() < warnings_kept) w.warnings.push_back(message);
}

const char* give(std::string text) {
    web.out = std::move(text);
    return web.out.c_str();
}

bool write_file(const std::string& path, const uint8_t* bytes, size_t size) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    return ::close(fd) == 0 && done == size;
}

// A file name the in-memory folder can hold: no folders, no empty name.
std::string plain_name(const char* name) {
    std::string out;
    for (const char* p = name; *p; ++p) out += *p == '/' ? '_' : *p;
    if (out.empty() || out == "." || out == "..") out = "tape.k7";
    return out;
}

System& sys() {
    return *web.system;
}

bool key_waiting(const System& s) {
    return (s.machine.io_page[key_status] & 0x80) != 0;
}

// Delivers the next queued key when the machine has taken the last one (or gave up on it).
void deliver_key(bool new_tick) {
    System& s = sys();
    if (web.keys.empty() || s.paused) return;
    if (key_waiting(s)) {
        if (!new_tick || ++web.key_waited_ticks < key_patience_ticks) return;
    }
    PendingKey k = web.keys.front();
    web.keys.pop_front();
    web.key_waited_ticks = 0;
    system_press_key(s, k.virtual_key, k.modifier_state);
}

void queue_key(int virtual_key, int modifier_state) {
    if (web.keys.size() >= keys_kept) return;
    web.keys.push_back({virtual_key, modifier_state});
    deliver_key(false);
}

void tick_once() {
    deliver_key(true);
    system_tick(sys());
}

} // namespace

extern "C" {

// Results of kw_tape_insert and kw_tape_blank.
enum : int {
    kw_tape_ok = 0,
    kw_tape_too_large = 1,
    kw_tape_unreadable = 2,
    kw_tape_not_saved = 3, // the tape in the recorder could not be written back first
};

// Builds a new system with `settings` (the bytes of a kelvane.ini; invalid or empty bytes keep
// every default, with `language` as the language's) and `extra` (the text of a
// kelvane-extra.ini; what is missing or not valid there keeps its default), and powers it on.
// Returns 1 when the stored kelvane.ini bytes were taken.
EMSCRIPTEN_KEEPALIVE int kw_start(const uint8_t* settings, int size, const char* extra,
                                  int extra_size, int language) {
    web = WebFrontEnd{};
    if (extra && extra_size > 0 && size_t(extra_size) <= extra_settings_max_bytes)
        extra_settings_decode(web.extra, std::string_view(extra, size_t(extra_size)));
    web.system = std::make_unique<System>();
    System& s = sys();
    s.settings.language = language == 1 ? 1 : 0;
    bool taken = settings && size > 0 && settings_decode(s.settings, settings, size_t(size), "/");
    // A tape of an earlier visit is not in this page's memory: start without one.
    s.settings.tape_folder = tape_folder;
    s.settings.tape_name.clear();
    ::mkdir(tape_folder, 0755);
    s.program_folder = "/";
    s.roms = system_find_roms("/roms/", builtin_images());
    s.host.context = &web;
    s.host.present_frame = on_present;
    s.host.refresh_status_bar = on_tape_view;
    s.host.post_warning = on_warning;
    s.host.pause_changed = on_pause;
    s.host.refresh_tape_counter = on_tape_view;
    s.host.refresh_tape_list = on_tape_view;
    s.host.refresh_tape_protection = on_tape_view;
    system_init(s);
    system_hard_reset(s);
    web.changed = changed_frame | changed_tape | changed_pause;
    return taken ? 1 : 0;
}

// The settings as kelvane.ini bytes (the page keeps them in the browser's storage).
EMSCRIPTEN_KEEPALIVE const char* kw_settings() {
    std::vector<uint8_t> bytes = settings_encode(sys().settings);
    return give(std::string(bytes.begin(), bytes.end()));
}

// The options beyond kelvane.ini as the text of a kelvane-extra.ini.
EMSCRIPTEN_KEEPALIVE const char* kw_extra_settings() {
    return give(extra_settings_encode(web.extra));
}

// The keyboard mode: 0 symbolic (as printed on the user's keys), 1 positional.
EMSCRIPTEN_KEEPALIVE void kw_set_keyboard_mode(int mode) {
    web.extra.keyboard_mode = mode == 1 ? KeyboardMode::positional : KeyboardMode::symbolic;
}
EMSCRIPTEN_KEEPALIVE int kw_keyboard_mode() {
    return web.extra.keyboard_mode == KeyboardMode::positional ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int kw_out_size() {
    return int(web.out.size());
}

// One 78 ms tick; returns the kw changed bits gathered since the last call.
EMSCRIPTEN_KEEPALIVE int kw_tick() {
    tick_once();
    int changed = web.changed;
    web.changed = 0;
    return changed;
}

// `n` ticks at once (warp); returns the changed bits. The emulated cycles are in kw_cycles.
EMSCRIPTEN_KEEPALIVE int kw_ticks(int n) {
    for (int i = 0; i < n; ++i) tick_once();
    int changed = web.changed;
    web.changed = 0;
    return changed;
}

// The cycles run since power-on (a double holds them exactly for years of emulated time).
EMSCRIPTEN_KEEPALIVE double kw_cycles() {
    return double(sys().machine.cycle_count);
}

// The picture as 560 x 432 RGBA bytes, every picture row twice (the screenshot's shape).
EMSCRIPTEN_KEEPALIVE const uint8_t* kw_picture() {
    const FrameBuffer& fb = sys().frame;
    uint8_t* out = web.rgba.data();
    for (int y = 0; y < frame_height; ++y) {
        uint8_t* row = out + size_t(y) * 2 * picture_width * 4;
        for (int x = 0; x < frame_width; ++x) {
            uint32_t p = frame_pixel(fb, x, y);
            row[x * 4 + 0] = uint8_t(p >> 16);
            row[x * 4 + 1] = uint8_t(p >> 8);
            row[x * 4 + 2] = uint8_t(p);
            row[x * 4 + 3] = 255;
        }
        std::copy(row, row + picture_width * 4, row + picture_width * 4);
    }
    return out;
}

// The 16 screen lines of 64 bytes, each ended by a line feed. Characters read as in the
// screen reader: ASCII for text, $A0-$C0 for blocks and semigraphics.
EMSCRIPTEN_KEEPALIVE const char* kw_screen_text() {
    ScreenText text = screen_read(sys().frame, sys().terminal);
    std::string all;
    for (const std::string& line : text.lines) all += line + "\n";
    return give(std::move(all));
}

// --- The machine's controls ------------------------------------------------------------------

EMSCRIPTEN_KEEPALIVE void kw_program_reset() {
    system_program_reset(sys());
}

EMSCRIPTEN_KEEPALIVE void kw_hard_reset() {
    web.keys.clear();
    system_hard_reset(sys());
}

EMSCRIPTEN_KEEPALIVE void kw_set_pause(int on) {
    system_set_pause(sys(), on ? 1 : 0);
}

EMSCRIPTEN_KEEPALIVE int kw_paused() {
    return sys().paused ? 1 : 0;
}

// 0: 8 KB BASIC with the monitor, 1: 14 KB BASIC. Takes effect at the next hard reset.
EMSCRIPTEN_KEEPALIVE void kw_set_basic(int variant) {
    sys().settings.basic_variant = variant == 0 ? 0 : 1;
}
EMSCRIPTEN_KEEPALIVE int kw_basic() {
    return sys().settings.basic_variant;
}

// 0: 16 KB, 1: 32 KB. Takes effect at the next hard reset.
EMSCRIPTEN_KEEPALIVE void kw_set_ram(int option) {
    sys().settings.ram_option = option == 0 ? 0 : 1;
}
EMSCRIPTEN_KEEPALIVE int kw_ram() {
    return sys().settings.ram_option == 0 ? 0 : 1;
}

// The clock in kHz: taken when it is 100..9999; returns the clock in force.
EMSCRIPTEN_KEEPALIVE int kw_set_khz(int khz) {
    if (khz >= 100 && khz <= 9999) sys().settings.cpu_khz = khz;
    return sys().settings.cpu_khz;
}
EMSCRIPTEN_KEEPALIVE int kw_khz() {
    return sys().settings.cpu_khz;
}

EMSCRIPTEN_KEEPALIVE void kw_set_language(int language) {
    sys().settings.language = language == 1 ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int kw_language() {
    return sys().settings.language;
}

// --- Keyboard --------------------------------------------------------------------------------

// A key press by Windows virtual-key code and modifier state (1 Shift, 2 right Ctrl, 4 left
// Ctrl), through the machine's key table. A key that gives no code (a lone Shift or Ctrl, a
// key the table lacks) is not delivered: it would only withdraw a key typed just before.
// Returns whether the key gives a code.
EMSCRIPTEN_KEEPALIVE int kw_press_key(int virtual_key, int modifier_state) {
    if (key_map_code(sys().key_map, virtual_key, modifier_state) == 0) return 0;
    queue_key(virtual_key, modifier_state);
    return 1;
}

// A printed character (Unicode) typed as a text would be (text_byte_of_char, then the keyboard
// simulation's code), by the machine key and modifiers that give that code: plain, Shift, the
// HERE IS key, HERE IS with Shift. Returns 0, typing nothing, when the machine has no key for
// it.
EMSCRIPTEN_KEEPALIVE int kw_type_char(int ch) {
    int byte = ch < 0 ? -1 : text_byte_of_char(char32_t(ch));
    if (byte < 0x20 || byte > 0x7E) return 0;
    uint8_t code = keyboard_simulation_code(uint8_t(byte));
    for (int state = 0; state <= 3; ++state)
        for (int vk = 0; vk < 256; ++vk)
            if (key_map_code(sys().key_map, vk, state) == code) {
                queue_key(vk, state);
                return 1;
            }
    return 0;
}

// --- Typing a text (paste) -------------------------------------------------------------------

// Starts typing `size` bytes of text (the machine's character set; line ends as in a file).
// Returns the number of bytes to type (0: nothing to type).
EMSCRIPTEN_KEEPALIVE int kw_paste(const char* bytes, int size) {
    KeyboardSimulation& sim = sys().keyboard_simulation;
    keyboard_simulation_start_text(sim, std::string_view(bytes, size_t(size)));
    return sim.text.empty() ? 0 : int(sim.text.size() - 1);
}

// Bytes typed so far, or -1 when no text is being typed.
EMSCRIPTEN_KEEPALIVE int kw_paste_done() {
    TypingProgress p = typing_progress(sys().keyboard_simulation);
    return p.active ? int(p.typed) : -1;
}

// Cancel: the line being typed is finished (with its Return), nothing after it.
EMSCRIPTEN_KEEPALIVE void kw_paste_cancel() {
    typing_stop_at_line_end(sys().keyboard_simulation);
}

// --- Tape ------------------------------------------------------------------------------------

// Puts a user's file in the recorder: the bytes become /tapes/<name>, which is mounted.
EMSCRIPTEN_KEEPALIVE int kw_tape_insert(const char* name, const uint8_t* bytes, int size) {
    System& s = sys();
    if (size < 0 || size_t(size) > tape_max_file_bytes) return kw_tape_too_large;
    if (tape_write_back(s.tape).result != TapeResult::done) return kw_tape_not_saved;
    std::string file = plain_name(name);
    if (!write_file(tape_folder + file, bytes, size_t(size))) return kw_tape_unreadable;
    s.tape.folder = tape_folder;
    s.tape.name = file;
    TapeReport r = tape_mount(s.tape, s.settings, TapeMount::reload);
    if (r.result == TapeResult::write_back_failed) return kw_tape_not_saved;
    return s.tape.mounted ? kw_tape_ok : kw_tape_unreadable;
}

// Takes the tape out (the recorder's Unload: the write protection comes back on).
EMSCRIPTEN_KEEPALIVE int kw_tape_eject() {
    return tape_unload(sys().tape, sys().settings).result == TapeResult::done ? 0 : 1;
}

// The bytes on the tape now, recordings made since it was put in included.
EMSCRIPTEN_KEEPALIVE const char* kw_tape_bytes() {
    const Tape& t = sys().tape;
    if (!t.mounted || !t.data) return give({});
    return give(std::string(reinterpret_cast<const char*>(t.data.get()), t.length));
}

// "name\nposition\nlength\nprotected\n" then one line per recording ("0000 : NAME").
EMSCRIPTEN_KEEPALIVE const char* kw_tape_info() {
    const System& s = sys();
    const Tape& t = s.tape;
    std::string info = (t.mounted ? t.name : std::string()) + "\n";
    info += std::to_string(t.position) + "\n" + std::to_string(t.length) + "\n";
    info += std::to_string(s.settings.tape_write_protect) + "\n";
    if (t.mounted)
        for (const std::string& line : tape_file_list(t)) info += line + "\n";
    return give(std::move(info));
}

// Winds the tape to a byte position (clamped to the tape).
EMSCRIPTEN_KEEPALIVE void kw_tape_wind(double position) {
    tape_set_position(sys().tape, int64_t(position));
}

EMSCRIPTEN_KEEPALIVE void kw_tape_protect(int on) {
    sys().settings.tape_write_protect = on ? 1 : 0;
    web.changed |= changed_tape;
}

// --- Warnings --------------------------------------------------------------------------------

// The next warning the machine posted, as its box text ("" when none is waiting).
EMSCRIPTEN_KEEPALIVE const char* kw_next_warning() {
    if (web.warnings.empty()) return give({});
    Message message = web.warnings.front();
    web.warnings.pop_front();
    const System& s = sys();
    std::optional<IllegalOpcode> opcode;
    if (message == Message::illegal_opcode) opcode = s.machine.last_illegal_opcode;
    return give(warning_box(s.settings.language, message, opcode).text);
}

// A message of the table in the language in force.
EMSCRIPTEN_KEEPALIVE const char* kw_message(int index) {
    return give(std::string(message(sys().settings.language, index)));
}

} // extern "C"
