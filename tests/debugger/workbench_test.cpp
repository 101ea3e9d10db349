// The debugger's workbench on a running program: the breakpoint list with conditions, step out
// and run to a line, the last writer of a byte, the stopwatch, the trace and the labels.
#include "debugger/workbench.h"

#include "core/cpu.h"
#include "debugger/debugger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

extern const unsigned char workbench_program[0x40]; // workbench.asm, at $1000

namespace {

struct Bench {
    std::unique_ptr<Machine> machine = std::make_unique<Machine>();
    Machine& m = *machine;
    Settings s;
    DebuggerState d;
    Workbench w;

    Bench() {
        select_configuration(m, 2, 1);
        clear_memory(m);
        std::copy(workbench_program, workbench_program + 0x40, m.ram + 0x1000);
        m.regs.pc = 0x1000;
        m.regs.cc = 0xD0;
        debugger_open(d, m, s);
        workbench_open(w, m, {});
        d.workbench = &w;
    }
    ~Bench() { workbench_close(w, m); }

    void run(int max_ticks = 4) {
        for (int k = 0; k < max_ticks && d.running; ++k) debugger_tick(d, m, s);
    }
    void go() {
        d.run_mode = RunMode::go;
        d.break_box = "ffff"; // the described break address out of the way
        debugger_exec(d, m, s);
        run();
    }
    void add(BreakKind kind, AddressRange range, const char* condition = "") {
        Breakpoint b;
        b.kind = kind;
        b.range = range;
        b.condition = std::get<Condition>(parse_condition(condition));
        w.breakpoints.push_back(b);
    }
};

TEST(Workbench, AConditionalWriteBreakpointOnARangeStopsAtTheWritingInstruction) {
    Bench b;
    b.add(BreakKind::write, {0x0200, 0x020F}, "B=5");
    b.go();
    EXPECT_FALSE(b.d.running);
    EXPECT_EQ(b.w.last_stop, WorkbenchStop::breakpoint);
    EXPECT_EQ(b.m.regs.b, 5);
    EXPECT_EQ(b.m.regs.pc, 0x1022);                 // after the STAB
    EXPECT_EQ(b.d.pc_list[0].substr(0, 4), "1020"); // the list starts at the STAB
    EXPECT_EQ(b.m.ram[0x0205], 5);
    EXPECT_EQ(b.w.breakpoints[0].hits, 1); // the condition failed on the five writes before
}

TEST(Workbench, ExecutionBreakpointWithAnIgnoreCountAndAReadOfTheStack) {
    Bench b;
    b.add(BreakKind::execute, {0x1030, 0x1030});
    b.w.breakpoints[0].ignore_count = 2;
    b.go();
    EXPECT_EQ(b.m.regs.pc, 0x1030);
    EXPECT_EQ(b.m.ram[0x0080], 2); // the third call of tick
    EXPECT_EQ(b.d.pc_list[0].substr(0, 4), "1030");
    // An access breakpoint on the stack: the next call pushes its return address.
    b.w.breakpoints[0].enabled = false;
    b.add(BreakKind::access, {0x01F0, 0x01FF});
    b.go();
    EXPECT_EQ(b.w.stop_index, 1);
}

TEST(Workbench, StepOutReturnsFromTheSubroutineLevelItStartedIn) {
    Bench b;
    debugger_run_to(b.d, b.w, 0x1030);
    b.run();
    EXPECT_EQ(b.m.regs.pc, 0x1030);
    EXPECT_EQ(b.w.last_stop, WorkbenchStop::run_to);
    debugger_step_out(b.d, b.w, b.m);
    b.run();
    EXPECT_EQ(b.m.regs.pc, 0x1026);
    EXPECT_EQ(b.w.last_stop, WorkbenchStop::step_out);
    debugger_step_out(b.d, b.w, b.m);
    b.run();
    EXPECT_EQ(b.m.regs.pc, 0x100A);
    EXPECT_EQ(b.m.regs.s, 0x01FF);
    EXPECT_EQ(b.w.run_to_address, -1);
    EXPECT_EQ(b.w.step_out_stack, -1);
}

TEST(Workbench, TheLastWriterOfEachByteIsNamed) {
    Bench b;
    b.w.user.define("PUT", 0x1020);
    b.w.user.define("TICK", 0x1030);
    workbench_merge_symbols(b.w);
    b.add(BreakKind::execute, {0x100F, 0x100F});
    b.go();
    EXPECT_EQ(b.m.ram[0x0080], 16);
    EXPECT_EQ(last_writer(b.w, 0x0205), 0x1020);
    std::string text = written_by_text(b.w, 0x0080);
    EXPECT_EQ(text.rfind("written by $1030 TICK at cycle ", 0), 0u) << text;
    EXPECT_EQ(written_by_text(b.w, 0x0300), "not written since the debugger opened");
    // A machine without a log records nothing: closing stops it.
    workbench_close(b.w, b.m);
    EXPECT_EQ(b.m.access_log, nullptr);
}

TEST(Workbench, StopwatchCountsCyclesAndTime) {
    Bench b;
    stopwatch_reset(b.w, b.m);
    debugger_single_step(b.d, b.m, b.s); // LDS #: 3 cycles
    EXPECT_EQ(stopwatch_text(b.w, b.m, 1000), "3 cycles  0.003 ms");
    for (int k = 0; k < 2000; ++k) debugger_single_step(b.d, b.m, b.s);
    std::string text = stopwatch_text(b.w, b.m, 1000);
    EXPECT_NE(text.find(','), std::string::npos) << text; // thousands grouped
}

TEST(Workbench, TraceWritesOneLinePerInstructionWithRegisters) {
    Bench b;
    auto path = std::filesystem::temp_directory_path() /
                ("kelvane-trace-" + std::to_string(getpid()) + ".txt");
    std::string error;
    ASSERT_TRUE(trace_start(b.w, path.string(), 4, error)) << error;
    for (int k = 0; k < 6; ++k) debugger_single_step(b.d, b.m, b.s);
    EXPECT_EQ(b.w.trace.file, nullptr); // closed after its 4 lines
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::filesystem::remove(path);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].substr(0, 11), "1000 8e01ff");
    EXPECT_NE(lines[0].find("S=01FF"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("X=0200"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("B=00"), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find("CC=D4 .I.Z.."), std::string::npos) << lines[2]; // CLRB sets Z
    EXPECT_EQ(lines[3].substr(0, 4), "1007");
    EXPECT_FALSE(trace_start(b.w, "/nonexistent-folder/trace.txt", 1, error));
    EXPECT_FALSE(error.empty());
}

TEST(Workbench, ListingsShowLabelsAndRowsMapBackToAddresses) {
    Bench b;
    b.w.user.define("PUT", 0x1020);
    b.w.user.define("BUF", 0x0200);
    workbench_merge_symbols(b.w);
    std::vector<std::string> lines = {
        "1007 bd1020    JSR   $1020    ", "1020 e700      STAB  $00,X    ",
        "1003 ce0200    LDX   #$0200   ", "0000 9680      LDAA  /$80     "};
    auto rows = with_label_lines(b.w.symbols, lines);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], "1007 bd1020    JSR   PUT      ");
    EXPECT_EQ(rows[1], "PUT:");
    EXPECT_EQ(rows[2], lines[1]);
    EXPECT_EQ(rows[3], lines[2]); // an immediate operand is a number, not an address
    EXPECT_EQ(rows[4], lines[3]);
    EXPECT_EQ(listing_row_address(rows, 1), 0x1020);
    EXPECT_EQ(listing_row_address(rows, 0), 0x1007);
    EXPECT_EQ(listing_row_address(rows, 9), -1);
}

TEST(Workbench, UserSymbolsAreSavedBesideTheBinary) {
    EXPECT_EQ(symbols_path_for("/home/u/prog.bin"), "/home/u/prog.sym");
    EXPECT_EQ(symbols_path_for("/home/u.d/prog"), "/home/u.d/prog.sym");
    EXPECT_EQ(symbols_path_for(".hidden"), ".hidden.sym");
    Bench b;
    auto dir = std::filesystem::temp_directory_path() / ("kelvane-sym-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    b.w.user_symbols_path = (dir / "prog.sym").string();
    b.w.user.define("START", 0x1000);
    b.w.user.define("PUT", 0x1020);
    std::string error;
    ASSERT_TRUE(save_user_symbols(b.w, error)) << error;
    Workbench other;
    SymbolReadReport report;
    ASSERT_TRUE(load_user_symbols(other, b.w.user_symbols_path, report, error)) << error;
    EXPECT_EQ(report.added, 2);
    EXPECT_EQ(other.symbols.address_of("PUT"), 0x1020);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                            std::filesystem::directory_iterator{}),
              1); // no temporary file left
    std::filesystem::remove_all(dir);
    EXPECT_FALSE(load_user_symbols(other, (dir / "gone.sym").string(), report, error));
}

} // namespace
