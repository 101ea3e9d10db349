// Rewind history, warp and the speed meter.
#include "shell/time_control.h"

#include "shell/system_state.h"

namespace {

// At 1000 kHz this is 1,000,000 cycles. The fallback keeps the interval above zero for a clock
// that is not positive.
uint64_t second_of(const System& s) {
    return uint64_t(s.settings.cpu_khz > 0 ? s.settings.cpu_khz : 1000) * 1000;
}

// The newest state survives even if it alone exceeds the byte limit. Removing from the front
// shifts the indexes, so `shown` must not be in use here; rewind_note ends `parked` first.
void drop_oldest_over_limits(RewindHistory& h) {
    while (h.states.size() > rewind_max_states ||
           (h.states.size() > 1 && rewind_bytes(h) > rewind_max_bytes))
        h.states.pop_front();
}

} // namespace

void rewind_clear(RewindHistory& h) {
    h = RewindHistory{};
}

// Counts capacity, not size, which is why rewind_note asks for the spare room back before the
// limits are applied.
size_t rewind_bytes(const RewindHistory& h) {
    size_t n = 0;
    for (const RewindState& st : h.states) n += st.bytes.capacity() + sizeof st;
    return n;
}

void rewind_note(RewindHistory& h, const System& s) {
    uint64_t now = s.machine.cycle_count;
    if (h.parked) {
        // The machine has not run since the restore, so the later states are kept.
        if (now == h.states[h.shown].cycle) return;
        h.states.erase(h.states.begin() + long(h.shown) + 1, h.states.end());
        h.parked = false;
        h.next_due = h.states[h.shown].cycle + second_of(s);
    }
    // A cycle count behind the newest state means another past was loaded or the machine was
    // reset.
    if (!h.states.empty() && now < h.states.back().cycle) rewind_clear(h);
    if (!h.states.empty() && now < h.next_due) return;
    h.states.push_back({now, system_save_state(s)});
    h.states.back().bytes.shrink_to_fit();
    h.next_due = now + second_of(s);
    drop_oldest_over_limits(h);
}

bool rewind_step_back(RewindHistory& h, System& s) {
    if (h.states.empty()) return false;
    size_t target;
    if (!h.parked) {
        target = h.states.size() - 1;
        // At 1000 kHz, a newest state 300,000 cycles old is passed over for the one before; at
        // 600,000 it is the target.
        if (s.machine.cycle_count - h.states[target].cycle < second_of(s) / 2 && target > 0)
            --target;
    } else {
        if (h.shown == 0) return false;
        target = h.shown - 1;
    }
    if (!system_load_state(s, h.states[target].bytes).loaded) return false;
    h.shown = target;
    h.parked = true;
    return true;
}

int system_tick_warp(System& s, std::chrono::steady_clock::duration host_time) {
    auto end = std::chrono::steady_clock::now() + host_time;
    int ticks = 0;
    do {
        system_tick(s);
        ++ticks;
    } while (!s.paused && std::chrono::steady_clock::now() < end);
    return ticks;
}

void speed_meter_update(SpeedMeter& m, const System& s, std::chrono::steady_clock::time_point now) {
    // Starts a new measurement on first use, during a pause, or when the cycle count went back.
    if (m.since == std::chrono::steady_clock::time_point{} || s.paused ||
        s.machine.cycle_count < m.cycles_since) {
        m.since = now;
        m.cycles_since = s.machine.cycle_count;
        if (s.paused) m.percent = 100;
        return;
    }
    auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - m.since).count();
    if (elapsed < 1'000'000) return;
    // At 1000 kHz, one second allows 1,000,000 cycles; 2,500,000 run gives 250 percent.
    double allowed = double(elapsed) * s.settings.cpu_khz / 1000.0; // cycles in that time
    double ran = double(s.machine.cycle_count - m.cycles_since);
    m.percent = allowed > 0 ? int(ran * 100.0 / allowed + 0.5) : 100;
    m.since = now;
    m.cycles_since = s.machine.cycle_count;
}
