#include "peripherals/keyboard_simulation.h"

#include "core/cpu.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

extern const unsigned char key_loop_image[basic14_rom_bytes];

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t busy_program = 0xC820;    // reads no key for about 400,000 cycles
constexpr uint16_t endless_program = 0xC830; // never reads a key

// A machine running the key-loop image, counting the pictures it is asked to show.
struct Typing {
    std::unique_ptr<Machine> m = std::make_unique<Machine>();
    KeyboardSimulation sim;
    int frames = 0;

    Typing() {
        m->roms.basic14 = key_loop_image;
        m->devices.context = this;
        m->devices.present_frame = [](void* c) { ++static_cast<Typing*>(c)->frames; };
        hard_reset(*m, 1, 1);
    }

    // Lets the image take the last key placed, as the next feed or slice would.
    void settle() {
        for (int i = 0; i < 1000 && m->regs.pc != key_wait_loop_address; ++i) cpu_step(*m);
    }

    // What the image received, in order.
    Bytes typed() const {
        uint16_t end = uint16_t(m->ram[0x100] << 8 | m->ram[0x101]);
        return Bytes(m->ram + 0x200, m->ram + end);
    }
};

Bytes bytes_of(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

TEST(KeyboardSimulation, CharactersArriveTranslatedAndControlsAreDropped) {
    Typing t;
    keyboard_simulation_start_text(t.sim, "a{~\x7f\xe9 Az@_`\t\x0b\x01\x1b"
                                          "B\r");
    EXPECT_EQ(keyboard_feed(t.sim, *t.m), KeyboardFeedResult::fed);
    t.settle();
    EXPECT_EQ(t.typed(), (Bytes{0xC1, 0xDB, 0xDE, 0x7F, 0xE9, 0x20, 0x41, 0xDA, 0x40, 0x5F, 0xC0,
                                0x42, 0x0D}));
    EXPECT_EQ(t.frames, 1);
    EXPECT_EQ(t.sim.state, KeyboardSimulationState::running);
}

TEST(KeyboardSimulation, ALineEndsTheFeedAndTheEndOfTextStopsIt) {
    Typing t;
    keyboard_simulation_start_text(t.sim, "10 PRINT\r\n");
    EXPECT_EQ(keyboard_feed(t.sim, *t.m), KeyboardFeedResult::fed);
    t.settle();
    EXPECT_EQ(t.typed(), bytes_of("10 PRINT\r"));
    EXPECT_EQ(t.frames, 1);
    // The line feed is dropped, then the text ends: no picture, idle, text released.
    EXPECT_EQ(keyboard_feed(t.sim, *t.m), KeyboardFeedResult::idle);
    EXPECT_EQ(t.frames, 1);
    EXPECT_EQ(t.sim.state, KeyboardSimulationState::idle);
    EXPECT_TRUE(t.sim.text.empty());
    EXPECT_EQ(t.typed(), bytes_of("10 PRINT\r"));
}

TEST(KeyboardSimulation, EveryKindOfLineEndIsOneReturn) {
    // Linux texts end lines with LF, others with CR LF or CR.
    Typing t;
    keyboard_simulation_start_text(t.sim, "A\nB\r\nC\rD\n\nE");
    for (int feed = 0; feed < 10 && t.sim.state != KeyboardSimulationState::idle; ++feed) {
        keyboard_feed(t.sim, *t.m);
        t.settle();
    }
    EXPECT_EQ(t.typed(), bytes_of("A\rB\rC\rD\r\rE"));
}

TEST(KeyboardSimulation, CharactersPerFeed) {
    struct Case {
        int per_feed;
        std::vector<size_t> typed_after_each_feed;
        int frames; // the feed that meets the end of the text draws nothing
    };
    std::string line = std::string(100, 'X') + "\rY";
    for (const Case& c : {Case{40, {40, 80, 101, 102}, 3}, Case{1, {1, 2, 3}, 3}}) {
        Typing t;
        t.sim.chars_per_feed = c.per_feed;
        keyboard_simulation_start_text(t.sim, line);
        for (size_t n : c.typed_after_each_feed) {
            keyboard_feed(t.sim, *t.m);
            t.settle();
            EXPECT_EQ(t.typed().size(), n) << c.per_feed;
        }
        EXPECT_EQ(t.frames, c.frames) << c.per_feed;
    }
}

TEST(KeyboardSimulation, AMachineThatReadsNoKeysKeepsTheText) {
    Typing t;
    keyboard_simulation_start_text(t.sim, "AB\rC\r");
    keyboard_feed(t.sim, *t.m);
    t.settle();
    t.m->regs.pc = endless_program;
    for (int i = 0; i < 3; ++i) {
        uint64_t before = t.m->cycle_count;
        EXPECT_EQ(keyboard_feed(t.sim, *t.m), KeyboardFeedResult::waiting);
        // The feed ran the machine for the bound, give or take one instruction.
        EXPECT_GE(t.m->cycle_count - before, uint64_t(keyboard_feed_wait_cycles));
        EXPECT_LT(t.m->cycle_count - before, uint64_t(keyboard_feed_wait_cycles + 12));
        EXPECT_EQ(t.sim.state, KeyboardSimulationState::running);
        EXPECT_EQ(t.sim.index, 3u);
    }
    EXPECT_EQ(t.typed(), bytes_of("AB\r"));
    EXPECT_EQ(t.frames, 4); // the screen is still drawn
    // The tick lets the machine run normally meanwhile.
    EXPECT_TRUE(keyboard_simulation_tick(t.sim, *t.m));

    // A program that is busy for a while: typing resumes when it reads keys again.
    t.m->regs.pc = busy_program;
    int waits = 0;
    KeyboardFeedResult r;
    while ((r = keyboard_feed(t.sim, *t.m)) == KeyboardFeedResult::waiting) ASSERT_LT(++waits, 10);
    EXPECT_EQ(r, KeyboardFeedResult::fed);
    EXPECT_GE(waits, 3); // 400,000 cycles against a bound of 100,000 per feed
    t.settle();
    EXPECT_EQ(t.typed(), bytes_of("AB\rC\r"));
}

TEST(KeyboardSimulation, TheWaitEndsOnAnUndefinedOpcode) {
    Typing t;
    keyboard_simulation_start_text(t.sim, "A");
    t.m->regs.pc = 0x0300; // RAM is $00 after a hard reset: not an instruction
    EXPECT_EQ(keyboard_feed(t.sim, *t.m), KeyboardFeedResult::waiting);
    EXPECT_EQ(t.sim.index, 0u);
}

TEST(KeyboardSimulation, NoSynchronisationWithoutThe14KBasic) {
    // An 8 KB image that runs through $C9CD endlessly: its instruction there is not a key loop.
    Bytes basic8(basic8_rom_bytes, 0x01); // NOP
    basic8[0x1FFD] = 0x7E;                // JMP $C000
    basic8[0x1FFE] = 0xC0;
    basic8[0x1FFF] = 0x00;
    Bytes monitor(monitor_rom_bytes, 0x01);
    monitor[0x7FE] = 0xC0; // reset vector $C000
    monitor[0x7FF] = 0x00;
    Typing t;
    t.m->roms.basic8 = basic8.data();
    t.m->roms.monitor = monitor.data();
    hard_reset(*t.m, 0, 1);
    keyboard_simulation_start_text(t.sim, "A");
    EXPECT_EQ(keyboard_feed(t.sim, *t.m), KeyboardFeedResult::waiting);
    EXPECT_EQ(t.m->io_page[6], 0xFF); // no key was placed
    EXPECT_EQ(t.sim.index, 0u);
}

TEST(KeyboardSimulation, TheKeyLoopDependsOnTheFirmware) {
    Typing t;
    ASSERT_TRUE(key_loop(*t.m));
    EXPECT_EQ(key_loop(*t.m)->wait, 0xC9CD);
    EXPECT_EQ(key_loop(*t.m)->read, 0xC9C8);

    // The 8 KB configuration: only a monitor with TST $8007 at $F830 and LDAA $8006 at $F835.
    Bytes monitor(monitor_rom_bytes, 0x01);
    t.m->roms.monitor = monitor.data();
    hard_reset(*t.m, 0, 1);
    EXPECT_FALSE(key_loop(*t.m));
    const uint8_t tst[] = {0x7D, 0x80, 0x07}, ldaa[] = {0xB6, 0x80, 0x06};
    std::copy(std::begin(tst), std::end(tst), monitor.begin() + 0x30);
    hard_reset(*t.m, 0, 1);
    EXPECT_FALSE(key_loop(*t.m));
    std::copy(std::begin(ldaa), std::end(ldaa), monitor.begin() + 0x35);
    hard_reset(*t.m, 0, 1);
    ASSERT_TRUE(key_loop(*t.m));
    EXPECT_EQ(key_loop(*t.m)->wait, 0xF830);
    EXPECT_EQ(key_loop(*t.m)->read, 0xF835);
    hard_reset(*t.m, 2, 1);
    EXPECT_FALSE(key_loop(*t.m));
}

TEST(KeyboardSimulation, TickFeedsTenLinesAtMost) {
    Typing t;
    std::string text;
    for (int i = 0; i < 15; ++i) text += char('A' + i) + std::string("\r");
    keyboard_simulation_start_text(t.sim, text);
    EXPECT_FALSE(keyboard_simulation_tick(t.sim, *t.m)); // still typing: no ordinary slice
    t.settle();
    EXPECT_EQ(t.typed().size(), 20u);
    EXPECT_EQ(t.frames, 10);
    EXPECT_TRUE(keyboard_simulation_tick(t.sim, *t.m)); // the rest, then the end of the text
    t.settle();
    EXPECT_EQ(t.typed(), bytes_of(text));
    EXPECT_EQ(t.sim.state, KeyboardSimulationState::idle);

    // Stopping in the middle types nothing more.
    keyboard_simulation_start_text(t.sim, "XYZ\rXYZ\r");
    keyboard_simulation_stop(t.sim);
    EXPECT_TRUE(keyboard_simulation_tick(t.sim, *t.m));
    EXPECT_EQ(t.typed(), bytes_of(text));
}

TEST(KeyboardSimulation, LoadingTexts) {
    std::string tmpl = (fs::temp_directory_path() / "kelvane-type-XXXXXX").string();
    fs::path dir = ::mkdtemp(tmpl.data());
    { std::ofstream(dir / "listing.txt", std::ios::binary) << std::string("1\0 2\0\r", 6); }
    KeyboardSimulation sim;
    EXPECT_TRUE(keyboard_simulation_load_file(sim, (dir / "listing.txt").string()));
    EXPECT_EQ(sim.text, (Bytes{'1', ' ', ' ', '2', ' ', '\r', 0})); // zero bytes become spaces

    struct Case {
        const char* what;
        std::function<bool(KeyboardSimulation&)> load;
        Bytes text;
    };
    const std::string missing = (dir / "none.txt").string(), folder = dir.string(),
                      pipe = (dir / "pipe.txt").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    const Case cases[] = {
        {"missing file", [&](auto& s) { return keyboard_simulation_load_file(s, missing); }, {}},
        {"a folder", [&](auto& s) { return keyboard_simulation_load_file(s, folder); }, {}},
        {"a pipe", [&](auto& s) { return keyboard_simulation_load_file(s, pipe); }, {}},
        {"clipboard text up to its zero",
         [](auto& s) { return keyboard_simulation_load_text(s, std::string("AB\0CD", 5)); },
         Bytes{'A', 'B', 0}},
        {"empty clipboard text", [](auto& s) { return keyboard_simulation_load_text(s, ""); }, {}},
    };
    for (const Case& c : cases) {
        KeyboardSimulation s;
        keyboard_simulation_load_text(s, "old text");
        s.index = 3;
        EXPECT_EQ(c.load(s), !c.text.empty()) << c.what;
        EXPECT_EQ(s.text, c.text) << c.what; // the old text is gone either way
        EXPECT_EQ(s.index, 0u) << c.what;
    }

    // Starting with nothing loaded still runs; the next feed finds no text and stops.
    Typing t;
    keyboard_simulation_start_file(t.sim, missing);
    EXPECT_EQ(t.sim.state, KeyboardSimulationState::running);
    EXPECT_EQ(t.sim.text_file_path, missing);
    EXPECT_EQ(keyboard_feed(t.sim, *t.m), KeyboardFeedResult::idle);
    EXPECT_EQ(t.sim.state, KeyboardSimulationState::idle);
    fs::remove_all(dir);
}

} // namespace
