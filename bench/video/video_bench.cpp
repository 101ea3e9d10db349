// Host-time cost of the screen: characters per second through the memory map, scrolls, and
// reading or saving the picture. Figures only; nothing here passes or fails.
//
// The text benchmarks drive the terminal through the memory map the way the firmware's output
// routine does, from a C++ loop standing in for it (no instructions are emulated): one
// mem_write to $8004 and the $3C strobe to $8005 per code (with the $34 that follows), the
// cursor word moved after each code for the 14 KB BASIC, plain carriage return and line feed
// for the 8 KB one. Each
// iteration prints a screenful, 16 lines of 63 characters, so every line feed past the first
// screen scrolls, and then takes the picture (frame_settle), as a display would; "one
// character" takes it after every character.
#include "core/machine.h"
#include "display/screenshot.h"
#include "video/screen_reader.h"
#include "video/terminal.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

struct Rig {
    std::unique_ptr<Machine> m = std::make_unique<Machine>();
    std::unique_ptr<FrameBuffer> fb = std::make_unique<FrameBuffer>();
    TerminalState t;

    explicit Rig(int basic_variant) {
        m->devices.context = this;
        m->devices.terminal_put_char = [](void* c, uint8_t code) {
            auto* rig = static_cast<Rig*>(c);
            terminal_put_char(rig->t, *rig->fb, *rig->m, code);
        };
        select_configuration(*m, basic_variant, 1);
        clear_memory(*m);
        terminal_reset(t, *fb);
    }
    void send(uint8_t code) {
        mem_write(*m, 0x8004, code);
        mem_write(*m, 0x8005, 0x3C);
        mem_write(*m, 0x8005, 0x34);
    }
    int shadow() const { return m->ram[0xFC] << 8 | m->ram[0xFD]; }
    void set_shadow(int cell) {
        mem_write(*m, 0x00FC, static_cast<uint8_t>(cell >> 8));
        mem_write(*m, 0x00FD, static_cast<uint8_t>(cell));
    }
};

std::string screenful_line(int n) {
    std::string line;
    for (int k = 0; k < 63; ++k) line += static_cast<char>('!' + (n + k) % 90);
    return line;
}

void print_screenfuls_14k(benchmark::State& state) {
    Rig rig(1);
    int64_t codes = 0;
    for (auto _ : state) {
        for (int n = 0; n < 16; ++n) {
            for (char ch : screenful_line(n)) {
                int cell = rig.shadow();
                rig.send(static_cast<uint8_t>(ch));
                rig.set_shadow(cell == 1023 ? 960 : cell + 1);
            }
            int cell = rig.shadow();
            rig.send(13);
            rig.set_shadow(cell / 64 * 64);
            rig.send(10);
            if (cell < 960) rig.set_shadow(cell / 64 * 64 + 64);
            codes += 65;
        }
        frame_settle(*rig.fb);
    }
    state.SetItemsProcessed(codes);
    state.counters["scrolls/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * 16,
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK(print_screenfuls_14k)->Name("text/14KB: screenfuls with scrolling (codes/s)");

void print_screenfuls_8k(benchmark::State& state) {
    Rig rig(0);
    int64_t codes = 0;
    for (auto _ : state) {
        for (int n = 0; n < 16; ++n) {
            for (char ch : screenful_line(n)) rig.send(static_cast<uint8_t>(ch));
            rig.send(13);
            rig.send(10);
            codes += 65;
        }
        frame_settle(*rig.fb);
    }
    state.SetItemsProcessed(codes);
}
BENCHMARK(print_screenfuls_8k)->Name("text/8KB teletype: screenfuls with scrolling (codes/s)");

void characters_without_scrolling(benchmark::State& state) {
    Rig rig(1);
    int cell = 0;
    for (auto _ : state) {
        rig.set_shadow(cell);
        rig.send('A' + cell % 26);
        frame_settle(*rig.fb);
        cell = (cell + 1) % 1000;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(characters_without_scrolling)->Name("text/14KB: one character, no scroll (codes/s)");

void scroll(benchmark::State& state) {
    Rig rig(1);
    for (auto _ : state) {
        terminal_scroll(rig.t, *rig.fb);
        frame_settle(*rig.fb);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(scroll)->Name("picture: scroll one line (scrolls/s)");

void read_screen(benchmark::State& state) {
    Rig rig(0);
    for (int n = 0; n < 16; ++n) {
        for (char ch : screenful_line(n)) rig.send(static_cast<uint8_t>(ch));
        rig.send(13);
        if (n < 15) rig.send(10);
    }
    for (auto _ : state) benchmark::DoNotOptimize(screen_read(*rig.fb, rig.t));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(read_screen)->Name("picture: screen reader, full screen (reads/s)");

void bmp(benchmark::State& state) {
    Rig rig(1);
    for (auto _ : state) benchmark::DoNotOptimize(bmp_image(*rig.fb));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(bmp)->Name("picture: BMP image in memory (images/s)");

} // namespace

BENCHMARK_MAIN();
