// Going back in time and running faster than real time, over the System.
//
// Rewind: `RewindHistory` keeps the last 60 seconds of emulated time as machine states taken
// once per emulated second (cpu_khz x 1000 cycles), at most 60 of them and at most
// rewind_max_bytes in all (the oldest go first). rewind_step_back restores the state before
// the one shown, one second at a time; once the machine runs on from a restored state, the
// states after it are dropped and the history grows again from there. Loading a state from a
// file, or anything else that takes the cycle count back, starts a new history.
//
// Warp: system_tick_warp runs ordinary ticks one after the other for a given host time, so
// the machine goes as fast as the host allows while the window stays responsive.
// `SpeedMeter` measures the emulated speed as a percentage of real time over about a second.
#pragma once

#include "shell/system.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <vector>

constexpr size_t rewind_max_states = 60;
constexpr size_t rewind_max_bytes = size_t{8} << 20;

struct RewindState {
    uint64_t cycle = 0;
    std::vector<uint8_t> bytes;
};

struct RewindHistory {
    std::deque<RewindState> states; // oldest first
    size_t shown = 0;               // the state last restored, while `parked`
    bool parked = false;            // the machine stands at states[shown]
    uint64_t next_due = 0;          // cycle at which the next state is taken
};

// After every tick: takes a state when one is due, or drops the future once the machine has
// run on from a restored state.
void rewind_note(RewindHistory& h, const System& s);

// Restores the state one second before the one shown (the latest state that is at least half
// a second old, the first time); false when there is none older.
bool rewind_step_back(RewindHistory& h, System& s);

void rewind_clear(RewindHistory& h);

// The memory the states take, in bytes.
size_t rewind_bytes(const RewindHistory& h);

// Ticks for `host_time` (at least one); returns how many ran. A paused machine runs one.
int system_tick_warp(System& s, std::chrono::steady_clock::duration host_time);

struct SpeedMeter {
    std::chrono::steady_clock::time_point since{};
    uint64_t cycles_since = 0;
    int percent = 100;
};

// Feeds the meter; every second or so `percent` becomes the emulated cycles run over the
// cycles real time allowed at cpu_khz. A paused machine counts as 100 %.
void speed_meter_update(SpeedMeter& m, const System& s, std::chrono::steady_clock::time_point now);

// Whether the status bar shows the speed: it differs from real time by more than the timer's
// own jitter (2 %).
inline bool speed_worth_showing(const SpeedMeter& m) {
    return m.percent < 98 || m.percent > 102;
}
