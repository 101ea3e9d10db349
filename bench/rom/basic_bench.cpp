// How long the 14 KB BASIC takes for classic benchmark loops and for typing a listing, in
// emulated time: the counter "emulated_s" is the machine's cycles divided by 1,000,000 (the
// usual 1,000 kHz clock). The host time Google Benchmark prints is the emulator's own speed.
#include "tests/rom/basic_rig.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Enters the program, then measures RUN until the prompt comes back.
void run_program(benchmark::State& state, const char* program) {
    double emulated = 0;
    for (auto _ : state) {
        BasicRig r;
        if (!r.enter(program) || !r.send("RUN\n")) {
            state.SkipWithError("the program could not be entered");
            return;
        }
        uint64_t start = r.cycles;
        if (!r.run_to_key(2'000'000'000)) {
            state.SkipWithError("the program did not end");
            return;
        }
        emulated = static_cast<double>(r.cycles - start) / 1e6;
    }
    state.counters["emulated_s"] = emulated;
}

void empty_for_loop(benchmark::State& s) {
    run_program(s, "10 FOR I=1 TO 1000:NEXT I");
}
void arithmetic_loop(benchmark::State& s) {
    run_program(s, "10 A=2.5:B=7\n20 FOR I=1 TO 1000\n30 C=A*B+I/3-B\n40 NEXT I");
}
void gosub_loop(benchmark::State& s) {
    run_program(s, "10 FOR I=1 TO 1000:GOSUB 100:NEXT I:END\n100 RETURN");
}
void sin_log_loop(benchmark::State& s) {
    run_program(s, "10 FOR I=1 TO 100\n20 A=SIN(I)+LOG(I)\n30 NEXT I");
}
void string_loop(benchmark::State& s) {
    run_program(s, "10 FOR I=1 TO 200:A$=STR$(I)+\"ABC\":B$=MID$(A$,2,2):NEXT I");
}

// One collection (FRE) with n live strings and as many dead ones: the time grows linearly.
void collection(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    std::string program = "10 DIM A$(" + std::to_string(n) + "):FOR I=1 TO " + std::to_string(n) +
                          ":A$(I)=\"ABCDEFGHIJ\"+STR$(I):T$=A$(I)+\"X\":NEXT\n"
                          "20 X=FRE(0)\n";
    double emulated = 0;
    for (auto _ : state) {
        BasicRig r(1);
        if (!r.enter(program) || !r.enter("RUN")) {
            state.SkipWithError("the program did not run");
            return;
        }
        // The second collection finds nothing to free: its cost is the pass itself.
        if (!r.send("X=FRE(0)\n")) return;
        uint64_t start = r.cycles;
        r.run_to_key();
        emulated = static_cast<double>(r.cycles - start) / 1e6;
    }
    state.counters["emulated_s"] = emulated;
}

// Typing 100 lines the way the keyboard simulation does, Return included.
void type_100_lines(benchmark::State& state) {
    std::string listing;
    for (int i = 1; i <= 100; ++i)
        listing += std::to_string(i * 10) + " PRINT \"LINE\";I;TAB(20);A$(I)+\"X\":GOTO 10\n";
    double emulated = 0;
    for (auto _ : state) {
        BasicRig r;
        r.run_to_key();
        uint64_t start = r.cycles;
        if (!r.type(listing)) {
            state.SkipWithError("the listing could not be typed");
            return;
        }
        emulated = static_cast<double>(r.cycles - start) / 1e6;
    }
    state.counters["emulated_s"] = emulated;
}

BENCHMARK(empty_for_loop)->Unit(benchmark::kMillisecond);
BENCHMARK(arithmetic_loop)->Unit(benchmark::kMillisecond);
BENCHMARK(gosub_loop)->Unit(benchmark::kMillisecond);
BENCHMARK(sin_log_loop)->Unit(benchmark::kMillisecond);
BENCHMARK(string_loop)->Unit(benchmark::kMillisecond);
BENCHMARK(collection)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(type_100_lines)->Unit(benchmark::kMillisecond);

} // namespace
