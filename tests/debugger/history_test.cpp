// Going backwards: step back, step back over a call and run back, against a forward run of
// the same program, with states that copy the whole machine.
#include "debugger/history.h"

#include "core/cpu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

extern const unsigned char workbench_program[0x40]; // workbench.asm, at $1000

namespace {

struct Bench {
    std::unique_ptr<Machine> machine = std::make_unique<Machine>();
    Machine& m = *machine;
    History h;
    int restores = 0;
    HistoryStep step = [](Machine& mm) {
        mm.watch_hit = 0;
        run_slice(mm, 1, false);
    };

    Bench() {
        select_configuration(m, 2, 1);
        clear_memory(m);
        std::copy(workbench_program, workbench_program + 0x40, m.ram + 0x1000);
        m.regs.pc = 0x1000;
        m.regs.cc = 0xD0;
        h.interval = 7; // small, so that going back crosses kept states
        h.hooks.save = [this] {
            std::vector<uint8_t> bytes(sizeof(Machine));
            std::memcpy(bytes.data(), &m, sizeof(Machine));
            return bytes;
        };
        h.hooks.restore = [this](const std::vector<uint8_t>& bytes) {
            ++restores;
            std::memcpy(static_cast<void*>(&m), bytes.data(), sizeof(Machine));
            return true;
        };
        history_restart(h, m);
    }
    void forward(int n) {
        for (int k = 0; k < n; ++k) {
            history_before_step(h, m);
            step(m);
            history_after_step(h, m);
        }
    }
    // What the machine looks like after `n` instructions from the start, run plainly.
    static std::unique_ptr<Bench> reference(int n) {
        auto b = std::make_unique<Bench>();
        for (int k = 0; k < n; ++k) b->step(b->m);
        return b;
    }
};

bool same_machine(const Machine& a, const Machine& b) {
    return a.regs.pc == b.regs.pc && a.regs.a == b.regs.a && a.regs.b == b.regs.b &&
           a.regs.x == b.regs.x && a.regs.s == b.regs.s && a.regs.cc == b.regs.cc &&
           a.cycle_count == b.cycle_count && std::memcmp(a.ram, b.ram, 0x8000) == 0;
}

TEST(History, StepBackMatchesAForwardRunAtEveryPoint) {
    Bench b;
    b.forward(60);
    for (int n = 59; n >= 0; --n) {
        ASSERT_TRUE(history_step_back(b.h, b.m, b.step)) << n;
        auto ref = Bench::reference(n);
        ASSERT_TRUE(same_machine(b.m, ref->m)) << "after stepping back to " << n;
    }
    EXPECT_FALSE(history_step_back(b.h, b.m, b.step)); // the start of the history
    // Going on from there runs the same program again.
    b.forward(25);
    EXPECT_TRUE(same_machine(b.m, Bench::reference(25)->m));
}

TEST(History, StepBackOverACallLandsOnTheCall) {
    Bench b;
    // start: LDS, LDX, CLRB, JSR put (put: STAB, INX, JSR tick (INC, RTS), RTS), INCB
    b.forward(3 + 1 + 3 + 2 + 1); // just after put's RTS: at $100A
    ASSERT_EQ(b.m.regs.pc, 0x100A);
    ASSERT_TRUE(history_step_back_over(b.h, b.m, b.step));
    EXPECT_EQ(b.m.regs.pc, 0x1007); // the JSR put
    EXPECT_EQ(b.h.index, 3u);
    EXPECT_TRUE(same_machine(b.m, Bench::reference(3)->m));
    // Over an instruction that is not a return it is a plain step back.
    ASSERT_TRUE(history_step_back_over(b.h, b.m, b.step));
    EXPECT_EQ(b.m.regs.pc, 0x1006);
}

TEST(History, RunBackStopsAtThePreviousHitOrTheStart) {
    Bench b;
    b.forward(40);
    auto at_tick = [](const Machine& m) { return m.regs.pc == 0x1030; };
    // tick is entered after instructions 6, 16, 26, 36 (ten a round): at boundaries 7 ... 37
    ASSERT_TRUE(history_run_back(b.h, b.m, b.step, at_tick));
    EXPECT_EQ(b.m.regs.pc, 0x1030);
    uint64_t first = b.h.index;
    EXPECT_EQ(first, 37u);
    EXPECT_TRUE(same_machine(b.m, Bench::reference(static_cast<int>(first))->m));
    ASSERT_TRUE(history_run_back(b.h, b.m, b.step, at_tick));
    EXPECT_EQ(b.h.index, first - 10);
    auto never = [](const Machine&) { return false; };
    ASSERT_TRUE(history_run_back(b.h, b.m, b.step, never));
    EXPECT_EQ(b.h.index, 0u);
    EXPECT_EQ(b.m.regs.pc, 0x1000);
}

TEST(History, AChangeOutsideTheStepsStartsItAfresh) {
    Bench b;
    b.forward(10);
    b.m.regs.a = 0x55; // an edit in the register boxes
    b.forward(3);
    EXPECT_EQ(b.h.index, 3u);
    ASSERT_TRUE(history_step_back(b.h, b.m, b.step));
    ASSERT_TRUE(history_step_back(b.h, b.m, b.step));
    ASSERT_TRUE(history_step_back(b.h, b.m, b.step));
    EXPECT_EQ(b.m.regs.a, 0x55);
    EXPECT_FALSE(history_step_back(b.h, b.m, b.step)) << "not beyond the edit";
    b.m.io_page[7] = 0x80; // a key typed
    b.forward(1);
    EXPECT_EQ(b.h.index, 1u);
}

TEST(History, KeptStatesStayWithinTheirReach) {
    Bench b;
    b.h.reach_cycles = 200;
    b.forward(400);
    EXPECT_GE(history_reach_cycles(b.h, b.m), 200u);
    EXPECT_LT(history_reach_cycles(b.h, b.m), 200u + 7 * 12 + 20);
    EXPECT_LT(b.h.checkpoints.size(), 400u / 7);
    EXPECT_EQ(history_bytes(b.h), b.h.checkpoints.size() * sizeof(Machine));
}

} // namespace
