// Pacing of the desktop's ticks while the machine shows nothing new.
//
// The desktop runs the machine in ticks of 78 ms of emulated time, one tick per 78 ms of host
// time. While the machine waits for a key and sends nothing to the screen or the tape, the
// only change to come is the cursor's blink, whose moment is known: the ticks up to the one in
// which it blinks can then run together, at the moment the last of them is due. The picture
// changes at the same moments as tick by tick, the machine runs the same slices, and the
// program wakes about a quarter as often. Input (a key, a click, a drop) first runs the ticks
// already due, so that it reaches the machine between the same ticks as before.
#pragma once

#include <cstdint>

struct Machine;
struct System;

// Longest run of ticks taken together: about a second.
constexpr int most_paced_ticks = 13;

// What a tick did, seen from outside: two samples taken around it.
struct TickSample {
    uint64_t cycles = 0;      // Machine::cycle_count
    uint64_t idle_cycles = 0; // Machine::idle_cycles_counted_off
    uint64_t codes_shown = 0; // System::codes_shown
    uint64_t tape_bytes = 0;  // bytes read or written on the tape, System::tape_bytes
    bool in_key_loop = false; // the PC stands in the firmware's key loop
};
TickSample tick_sample(const System& s);

// The PC stands in the firmware's key loop, between its key test and its read (sampled
// between ticks).
bool machine_in_key_loop(const Machine& m);

// Between the two samples the machine sent nothing to the screen or the tape, and either spent
// at least three quarters of its cycles counted off in a key wait or stands in the firmware's
// key loop at both ends.
bool tick_was_quiet(const TickSample& before, const TickSample& after);

// How many ticks of `tick_cycles` to run at the next wake so that the cursor's next blink falls
// in the last of them: 1 when it may fall in the very next one, at most `most`. A tick may run
// a few cycles past its budget (its last instruction), so a blink due right after a tick's end
// counts in the tick before.
int ticks_to_next_blink(const Machine& m, int64_t tick_cycles, int most = most_paced_ticks);
