// The processor's speed on an everyday instruction mix (mix_body.inc) through the real memory
// map: emulated instructions per second and emulated MHz, with the code in RAM and in ROM.
//
//   build/bin/kelvane_bench
#include "core/cpu.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

extern const unsigned char bench_mix[256];
extern const unsigned char bench_mix_rom[256];

namespace {

constexpr int max_tick_budget = 9999 * 78; // one tick at the fastest clock

struct Bench {
    std::unique_ptr<Machine> m = std::make_unique<Machine>();
    std::vector<uint8_t> basic14 = std::vector<uint8_t>(basic14_rom_bytes, 0);
    double instructions_per_cycle = 0;

    explicit Bench(bool from_rom) {
        std::memcpy(basic14.data(), bench_mix_rom, sizeof bench_mix_rom);
        m->roms.basic14 = basic14.data();
        hard_reset(*m, 1, 1); // I set: the frame events' interrupts are dropped
        std::memcpy(m->ram + 0x1000, bench_mix, sizeof bench_mix);
        m->regs.pc = from_rom ? 0xC800 : 0x1000;
        // The mix is periodic: count its instructions per cycle once, step by step.
        long cycles = 0;
        constexpr long steps = 2'000'000;
        for (long i = 0; i < steps; ++i) cycles += cpu_step(*m).cycles;
        instructions_per_cycle = static_cast<double>(steps) / static_cast<double>(cycles);
    }
};

void report(benchmark::State& state, double cycles, double instructions) {
    state.counters["emulated_MHz"] = benchmark::Counter(cycles / 1e6, benchmark::Counter::kIsRate);
    state.counters["instructions/s"] =
        benchmark::Counter(instructions, benchmark::Counter::kIsRate);
}

// What the shell's tick does: one run_slice per tick at the fastest clock.
void run_slice_mix(benchmark::State& state, bool from_rom) {
    Bench b(from_rom);
    uint64_t start = b.m->cycle_count;
    for (auto _ : state) {
        run_slice(*b.m, max_tick_budget, false);
        benchmark::DoNotOptimize(b.m->regs);
    }
    if (b.m->last_illegal_opcode) state.SkipWithError("the mix met an undefined opcode");
    auto cycles = static_cast<double>(b.m->cycle_count - start);
    report(state, cycles, cycles * b.instructions_per_cycle);
}

void BM_RunSliceMixFromRam(benchmark::State& state) {
    run_slice_mix(state, false);
}
void BM_RunSliceMixFromRom(benchmark::State& state) {
    run_slice_mix(state, true);
}
BENCHMARK(BM_RunSliceMixFromRam)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunSliceMixFromRom)->Unit(benchmark::kMillisecond);

// The single-step entry the keyboard simulation uses.
void BM_CpuStepMixFromRam(benchmark::State& state) {
    Bench b(false);
    long cycles = 0, instructions = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) cycles += cpu_step(*b.m).cycles;
        instructions += 1000;
    }
    report(state, static_cast<double>(cycles), static_cast<double>(instructions));
}
BENCHMARK(BM_CpuStepMixFromRam);

} // namespace

BENCHMARK_MAIN();
