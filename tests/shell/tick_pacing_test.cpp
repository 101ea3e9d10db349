// Ticks taken together while the machine only waits for a key: the blink falls in the last of
// them, never before, in both configurations and at any clock; and a tick is quiet only when
// the machine sent nothing out and waited.
#include "shell/tick_pacing.h"
#include "tests/support/system_rig.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Rig : SystemRig {
    int blinks = 0;
    void (*system_blink)(void*) = nullptr;

    Rig(BasicVariant variant, int khz)
        : SystemRig(variant, RamOption::kb32, system_find_roms("", builtin_images())) {
        settings.cpu_khz = khz;
        system_blink = m.devices.terminal_blink;
        m.devices.terminal_blink = [](void* c) {
            Rig& r = *static_cast<Rig*>(static_cast<RigSystem*>(static_cast<System*>(c))->rig);
            ++r.blinks;
            r.system_blink(c);
        };
    }
    // One tick as the desktop runs it; whether it was quiet.
    bool tick() {
        TickSample before = tick_sample(sys);
        system_tick(sys);
        return tick_was_quiet(before, tick_sample(sys));
    }
};

TEST(TickPacing, TheBlinkFallsInTheLastTickTakenTogether) {
    struct Case {
        BasicVariant variant;
        int khz;
        int fewest_longest; // the longest run of ticks seen is at least this
    } cases[] = {{BasicVariant::basic14, 1000, 4},
                 {BasicVariant::basic8_with_monitor, 1000, 4},
                 {BasicVariant::basic14, 250, most_paced_ticks},
                 {BasicVariant::basic14, 9999, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("variant " + std::to_string(int(c.variant)) + ", " + std::to_string(c.khz) +
                     " kHz");
        Rig r(c.variant, c.khz);
        for (int t = 0; t < 60; ++t) r.tick(); // start-up, to the prompt
        int64_t tick_cycles = system_tick_cycles(r.settings);
        int longest = 0;
        for (int round = 0; round < 12; ++round) {
            int k = ticks_to_next_blink(r.m, tick_cycles);
            ASSERT_GE(k, 1);
            ASSERT_LE(k, most_paced_ticks);
            longest = std::max(longest, k);
            int blinks = r.blinks;
            for (int i = 0; i < k - 1; ++i) ASSERT_TRUE(r.tick()) << "round " << round;
            ASSERT_EQ(r.blinks, blinks) << "a blink before the last tick, round " << round;
            r.tick();
            if (k < most_paced_ticks) {
                ASSERT_GT(r.blinks, blinks) << "round " << round;
            }
        }
        EXPECT_GE(longest, c.fewest_longest);
        if (c.khz == 9999) {
            EXPECT_EQ(longest, 1) << "the cursor blinks within every tick";
        }
    }
}

TEST(TickPacing, ATickThatTypedOrWaitedElsewhereIsNotQuiet) {
    Rig r(BasicVariant::basic14, 1000);
    for (int t = 0; t < 60; ++t) r.tick();
    ASSERT_TRUE(r.tick()) << "at the prompt";
    system_press_key(r.sys, 'A', 0);
    EXPECT_FALSE(r.tick()) << "the key's echo is shown";
    EXPECT_TRUE(r.tick());
    // A program that only computes sends nothing out but does not wait for a key either.
    keyboard_simulation_start_text(r.sys.keyboard_simulation, "\r10 GOTO 10\rRUN\r");
    for (int t = 0; t < 100 && r.sys.keyboard_simulation.state != KeyboardSimulationState::idle;
         ++t)
        r.tick();
    r.tick();
    EXPECT_FALSE(r.tick()) << "a running program";
}

TEST(TickPacing, QuietMeansNothingSentOutAndAWait) {
    TickSample waiting{1000, 500, 7, 3, true};
    struct Case {
        TickSample after;
        bool quiet;
        const char* what;
    } cases[] = {
        {{1100, 575, 7, 3, false}, true, "three quarters counted off in a key wait"},
        {{1100, 574, 7, 3, false}, false, "less than three quarters, left the key loop"},
        {{1100, 500, 7, 3, true}, true, "in the firmware's key loop at both ends"},
        {{1100, 575, 8, 3, true}, false, "a code was shown"},
        {{1100, 575, 7, 4, true}, false, "a tape byte was read or written"},
        {{900, 500, 7, 3, true}, false, "the machine was reset in between"},
    };
    for (const Case& c : cases) EXPECT_EQ(tick_was_quiet(waiting, c.after), c.quiet) << c.what;
    TickSample elsewhere = waiting;
    elsewhere.in_key_loop = false;
    EXPECT_FALSE(tick_was_quiet(elsewhere, TickSample{1100, 500, 7, 3, true}))
        << "entered the key loop during the tick without waiting in it";
}

} // namespace
