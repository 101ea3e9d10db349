// What the debugger window costs the event loop: one tick of the free run as the window's
// 100 ms timer runs it (5000 instructions with the breakpoint tests, then the register boxes,
// flag digits and I/O ports shown again), and a Refresh of the dump group that fills the two
// lists with 4096 disassembly lines and 256 dump lines. A tick that takes a few milliseconds
// leaves the rest of each 100 ms to the dialog and the main window. Runs on the offscreen
// platform.
#include "debugger/debugger_dialog.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>

#include <memory>

namespace {

struct Bench {
    Settings settings;
    std::unique_ptr<Machine> machine = std::make_unique<Machine>();
    DebuggerState state;
    std::unique_ptr<DebuggerDialog> dialog;

    Bench() {
        select_configuration(*machine, 1, 1);
        // 0100 LDX #$0000 / 0103 INX / 0104 STX $0200 / 0107 LDAA $0200 / 0109 BRA $0103
        const uint8_t loop[] = {0xCE, 0x00, 0x00, 0x08, 0xFF, 0x02, 0x00, 0x96, 0x02, 0x20, 0xF8};
        std::copy(std::begin(loop), std::end(loop), machine->ram + 0x100);
        // Varied bytes for the listings.
        for (int a = 0x1000; a < 0x7000; ++a) machine->ram[a] = uint8_t(a * 37 + (a >> 8));
        machine->regs.pc = 0x100;
        machine->regs.s = 0x7F00;
        machine->regs.cc = 0xD0; // no ROM, no interrupt vector: the mask stays set
        dialog =
            std::make_unique<DebuggerDialog>(nullptr, state, *machine, settings, DebuggerHooks{});
        dialog->show();
    }
    template <class W> W* control(DebuggerControl id) {
        return dialog->findChild<W*>(control_name(id));
    }
};

void free_run_tick(benchmark::State& state) {
    Bench b;
    b.control<QLineEdit>(DebuggerControl::break_box)->setText("FFFF"); // never reached
    b.control<QAbstractButton>(DebuggerControl::write_check)->click();
    b.control<QAbstractButton>(DebuggerControl::go_radio)->click();
    b.control<QAbstractButton>(DebuggerControl::exec)->click();
    b.dialog->timer.stop(); // ticks are run by hand below
    uint64_t cycles = b.machine->cycle_count;
    for (auto _ : state) QMetaObject::invokeMethod(&b.dialog->timer, "timeout");
    state.counters["still_running"] = b.dialog->state.running;
    state.counters["cycles_per_tick"] =
        double(b.machine->cycle_count - cycles) / double(state.iterations());
    benchmark::DoNotOptimize(b.machine->regs.x);
}
BENCHMARK(free_run_tick)->Unit(benchmark::kMillisecond);

void dump_group_refresh(benchmark::State& state) {
    Bench b;
    int address = 0x1000;
    for (auto _ : state) {
        // A different address each time, so the lists are filled anew.
        b.control<QLineEdit>(DebuggerControl::address_box)->setText(QString::number(address, 16));
        b.control<QAbstractButton>(DebuggerControl::refresh)->click();
        address = address == 0x1000 ? 0x2000 : 0x1000;
    }
}
BENCHMARK(dump_group_refresh)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
