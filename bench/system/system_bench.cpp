// The whole system at work, in host time: the built-in BASIC through the processor, the memory
// map, the terminal and the picture, as the program runs it. Figures only; nothing here passes
// or fails.
//
// - basic_print_loop: a BASIC loop printing a line per pass, the screen scrolling, in slices of
//   one tick at 1,000 kHz; counters: characters shown per host second and how many times
//   faster than the real machine at 1,000 kHz the emulation runs.
// - print_scrolling_9999kHz, arithmetic_loop_9999kHz: ticks at the fastest clock (9,999 kHz x
//   78 ms) of a printing, scrolling loop and of a loop that only computes; the label says how
//   many times faster than real time at that clock the host runs them.
// - ready_prompt_9999kHz: ticks at the fastest clock of the READY prompt waiting for a key.
// - typing: a listing typed through the keyboard simulation as the timer tick does it; the
//   label gives the emulated MHz the host keeps up while typing.
//
// The picture is taken after every tick, as the desktop program shows it (frame_settle: the
// cells drawn since are put into pixels then).
//
//   build/bin/kelvane_bench_system
#include "shell/system.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

struct Counting {
    System* s = nullptr;
    void (*put_char)(void*, uint8_t) = nullptr;
    uint64_t chars = 0;
};

std::unique_ptr<System> boot() {
    auto s = std::make_unique<System>();
    s->roms = system_find_roms("/nonexistent/", builtin_images());
    system_init(*s);
    system_hard_reset(*s);
    return s;
}

// Types `text` as the timer ticks do, until the simulation is done.
void type_all(System& s, const std::string& text) {
    keyboard_simulation_start_text(s.keyboard_simulation, text);
    for (int i = 0; i < 100000 && s.keyboard_simulation.state != KeyboardSimulationState::idle; ++i)
        system_tick(s);
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void label(benchmark::State& state, const char* format, double value) {
    char text[80];
    std::snprintf(text, sizeof text, format, value);
    state.SetLabel(text);
}

void basic_print_loop(benchmark::State& state) {
    auto s = boot();
    // Count what reaches the terminal, then pass it on as the system does. The devices share
    // the system as their context, so the count lives beside it.
    static Counting counting;
    counting = {s.get(), s->machine.devices.terminal_put_char, 0};
    s->machine.devices.terminal_put_char = [](void*, uint8_t code) {
        ++counting.chars;
        counting.put_char(counting.s, code);
    };
    type_all(*s, "10 PRINT \"THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG\";I:I=I+1:GOTO 10\rRUN\r");

    const int slice = 78'000; // one 78 ms tick at 1,000 kHz
    uint64_t start_chars = counting.chars;
    uint64_t start_cycles = s->machine.cycle_count;
    for (auto _ : state) {
        run_slice(s->machine, slice, false);
        frame_settle(s->frame);
    }
    double chars = static_cast<double>(counting.chars - start_chars);
    double cycles = static_cast<double>(s->machine.cycle_count - start_cycles);
    state.counters["chars_per_s"] = benchmark::Counter(chars, benchmark::Counter::kIsRate);
    state.counters["times_real_speed"] =
        benchmark::Counter(cycles / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(basic_print_loop)->Unit(benchmark::kMillisecond);

// Ticks at 9,999 kHz after `typed` (a program and its RUN, or nothing: the READY prompt); the
// label: times faster than real time.
void fastest_clock_ticks(benchmark::State& state, const std::string& typed) {
    auto s = boot();
    type_all(*s, typed);
    s->settings.cpu_khz = 9999;
    uint64_t start_cycles = s->machine.cycle_count;
    Clock::time_point start = Clock::now();
    for (auto _ : state) {
        system_tick(*s);
        frame_settle(s->frame);
    }
    double seconds = seconds_since(start);
    double cycles = static_cast<double>(s->machine.cycle_count - start_cycles);
    if (s->machine.last_illegal_opcode) state.SkipWithError("the program met an undefined opcode");
    label(state, "%.0f times real time at 9,999 kHz", cycles / 9.999e6 / seconds);
}

void print_scrolling_9999kHz(benchmark::State& state) {
    fastest_clock_ticks(
        state, "10 PRINT \"THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG\";I:I=I+1:GOTO 10\rRUN\r");
}
BENCHMARK(print_scrolling_9999kHz)->Unit(benchmark::kMillisecond);

void arithmetic_loop_9999kHz(benchmark::State& state) {
    fastest_clock_ticks(state, "10 A=2.5:B=7\r20 C=A*B+I/3-B:I=I+1:GOTO 20\rRUN\r");
}
BENCHMARK(arithmetic_loop_9999kHz)->Unit(benchmark::kMillisecond);

// The READY prompt waiting for a key, ticks at 9,999 kHz: what the desktop program's timer
// costs while nothing happens (the key wait counted off, the cursor blinking, the frame
// interrupt's ticks).
void ready_prompt_9999kHz(benchmark::State& state) {
    fastest_clock_ticks(state, "");
}
BENCHMARK(ready_prompt_9999kHz)->Unit(benchmark::kMillisecond);

// A listing of 100 lines typed as the timer tick types it (40 characters a feed); its ten line
// numbers repeat, so that the program never grows and each iteration types the same.
void typing(benchmark::State& state) {
    auto s = boot();
    type_all(*s, ""); // to the prompt
    for (int i = 0; i < 40; ++i) system_tick(*s);
    std::string listing;
    for (int i = 0; i < 100; ++i)
        listing +=
            std::to_string(10 + i % 10 * 10) + " PRINT \"LINE\";I;TAB(20);A$(I)+\"X\":GOTO 10\r";
    uint64_t start_cycles = s->machine.cycle_count;
    Clock::time_point start = Clock::now();
    for (auto _ : state) type_all(*s, listing);
    double seconds = seconds_since(start);
    double cycles = static_cast<double>(s->machine.cycle_count - start_cycles);
    label(state, "%.0f emulated MHz while typing", cycles / seconds / 1e6);
}
BENCHMARK(typing)->Unit(benchmark::kMillisecond);

} // namespace
