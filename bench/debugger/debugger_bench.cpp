// How long the debugger's list fills take: a full dump group refresh (4096 disassembly lines
// and 256 dump lines) and the PC list, over memory filled with varied instructions.
#include "debugger/debugger.h"

#include <benchmark/benchmark.h>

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
