// The rewind history and the speed meter.
#include "shell/system_state.h"
#include "shell/time_control.h"
#include "tests/rom/basic14/programs/basic_session.h"

#include <gtest/gtest.h>

namespace {

void run_ticks(System& s, RewindHistory& h, int ticks) {
    for (int i = 0; i < ticks; ++i) {
        system_tick(s);
        rewind_note(h, s);
    }
}

TEST(Rewind, KeepsSixtySecondsAndStepsBackOneSecondAtATime) {
    BasicSession b;
    ASSERT_TRUE(b.type("10 PRINT I;:I=I+1:GOTO 10\n"));
    keyboard_simulation_start_text(b.s.keyboard_simulation, "RUN\n");
    RewindHistory h;
    const uint64_t second = 1'000'000; // cycles at 1000 kHz
    run_ticks(b.s, h, int(75 * second / 78000));

    ASSERT_EQ(h.states.size(), rewind_max_states);
    EXPECT_LT(rewind_bytes(h), rewind_max_bytes);
    for (size_t i = 1; i < h.states.size(); ++i) {
        uint64_t gap = h.states[i].cycle - h.states[i - 1].cycle;
        EXPECT_GE(gap, second);
        EXPECT_LT(gap, second + 78000);
    }

    // Each step shows an older second, exactly as it was.
    uint64_t before = b.s.machine.cycle_count;
    for (int step = 0; step < 3; ++step) {
        ASSERT_TRUE(rewind_step_back(h, b.s));
        EXPECT_LT(b.s.machine.cycle_count, before);
        EXPECT_EQ(system_save_state(b.s), h.states[h.shown].bytes);
        before = b.s.machine.cycle_count;
    }
    const size_t shown = h.shown;
    // Going on from there drops the later states; the history grows again from the one shown.
    run_ticks(b.s, h, 1);
    EXPECT_EQ(h.states.size(), shown + 1);
    run_ticks(b.s, h, int(3 * second / 78000));
    EXPECT_EQ(h.states.size(), shown + 3);
    EXPECT_FALSE(h.parked);

    // Back to the oldest, then no further.
    while (rewind_step_back(h, b.s)) {
    }
    EXPECT_EQ(h.shown, 0u);
    EXPECT_EQ(system_save_state(b.s), h.states.front().bytes);
}

TEST(Speed, TheMeterComparesEmulatedCyclesWithRealTime) {
    BasicSession b;
    SpeedMeter m;
    auto t0 = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    speed_meter_update(m, b.s, t0);
    b.run_for(2'000'000); // two emulated seconds at 1000 kHz ...
    speed_meter_update(m, b.s, t0 + std::chrono::seconds(1)); // ... in one second of real time
    EXPECT_NEAR(m.percent, 200, 1);
    EXPECT_TRUE(speed_worth_showing(m));
    b.run_for(1'000'000);
    speed_meter_update(m, b.s, t0 + std::chrono::seconds(2));
    EXPECT_NEAR(m.percent, 100, 1);
    EXPECT_FALSE(speed_worth_showing(m));
}

TEST(Speed, WarpRunsTicksForTheHostTimeGiven) {
    BasicSession b;
    uint64_t before = b.s.machine.cycle_count;
    int ticks = system_tick_warp(b.s, std::chrono::milliseconds(30));
    EXPECT_GE(ticks, 1);
    EXPECT_GE(b.s.machine.cycle_count - before, uint64_t(ticks) * 78000);
    system_set_pause(b.s, 1);
    EXPECT_EQ(system_tick_warp(b.s, std::chrono::milliseconds(30)), 1);
}

} // namespace
