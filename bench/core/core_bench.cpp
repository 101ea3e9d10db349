// The processor's speed on an everyday instruction mix (mix_body.inc) through the real memory
// map: emulated MHz (printed as the label, plain) and instructions per second, with the code in
// RAM and in ROM, and the bare switch-dispatch loop of bare_loop.h on the same mix as the
// reference row.
//
//   build/bin/kelvane_bench
#include "bare_loop.h"
#include "core/cpu.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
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

using Clock = std::chrono::steady_clock;

// The emulated clock the host kept up, in plain MHz, as the benchmark's label; instructions per
// second as a counter.
void report(benchmark::State& state, double cycles, double instructions, Clock::time_point start) {
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    char label[64];
    std::snprintf(label, sizeof label, "%.0f MHz", seconds > 0 ? cycles / seconds / 1e6 : 0.0);
    state.SetLabel(label);
    state.counters["instructions/s"] =
        benchmark::Counter(instructions, benchmark::Counter::kIsRate);
}

// What the shell's tick does: one run_slice per tick at the fastest clock.
void run_slice_mix(benchmark::State& state, bool from_rom) {
    Bench b(from_rom);
    uint64_t start = b.m->cycle_count;
    Clock::time_point started = Clock::now();
    for (auto _ : state) {
        run_slice(*b.m, max_tick_budget, false);
        benchmark::DoNotOptimize(b.m->regs);
    }
    if (b.m->last_illegal_opcode) state.SkipWithError("the mix met an undefined opcode");
    auto cycles = static_cast<double>(b.m->cycle_count - start);
    report(state, cycles, cycles * b.instructions_per_cycle, started);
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
    Clock::time_point started = Clock::now();
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) cycles += cpu_step(*b.m).cycles;
        instructions += 1000;
    }
    report(state, static_cast<double>(cycles), static_cast<double>(instructions), started);
}
BENCHMARK(BM_CpuStepMixFromRam);

// The entry the keyboard simulation runs the machine with while it waits for the key loop: no
// periodic events, an address to stop at (here one the mix never reaches).
void BM_RunUntilPcMixFromRam(benchmark::State& state) {
    Bench b(false);
    double cycles = 0;
    Clock::time_point started = Clock::now();
    for (auto _ : state) {
        RunUntilResult r = run_until_pc(*b.m, -1, max_tick_budget);
        if (r.illegal) state.SkipWithError("the mix met an undefined opcode");
        cycles += static_cast<double>(r.cycles);
    }
    report(state, cycles, cycles * b.instructions_per_cycle, started);
}
BENCHMARK(BM_RunUntilPcMixFromRam)->Unit(benchmark::kMillisecond);

// The reference: the same mix in the bare loop over flat memory, the same budget per call. It
// first runs beside the real core for a while and must end in the same registers.
void BM_BareLoopMixReference(benchmark::State& state) {
    Bench b(false);
    auto bare = std::make_unique<BareCpu>();
    std::memcpy(bare->mem + 0x1000, bench_mix, sizeof bench_mix);
    bare->pc = 0x1000;
    bare->cc = 0xD0;
    {
        // Check: both from the start of the mix, the same number of cycles.
        Bench check(false);
        check.m->regs = Registers{};
        check.m->regs.pc = 0x1000;
        check.m->regs.cc = 0xD0;
        std::memset(check.m->ram, 0, 0x8000);
        std::memcpy(check.m->ram + 0x1000, bench_mix, sizeof bench_mix);
        long spent = 0;
        while (spent < 5'000'000) spent += cpu_step(*check.m).cycles;
        long bare_spent = 0;
        while (bare_spent < spent && !bare->stopped) bare_spent += bare_run(*bare, 1);
        const Registers& r = check.m->regs;
        if (bare->stopped || bare_spent != spent || r.a != bare->a || r.b != bare->b ||
            r.x != bare->x || r.s != bare->s || r.pc != bare->pc || r.cc != bare->cc) {
            state.SkipWithError("the bare loop does not run the mix as the core does");
            return;
        }
    }
    double cycles = 0;
    Clock::time_point started = Clock::now();
    for (auto _ : state) {
        cycles += static_cast<double>(bare_run(*bare, max_tick_budget));
        benchmark::DoNotOptimize(bare->pc);
    }
    if (bare->stopped) state.SkipWithError("the bare loop met an opcode outside the mix");
    report(state, cycles, cycles * b.instructions_per_cycle, started);
}
BENCHMARK(BM_BareLoopMixReference)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
