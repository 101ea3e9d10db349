// How long the debugger's list fills take: a full dump group refresh (4096 disassembly lines
// and 256 dump lines) and the PC list, over memory filled with varied instructions.
#include "core/cpu.h"
#include "debugger/debugger.h"
#include "debugger/workbench.h"
#include "rom/firmware.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace {

std::unique_ptr<Machine> varied_machine() {
    auto m = std::make_unique<Machine>();
    select_configuration(*m, 2, 1);
    clear_memory(*m);
    for (int a = 0; a < 0x8000; ++a) m->ram[a] = static_cast<uint8_t>(a * 37 + (a >> 8));
    return m;
}

void dump_group_refresh(benchmark::State& state) {
    auto m = varied_machine();
    Settings s;
    s.debug_dump_address = 0x1000;
    DebuggerState d;
    for (auto _ : state) {
        debugger_refresh_dump_group(d, *m, s);
        benchmark::DoNotOptimize(d.dump_listing.data());
    }
    state.counters["listing_lines"] = static_cast<double>(d.dump_listing.size());
}
BENCHMARK(dump_group_refresh)->Unit(benchmark::kMicrosecond);

void pc_list_fill(benchmark::State& state) {
    auto m = varied_machine();
    DebuggerState d;
    for (auto _ : state) {
        debugger_fill_pc_list(d, *m, 0x2000);
        benchmark::DoNotOptimize(d.pc_list.data());
    }
}
BENCHMARK(pc_list_fill)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

// Going backwards on the built-in 14 KB BASIC, booted and running in the debugger's free run
// for about twelve million cycles, with whole-machine copies as the kept states: how far back
// it reaches, what the states take, and what one step back costs (a restore and a run forward
// of up to one interval of instructions).
void going_back(benchmark::State& state, bool whole_history) {
    auto m = std::make_unique<Machine>();
    m->roms.basic14 = builtin_basic14;
    hard_reset(*m, 1, 1);
    Settings s;
    DebuggerState d;
    Workbench w;
    workbench_open(w, *m, mapped_builtin_images(*m));
    w.history.hooks.save = [&m] {
        std::vector<uint8_t> bytes(sizeof(Machine));
        std::memcpy(bytes.data(), m.get(), sizeof(Machine));
        return bytes;
    };
    w.history.hooks.restore = [&m](const std::vector<uint8_t>& bytes) {
        std::memcpy(static_cast<void*>(m.get()), bytes.data(), sizeof(Machine));
        return true;
    };
    history_restart(w.history, *m);
    d.workbench = &w;
    d.run_mode = RunMode::go;
    d.break_box = "0000";
    debugger_exec(d, *m, s);
    while (m->cycle_count < 12'000'000) debugger_tick(d, *m, s);
    state.counters["reach_cycles"] = static_cast<double>(history_reach_cycles(w.history, *m));
    state.counters["reach_instructions"] =
        static_cast<double>(history_reach_instructions(w.history));
    state.counters["kept_KB"] = static_cast<double>(history_bytes(w.history) / 1024);
    for (auto _ : state) {
        // Run back with no breakpoint set goes through the whole kept history to its start.
        bool ok = whole_history ? debugger_run_back(d, w, *m) : debugger_step_back(d, w, *m);
        if (!ok) state.SkipWithError("the history ran out");
    }
    workbench_close(w, *m);
}
void step_back(benchmark::State& state) {
    going_back(state, false);
}
void run_back_through_everything(benchmark::State& state) {
    going_back(state, true);
}
BENCHMARK(step_back)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(run_back_through_everything)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
