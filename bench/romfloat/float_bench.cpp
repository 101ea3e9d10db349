// Emulated cost of the BASIC's floating-point routines, in 6803 cycles per call (the
// "cycles" counter; at 1,000 kHz a cycle is a microsecond). Figures only; nothing here passes
// or fails. Each routine is called through the test harness (tests/rom/float/harness.asm); the
// harness's own jsr and jmp (12 cycles) are taken off. "random" benchmarks average over a fixed
// set of operands with full mantissas and mixed exponents; the others use one typical operand.
#include "tests/rom/float/fp_rig.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Taken off once per call, since rig.cycles is read after each call as that call's own count.
constexpr long harness_cycles = 12;

// The seed is fixed, so repeated runs of one build draw the same operands. A mantissa in [0.5, 1)
// and an exponent from -20 to 20 give magnitudes from 2^-21 up to just under 2^20, and never zero.
std::vector<double> operands(int count) {
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> mant(0.5, 1.0);
    std::uniform_int_distribution<int> expo(-20, 20);
    std::vector<double> v;
    // Every third value, from index 0, is negative. Neighbours therefore pair as (-,+), (+,+) or
    // (+,-), never as two negatives.
    for (int i = 0; i < count; ++i)
        v.push_back(fprig::representable(std::ldexp(mant(gen), expo(gen)) * (i % 3 ? 1 : -1)));
    return v;
}

// The host time the library reports is the emulator's speed; the figure for the routine is the
// "cycles" counter, averaged here by hand over the calls.
void run_binary(benchmark::State& state, const char* routine, double a, double b) {
    // Built before the timed loop, so its setup is not measured; all iterations share this one
    // rig.
    fprig::Rig rig(ROMFLOAT_LISTING);
    long cycles = 0, calls = 0;
    for (auto _ : state) {
        rig.binary(routine, a, b);
        cycles += rig.cycles - harness_cycles;
        ++calls;
    }
    state.counters["cycles"] = static_cast<double>(cycles) / static_cast<double>(calls);
    // Looked at after the loop, outside the timed part; an error marks the whole benchmark as
    // failed instead of letting its figure pass for a real one.
    if (rig.error != fprig::none || !rig.failure.empty()) state.SkipWithError("call failed");
}

void run_binary_random(benchmark::State& state, const char* routine) {
    fprig::Rig rig(ROMFLOAT_LISTING);
    // 257 values make 256 overlapping pairs: the last, at index 255, reads v[255] and v[256].
    auto v = operands(257);
    long cycles = 0, calls = 0, worst = 0;
    size_t i = 0;
    for (auto _ : state) {
        // The pairs repeat after 256 calls, so a run of 300 iterations counts the first 44 pairs
        // twice in the average.
        rig.binary(routine, v[i % 256], v[i % 256 + 1]);
        long c = rig.cycles - harness_cycles;
        cycles += c;
        worst = std::max(worst, c);
        ++calls;
        ++i;
    }
    state.counters["cycles"] = static_cast<double>(cycles) / static_cast<double>(calls);
    state.counters["worst"] = static_cast<double>(worst);
}

void run_unary(benchmark::State& state, const char* routine, double x) {
    fprig::Rig rig(ROMFLOAT_LISTING);
    long cycles = 0, calls = 0;
    for (auto _ : state) {
        rig.unary(routine, x);
        cycles += rig.cycles - harness_cycles;
        ++calls;
    }
    state.counters["cycles"] = static_cast<double>(cycles) / static_cast<double>(calls);
    if (rig.error != fprig::none || !rig.failure.empty()) state.SkipWithError("call failed");
}

void run_print(benchmark::State& state, double x) {
    fprig::Rig rig(ROMFLOAT_LISTING);
    long cycles = 0, calls = 0;
    for (auto _ : state) {
        // Keeps the compiler from discarding the printed result, which nothing else uses.
        benchmark::DoNotOptimize(rig.print(x));
        cycles += rig.cycles - harness_cycles;
        ++calls;
    }
    state.counters["cycles"] = static_cast<double>(cycles) / static_cast<double>(calls);
}

void run_parse(benchmark::State& state, const char* text) {
    fprig::Rig rig(ROMFLOAT_LISTING);
    long cycles = 0, calls = 0;
    // Written once for all iterations, so the figures rely on the routine leaving the text as it
    // was.
    rig.poke_text(0x300, text);
    for (auto _ : state) {
        // X points the routine at the text. It is set before each call because the registers live
        // on in the rig and a call may leave X elsewhere.
        rig.m->regs.x = 0x300;
        rig.call("fp_from_string");
        cycles += rig.cycles - harness_cycles;
        ++calls;
    }
    state.counters["cycles"] = static_cast<double>(cycles) / static_cast<double>(calls);
}

const double pi = 3.14159265358979, e = 2.71828182845905;

} // namespace

// The arguments after the case name are passed on behind the state. The function's name is part of
// the benchmark's, so "add" can be used again for run_binary_random below.
BENCHMARK_CAPTURE(run_binary, add, "fp_add", pi, e);
BENCHMARK_CAPTURE(run_binary, sub, "fp_sub", pi, e);
BENCHMARK_CAPTURE(run_binary, mul, "fp_mul", pi, e);
BENCHMARK_CAPTURE(run_binary, div, "fp_div", pi, e);
// Small whole numbers have few mantissa bits set (12 is 1.5 x 2^3, 34 is 1.0625 x 2^5); set
// against pi and e, they show how far the cost depends on the operands.
BENCHMARK_CAPTURE(run_binary, mul_integers, "fp_mul", 12, 34);
BENCHMARK_CAPTURE(run_binary, add_integers, "fp_add", 12, 1);
BENCHMARK_CAPTURE(run_binary, mul_by_integer, "fp_mul", pi, 3);
BENCHMARK_CAPTURE(run_binary, div_by_integer, "fp_div", pi, 3);
BENCHMARK_CAPTURE(run_binary, cmp, "fp_cmp", pi, e);
BENCHMARK_CAPTURE(run_binary_random, add, "fp_add");
BENCHMARK_CAPTURE(run_binary_random, mul, "fp_mul");
BENCHMARK_CAPTURE(run_binary_random, div, "fp_div");
BENCHMARK_CAPTURE(run_binary, pow_integer, "fp_pow", 1.5, 10);
BENCHMARK_CAPTURE(run_binary, pow_general, "fp_pow", 1.5, 2.5);
BENCHMARK_CAPTURE(run_unary, int, "fp_int", -123.456);
BENCHMARK_CAPTURE(run_unary, to_int16, "fp_to_int16", 1234.5);
BENCHMARK_CAPTURE(run_unary, sqr, "fp_sqr", 2);
BENCHMARK_CAPTURE(run_unary, sin, "fp_sin", 1);
BENCHMARK_CAPTURE(run_unary, cos, "fp_cos", 1);
BENCHMARK_CAPTURE(run_unary, tan, "fp_tan", 1);
BENCHMARK_CAPTURE(run_unary, atn, "fp_atn", 0.5);
BENCHMARK_CAPTURE(run_unary, log, "fp_log", 10);
BENCHMARK_CAPTURE(run_unary, exp, "fp_exp", 2);
BENCHMARK_CAPTURE(run_unary, rnd, "fp_rnd", 1);
BENCHMARK_CAPTURE(run_print, integer, 12345);
BENCHMARK_CAPTURE(run_print, fraction, 1.0 / 3);
BENCHMARK_CAPTURE(run_print, large, 6.02214076e23);
BENCHMARK_CAPTURE(run_parse, integer, "12345");
BENCHMARK_CAPTURE(run_parse, fraction, "3.14159265");
BENCHMARK_CAPTURE(run_parse, exponent, "6.02214076E23");

BENCHMARK_MAIN();
