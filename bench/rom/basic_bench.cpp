// How long the two BASICs take for classic benchmark loops and for typing a listing, in
// emulated time: the counter "emulated_s" is the machine's cycles divided by 1,000,000 (the
// usual 1,000 kHz clock). The host time Google Benchmark prints is the emulator's own speed.
//
// bm1-bm8 are the eight programs of the classic magazine benchmark suite of the late seventies,
// typed unchanged, timed from RUN until the prompt comes back; the 8 KB BASIC runs the seven
// without LOG and SIN.
#include "core/cpu.h"
#include "rom/basic8/basic8_rom.h"
#include "rom/monitor/monitor_rom.h"
#include "tests/rom/basic14/basic_rig.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <string_view>

namespace {

// --- The classic suite -------------------------------------------------------------------------

const char* const bm1 = "100 PRINT \"S\"\n"
                        "200 FOR K=1 TO 1000\n"
                        "300 NEXT K\n"
                        "400 PRINT \"E\"\n"
                        "500 END\n";
// The same 1000 rounds as bm1, but counted by an assignment and closed by IF and a jump to a line
// number instead of FOR and NEXT.
const char* const bm2 = "100 PRINT \"S\"\n"
                        "200 K=0\n"
                        "300 K=K+1\n"
                        "400 IF K<1000 THEN 300\n"
                        "500 PRINT \"E\"\n"
                        "600 END\n";
// Adds one assignment with four operations to the loop of bm2, with K as every operand.
const char* const bm3 = "100 PRINT \"S\"\n"
                        "200 K=0\n"
                        "300 K=K+1\n"
                        "400 A=K/K*K+K-K\n"
                        "500 IF K<1000 THEN 300\n"
                        "600 PRINT \"E\"\n"
                        "700 END\n";
const char* const bm4 = "100 PRINT \"S\"\n"
                        "200 K=0\n"
                        "300 K=K+1\n"
                        "400 A=K/2*3+4-5\n"
                        "500 IF K<1000 THEN 300\n"
                        "600 PRINT \"E\"\n"
                        "700 END\n";
const char* const bm5 = "100 PRINT \"S\"\n"
                        "200 K=0\n"
                        "300 K=K+1\n"
                        "400 A=K/2*3+4-5\n"
                        "500 GOSUB 820\n"
                        "600 IF K<1000 THEN 300\n"
                        "700 PRINT \"E\"\n"
                        "800 END\n"
                        "820 RETURN\n";
// Adds a DIM and an empty inner loop of 5 passes to bm5, which makes 5000 inner passes in all. M
// is not used yet.
const char* const bm6 = "100 PRINT \"S\"\n"
                        "200 K=0\n"
                        "250 DIM M(5)\n"
                        "300 K=K+1\n"
                        "400 A=K/2*3+4-5\n"
                        "500 GOSUB 820\n"
                        "600 FOR L=1 TO 5\n"
                        "700 NEXT L\n"
                        "800 IF K<1000 THEN 300\n"
                        "810 PRINT \"E\"\n"
                        "815 END\n"
                        "820 RETURN\n";
const char* const bm7 = "100 PRINT \"S\"\n"
                        "200 K=0\n"
                        "250 DIM M(5)\n"
                        "300 K=K+1\n"
                        "400 A=K/2*3+4-5\n"
                        "500 GOSUB 820\n"
                        "600 FOR L=1 TO 5\n"
                        "650 M(L)=A\n"
                        "700 NEXT L\n"
                        "800 IF K<1000 THEN 300\n"
                        "810 PRINT \"E\"\n"
                        "815 END\n"
                        "820 RETURN\n";
const char* const bm8 = "100 PRINT \"S\"\n"
                        "200 K=0\n"
                        "300 K=K+1\n"
                        "330 A=K^2\n"
                        "340 B=LOG(K)\n"
                        "350 C=SIN(K)\n"
                        "400 IF K<100 THEN 300\n"
                        "500 PRINT \"E\"\n"
                        "600 END\n";

// --- The 14 KB BASIC ---------------------------------------------------------------------------

// Enters the program, then measures RUN until the prompt comes back.
void run_program(benchmark::State& state, const char* program) {
    // Overwritten in each iteration, so the counter reports the last run and not a sum or a mean.
    double emulated = 0;
    for (auto _ : state) {
        // A fresh rig for each iteration keeps earlier programs and variables out. Its set-up and
        // the typing count in the host time but not in emulated_s.
        BasicRig r;
        if (!r.enter(program) || !r.send("RUN\n")) {
            state.SkipWithError("the program could not be entered");
            return;
        }
        // Read only after RUN has been sent, so entering the listing is left out of the emulated
        // time.
        uint64_t start = r.cycles;
        if (!r.run_to_key(2'000'000'000)) {
            state.SkipWithError("the program did not end");
            return;
        }
        emulated = static_cast<double>(r.cycles - start) / 1e6;
    }
    state.counters["emulated_s"] = emulated;
}

// BENCHMARK registers functions that take only the state, so each listing gets a small wrapper
// that passes it on.
void basic14_bm1(benchmark::State& s) {
    run_program(s, bm1);
}
void basic14_bm2(benchmark::State& s) {
    run_program(s, bm2);
}
void basic14_bm3(benchmark::State& s) {
    run_program(s, bm3);
}
void basic14_bm4(benchmark::State& s) {
    run_program(s, bm4);
}
void basic14_bm5(benchmark::State& s) {
    run_program(s, bm5);
}
void basic14_bm6(benchmark::State& s) {
    run_program(s, bm6);
}
void basic14_bm7(benchmark::State& s) {
    run_program(s, bm7);
}
void basic14_bm8(benchmark::State& s) {
    run_program(s, bm8);
}

// Unlike bm1, the loop sits on a single line and prints nothing.
void empty_for_loop(benchmark::State& s) {
    run_program(s, "10 FOR I=1 TO 1000:NEXT I");
}
// A holds a fraction and B a whole number, and each round does a multiplication, an addition, a
// division and a subtraction.
void arithmetic_loop(benchmark::State& s) {
    run_program(s, "10 A=2.5:B=7\n20 FOR I=1 TO 1000\n30 C=A*B+I/3-B\n40 NEXT I");
}
void gosub_loop(benchmark::State& s) {
    run_program(s, "10 FOR I=1 TO 1000:GOSUB 100:NEXT I:END\n100 RETURN");
}
void sin_log_loop(benchmark::State& s) {
    run_program(s, "10 FOR I=1 TO 100\n20 A=SIN(I)+LOG(I)\n30 NEXT I");
}
// Each round builds new texts for A$ and B$, so the texts of the round before are left as garbage.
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
    // The lines are numbered 10 to 1000. The program is never run, so what its statements do does
    // not matter, only their length and content as input.
    for (int i = 1; i <= 100; ++i)
        listing += std::to_string(i * 10) + " PRINT \"LINE\";I;TAB(20);A$(I)+\"X\":GOTO 10\n";
    double emulated = 0;
    for (auto _ : state) {
        BasicRig r;
        // Brings the machine to its first key wait before the clock is read, so start-up is not
        // counted as typing.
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

// --- The 8 KB BASIC ----------------------------------------------------------------------------

// The 8 KB configuration with no devices but the keys (the BASIC's output is not looked at):
// the monitor's B starts the BASIC, keys go in at the monitor's key wait.
struct Basic8Machine {
    std::unique_ptr<Machine> machine = std::make_unique<Machine>();
    // Refers to the object machine owns, so it must stay declared after machine.
    Machine& m = *machine;
    // Advanced only in run_to_key, by the cycles of each completed step, interrupt handling
    // included.
    uint64_t cycles = 0;
    // The value of cycles at which the next interrupt is due. At 1,000 kHz, 51200 cycles are 51.2
    // ms.
    uint64_t next_irq = 51200;

    // Leaves the machine just reset. The first run_to_key carries it through start-up to the
    // monitor's key wait.
    Basic8Machine() {
        m.roms.monitor = builtin_monitor;
        m.roms.basic8 = builtin_basic8;
        hard_reset(m, 0, 0);
    }
    // Steps the processor until pc is at the key wait, and returns true at once, with no cycles
    // spent, if it is already there. The budget counts from this call; the default is 50 emulated
    // seconds.
    bool run_to_key(uint64_t budget = 50'000'000) {
        uint64_t end = cycles + budget;
        while (m.regs.pc != monitor_key_wait_address) {
            StepResult r = cpu_step(m);
            // Gives up on an illegal opcode or a used-up budget. The step that ends the run this
            // way is not added to cycles.
            if (r.illegal || cycles >= end) return false;
            cycles += static_cast<uint64_t>(r.cycles);
            if (cycles >= next_irq) {
                // Moves on from the due time and not from cycles, so a late step causes no drift:
                // an interrupt raised at 51203 is still followed by one due at 102400.
                next_irq += 51200;
                raise_irq(m);
            }
        }
        return true;
    }
    // Returns once the last key is handed over, not when it has been handled; the next run_to_key
    // does that work.
    bool send(std::string_view text) {
        for (char ch : text) {
            if (!run_to_key()) return false;
            // The listings end their lines with a newline, while Return is passed to the machine
            // as 0x0D.
            m.io_page[6] = ch == '\n' ? 0x0D : static_cast<uint8_t>(ch);
            m.io_page[7] = 0x80;
            // Takes pc off the wait address. If it stayed there, the next run_to_key would return
            // at once and the next character would overwrite this one.
            m.regs.pc = monitor_key_read_address;
        }
        return true;
    }
};

void run_program8(benchmark::State& state, const char* program) {
    double emulated = 0;
    for (auto _ : state) {
        Basic8Machine r;
        // The first send also runs the monitor's start-up, and each key has its own default
        // budget.
        if (!r.send("B\n") || !r.send(program) || !r.send("RUN\n")) {
            state.SkipWithError("the program could not be entered");
            return;
        }
        // The Return after RUN has been handed over but not yet processed, so the time includes
        // handling it.
        uint64_t start = r.cycles;
        // Any return to the key wait counts as the end, so a program that asks for input cannot be
        // timed this way. The budget is 2000 emulated seconds.
        if (!r.run_to_key(2'000'000'000)) {
            state.SkipWithError("the program did not end");
            return;
        }
        emulated = static_cast<double>(r.cycles - start) / 1e6;
    }
    state.counters["emulated_s"] = emulated;
}

// These use the same listings as the basic14 set, so emulated_s can be compared program by
// program.
void basic8_bm1(benchmark::State& s) {
    run_program8(s, bm1);
}
void basic8_bm2(benchmark::State& s) {
    run_program8(s, bm2);
}
void basic8_bm3(benchmark::State& s) {
    run_program8(s, bm3);
}
void basic8_bm4(benchmark::State& s) {
    run_program8(s, bm4);
}
void basic8_bm5(benchmark::State& s) {
    run_program8(s, bm5);
}
void basic8_bm6(benchmark::State& s) {
    run_program8(s, bm6);
}
void basic8_bm7(benchmark::State& s) {
    run_program8(s, bm7);
}

// The unit applies to the host time only; emulated_s stays in seconds.
BENCHMARK(basic14_bm1)->Unit(benchmark::kMillisecond);
BENCHMARK(basic14_bm2)->Unit(benchmark::kMillisecond);
BENCHMARK(basic14_bm3)->Unit(benchmark::kMillisecond);
BENCHMARK(basic14_bm4)->Unit(benchmark::kMillisecond);
BENCHMARK(basic14_bm5)->Unit(benchmark::kMillisecond);
BENCHMARK(basic14_bm6)->Unit(benchmark::kMillisecond);
BENCHMARK(basic14_bm7)->Unit(benchmark::kMillisecond);
BENCHMARK(basic14_bm8)->Unit(benchmark::kMillisecond);
BENCHMARK(basic8_bm1)->Unit(benchmark::kMillisecond);
BENCHMARK(basic8_bm2)->Unit(benchmark::kMillisecond);
BENCHMARK(basic8_bm3)->Unit(benchmark::kMillisecond);
BENCHMARK(basic8_bm4)->Unit(benchmark::kMillisecond);
BENCHMARK(basic8_bm5)->Unit(benchmark::kMillisecond);
BENCHMARK(basic8_bm6)->Unit(benchmark::kMillisecond);
BENCHMARK(basic8_bm7)->Unit(benchmark::kMillisecond);
BENCHMARK(empty_for_loop)->Unit(benchmark::kMillisecond);
BENCHMARK(arithmetic_loop)->Unit(benchmark::kMillisecond);
BENCHMARK(gosub_loop)->Unit(benchmark::kMillisecond);
BENCHMARK(sin_log_loop)->Unit(benchmark::kMillisecond);
BENCHMARK(string_loop)->Unit(benchmark::kMillisecond);
// Each size doubles the one before, so linear growth shows as emulated_s roughly doubling from row
// to row.
BENCHMARK(collection)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(type_100_lines)->Unit(benchmark::kMillisecond);

} // namespace
