// Typing a text into the firmware's key loop.
#include "peripherals/keyboard_simulation.h"

#include "core/cpu.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <initializer_list>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int key_data = 0x8006 - io_page_base;
constexpr int key_status = 0x8007 - io_page_base;

void release_text(KeyboardSimulation& sim) {
    sim.text.clear();
    sim.text.shrink_to_fit();
    sim.index = 0;
}

bool rom_bytes_are(const Machine& m, uint16_t address, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) {
        if (address < rom_window_base || m.rom_window[address - rom_window_base] != b) return false;
        ++address;
    }
    return true;
}

// Runs the processor until it stands at the key loop, within `budget` cycles, instruction by
// instruction as cpu_step would but at the run loop's speed. Without a key loop the budget is
// simply spent: the text waits.
bool wait_for_key_loop(Machine& m, const std::optional<KeyLoop>& loop, int64_t& budget) {
    RunUntilResult r = run_until_pc(m, loop ? loop->wait : -1, std::max<int64_t>(budget, 0));
    budget -= r.cycles;
    m.cycle_count += uint64_t(r.cycles); // the machine's running total counts these too
    return r.reached;
}

void present(Machine& m) {
    if (m.devices.present_frame) m.devices.present_frame(m.devices.context);
}

} // namespace

std::optional<KeyLoop> key_loop(const Machine& m) {
    if (m.rom_config == 1) return KeyLoop{key_wait_loop_address, key_read_address};
    if (m.rom_config == 0 && rom_bytes_are(m, monitor_key_wait_loop_address, {0x7D, 0x80, 0x07}) &&
        rom_bytes_are(m, monitor_key_read_address_8k, {0xB6, 0x80, 0x06}))
        return KeyLoop{monitor_key_wait_loop_address, monitor_key_read_address_8k};
    return std::nullopt;
}

// Line ends typed as the Return key: texts from Linux end their lines with a line feed, those
// from elsewhere with CR LF or CR; each of these becomes one carriage return. (Control codes
// are otherwise not typed, so a bare line feed would run the lines together.)
static void normalise_line_ends(std::vector<uint8_t>& text) {
    size_t out = 0;
    uint8_t previous = 0;
    for (uint8_t c : text) {
        bool after_cr = previous == 0x0D;
        previous = c;
        if (c == 0x0A) {
            if (after_cr) continue;
            c = 0x0D;
        }
        text[out++] = c;
    }
    text.resize(out);
}

bool keyboard_simulation_load_file(KeyboardSimulation& sim, const std::string& path) {
    release_text(sim);
    // Regular files only; the open does not block on a pipe chosen by mistake.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              size_t(st.st_size) <= keyboard_text_max_bytes;
    std::vector<uint8_t> bytes(ok ? size_t(st.st_size) + 1 : 0);
    for (size_t done = 0; ok && done + 1 < bytes.size();) {
        ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - 1 - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0)
            ok = false;
        else
            done += size_t(got);
    }
    ::close(fd);
    if (!ok) return false;
    std::replace(bytes.begin(), bytes.end() - 1, uint8_t{0}, uint8_t{0x20});
    bytes.back() = 0;
    normalise_line_ends(bytes);
    sim.text = std::move(bytes);
    return true;
}

bool keyboard_simulation_load_text(KeyboardSimulation& sim, std::string_view bytes) {
    release_text(sim);
    bytes = bytes.substr(0, bytes.find('\0'));
    if (bytes.empty()) return false;
    sim.text.assign(bytes.begin(), bytes.end());
    normalise_line_ends(sim.text);
    sim.text.push_back(0);
    return true;
}

void keyboard_simulation_start_file(KeyboardSimulation& sim, const std::string& path) {
    sim.text_file_path = path;
    keyboard_simulation_load_file(sim, path);
    sim.state = KeyboardSimulationState::running;
}

void keyboard_simulation_start_text(KeyboardSimulation& sim, std::string_view bytes) {
    keyboard_simulation_load_text(sim, bytes);
    sim.state = KeyboardSimulationState::running;
}

void keyboard_simulation_stop(KeyboardSimulation& sim) {
    release_text(sim);
    sim.state = KeyboardSimulationState::idle;
}

KeyboardFeedResult keyboard_feed(KeyboardSimulation& sim, Machine& m, int64_t max_wait_cycles) {
    if (sim.text.empty()) {
        sim.state = KeyboardSimulationState::idle;
        return KeyboardFeedResult::idle;
    }
    sim.state = KeyboardSimulationState::feeding;
    int64_t budget = max_wait_cycles;
    const std::optional<KeyLoop> loop = key_loop(m);
    KeyboardFeedResult result = KeyboardFeedResult::fed;
    int per_feed = sim.chars_per_feed > 1 ? sim.chars_per_feed : 1;
    for (int sent = 0; sent < per_feed;) {
        uint8_t c = sim.index < sim.text.size() ? sim.text[sim.index] : 0;
        if (c == 0) {
            keyboard_simulation_stop(sim);
            return KeyboardFeedResult::idle;
        }
        if (c < 0x20 && c != 0x0D) {
            ++sim.index;
            continue;
        }
        if (!wait_for_key_loop(m, loop, budget)) {
            result = KeyboardFeedResult::waiting; // the character stays for the next feed
            break;
        }
        ++sim.index;
        m.io_page[key_data] = keyboard_simulation_code(c);
        m.io_page[key_status] = 0x80;
        m.regs.pc = loop->read;
        if (c == 0x0D) break;
        ++sent;
    }
    present(m);
    sim.state = KeyboardSimulationState::running;
    return result;
}

bool keyboard_simulation_tick(KeyboardSimulation& sim, Machine& m, int64_t max_cycles) {
    if (sim.state == KeyboardSimulationState::idle) return true;
    KeyboardFeedResult last = KeyboardFeedResult::fed;
    const uint64_t start = m.cycle_count;
    for (int i = 0; i < keyboard_feeds_per_tick && last == KeyboardFeedResult::fed; ++i) {
        int64_t left = max_cycles - static_cast<int64_t>(m.cycle_count - start);
        last = keyboard_feed(sim, m, std::min(keyboard_feed_wait_cycles, left));
    }
    return last != KeyboardFeedResult::fed;
}
