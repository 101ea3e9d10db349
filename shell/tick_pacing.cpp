#include "shell/tick_pacing.h"

#include "peripherals/keyboard_simulation.h"
#include "shell/system.h"

#include <algorithm>

bool machine_in_key_loop(const Machine& m) {
    std::optional<KeyLoop> loop = key_loop(m);
    if (!loop) return false;
    uint16_t low = std::min(loop->wait, loop->read), high = std::max(loop->wait, loop->read);
    return m.regs.pc >= low && m.regs.pc <= high + 5;
}

namespace {

// More than the cycles the ticks before the blink's may run past their budgets, all together.
constexpr int64_t overrun_allowance = 64 * most_paced_ticks;

} // namespace

TickSample tick_sample(const System& s) {
    TickSample t;
    t.cycles = s.machine.cycle_count;
    t.idle_cycles = s.machine.idle_cycles_counted_off;
    t.codes_shown = s.codes_shown;
    t.tape_bytes = s.tape_bytes;
    t.in_key_loop = machine_in_key_loop(s.machine);
    return t;
}

bool tick_was_quiet(const TickSample& before, const TickSample& after) {
    if (after.codes_shown != before.codes_shown || after.tape_bytes != before.tape_bytes)
        return false;
    if (after.cycles < before.cycles || after.idle_cycles < before.idle_cycles)
        return false; // the machine was reset or restored in between
    uint64_t ran = after.cycles - before.cycles, idle = after.idle_cycles - before.idle_cycles;
    bool waited = ran > 0 && idle * 4 >= ran * 3;
    return waited || (before.in_key_loop && after.in_key_loop);
}

int ticks_to_next_blink(const Machine& m, int64_t tick_cycles, int most) {
    if (tick_cycles <= 0 || most <= 1 || m.blink_period < 1) return 1;
    // The blink comes when the accumulator gets strictly greater than the period.
    int64_t to_blink = int64_t{m.blink_period} - m.blink_accumulator + 1;
    int64_t whole_ticks_before = (to_blink - 1 - overrun_allowance) / tick_cycles;
    if (to_blink - 1 - overrun_allowance < 0) whole_ticks_before = 0;
    return int(std::clamp<int64_t>(whole_ticks_before + 1, 1, most));
}
