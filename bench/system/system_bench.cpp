// The whole system at work, in host time: the built-in BASIC printing text that scrolls the
// screen, through the processor, the memory map, the terminal and the picture. Counters:
// characters shown per host second, and how many times faster than the real machine at
// 1,000 kHz the emulation runs. Figures only; nothing here passes or fails.
#include "shell/system.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

struct Counting {
    System* s = nullptr;
    void (*put_char)(void*, uint8_t) = nullptr;
    uint64_t chars = 0;
};

void basic_print_loop(benchmark::State& state) {
    auto s = std::make_unique<System>();
    s->roms = system_find_roms("/nonexistent/", builtin_images());
    system_init(*s);
    system_hard_reset(*s);
    // Count what reaches the terminal, then pass it on as the system does. The devices share
    // the system as their context, so the count lives beside it.
    static Counting counting;
    counting = {s.get(), s->machine.devices.terminal_put_char, 0};
    s->machine.devices.terminal_put_char = [](void*, uint8_t code) {
        ++counting.chars;
        counting.put_char(counting.s, code);
    };
    keyboard_simulation_start_text(
        s->keyboard_simulation,
        "10 PRINT \"THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG\";I:I=I+1:GOTO 10\rRUN\r");
    for (int i = 0; i < 200 && s->keyboard_simulation.state != KeyboardSimulationState::idle; ++i)
        system_tick(*s);

    const int slice = 78'000; // one 78 ms tick at 1,000 kHz
    uint64_t start_chars = counting.chars;
    uint64_t start_cycles = s->machine.cycle_count;
    for (auto _ : state) run_slice(s->machine, slice, false);
    double chars = static_cast<double>(counting.chars - start_chars);
    double cycles = static_cast<double>(s->machine.cycle_count - start_cycles);
    state.counters["chars_per_s"] = benchmark::Counter(chars, benchmark::Counter::kIsRate);
    state.counters["times_real_speed"] =
        benchmark::Counter(cycles / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(basic_print_loop)->Unit(benchmark::kMillisecond);

} // namespace
