#include "debugger/history.h"

#include <cstring>

namespace {

constexpr uint8_t op_rts = 0x39;
constexpr uint8_t op_rti = 0x3B;

bool same_regs(const Registers& a, const Registers& b) {
    return a.a == b.a && a.b == b.b && a.x == b.x && a.s == b.s && a.pc == b.pc && a.cc == b.cc;
}

void remember(History& h, const Machine& m) {
    h.cycles_after_step = m.cycle_count;
    std::memcpy(h.io_after_step, m.io_page, io_page_bytes);
    h.regs_after_step = m.regs;
}

// The newest kept state at or before `index`, or null.
const HistoryCheckpoint* checkpoint_for(const History& h, uint64_t index) {
    for (auto it = h.checkpoints.rbegin(); it != h.checkpoints.rend(); ++it)
        if (it->index <= index) return &*it;
    return nullptr;
}

void save_checkpoint(History& h, const Machine& m) {
    if (!h.hooks.save) return;
    if (!h.checkpoints.empty() && h.checkpoints.back().index == h.index) return;
    h.checkpoints.push_back({h.index, m.cycle_count, h.hooks.save()});
    // Keep the states within reach of the newest; the oldest kept one still covers the reach.
    while (h.checkpoints.size() > 2 &&
           h.checkpoints.back().cycles - h.checkpoints[1].cycles >= h.reach_cycles)
        h.checkpoints.pop_front();
}

// Restores the state kept for `cp` and runs forward to `target`, calling `visit` with each
// boundary's index after its instruction ran (and once for the checkpoint itself).
bool replay(History& h, Machine& m, const HistoryCheckpoint& cp, uint64_t target,
            const HistoryStep& step, const std::function<void(uint64_t)>& visit = nullptr) {
    if (!h.hooks.restore || !h.hooks.restore(cp.state)) return false;
    if (visit) visit(cp.index);
    for (uint64_t i = cp.index; i < target; ++i) {
        step(m);
        if (visit) visit(i + 1);
    }
    return true;
}

// Puts the machine at boundary `target` (at or after the oldest kept state) and forgets the
// states beyond it.
bool go_to(History& h, Machine& m, uint64_t target, const HistoryStep& step) {
    const HistoryCheckpoint* cp = checkpoint_for(h, target);
    if (!cp) return false;
    HistoryCheckpoint copy = *cp; // replay may be long; the deque is not touched meanwhile
    if (!replay(h, m, copy, target, step)) return false;
    while (!h.checkpoints.empty() && h.checkpoints.back().index > target) h.checkpoints.pop_back();
    h.index = target;
    remember(h, m);
    return true;
}

// The (pc, s) of every boundary from the kept state before `end` up to `end` - 1.
std::vector<HistoryPoint> points_before(History& h, Machine& m, uint64_t end,
                                        const HistoryStep& step, uint64_t& first) {
    std::vector<HistoryPoint> points;
    const HistoryCheckpoint* cp = checkpoint_for(h, end - 1);
    if (!cp) return points;
    HistoryCheckpoint copy = *cp;
    first = copy.index;
    replay(h, m, copy, end - 1, step, [&](uint64_t) { points.push_back({m.regs.pc, m.regs.s}); });
    return points;
}

} // namespace

void history_restart(History& h, const Machine& m) {
    h.checkpoints.clear();
    h.index = 0;
    h.active = true;
    remember(h, m);
}

void history_stop(History& h) {
    h.checkpoints.clear();
    h.active = false;
}

void history_before_step(History& h, Machine& m) {
    if (!h.active) return;
    if (m.cycle_count != h.cycles_after_step ||
        std::memcmp(m.io_page, h.io_after_step, io_page_bytes) != 0 ||
        !same_regs(m.regs, h.regs_after_step))
        history_restart(h, m);
    if (h.index % static_cast<uint64_t>(h.interval) == 0 || h.checkpoints.empty())
        save_checkpoint(h, m);
}

void history_after_step(History& h, const Machine& m) {
    if (!h.active) return;
    ++h.index;
    remember(h, m);
}

uint64_t history_reach_instructions(const History& h) {
    return h.checkpoints.empty() ? 0 : h.index - h.checkpoints.front().index;
}

uint64_t history_reach_cycles(const History& h, const Machine& m) {
    return h.checkpoints.empty() ? 0 : m.cycle_count - h.checkpoints.front().cycles;
}

size_t history_bytes(const History& h) {
    size_t n = 0;
    for (const auto& cp : h.checkpoints) n += cp.state.size();
    return n;
}

bool history_step_back(History& h, Machine& m, const HistoryStep& step) {
    if (!h.active || h.index == 0 || !checkpoint_for(h, h.index - 1)) return false;
    return go_to(h, m, h.index - 1, step);
}

bool history_step_back_over(History& h, Machine& m, const HistoryStep& step) {
    if (!h.active || h.index == 0 || !checkpoint_for(h, h.index - 1)) return false;
    const uint64_t now = h.index;
    const uint16_t s_now = m.regs.s;
    uint64_t first = 0;
    std::vector<HistoryPoint> points = points_before(h, m, now, step, first);
    if (points.empty()) return go_to(h, m, now, step);
    // The instruction that led to now (code is read from RAM or ROM, never the I/O page).
    uint16_t pc = points.back().pc;
    uint8_t last_opcode = pc < 0x8000             ? m.ram[pc]
                          : pc >= rom_window_base ? m.rom_window[pc - rom_window_base]
                                                  : 0;
    if (last_opcode != op_rts && last_opcode != op_rti) return go_to(h, m, now - 1, step);
    // Back through the subroutine to the boundary where the stack was as high as now.
    uint64_t end = now;
    while (true) {
        for (size_t k = points.size(); k-- > 0;) {
            uint64_t at = first + k;
            if (at < end && points[k].s >= s_now) return go_to(h, m, at, step);
        }
        if (first == 0 || !checkpoint_for(h, first - 1)) break;
        end = first;
        points = points_before(h, m, end, step, first);
        if (points.empty()) break;
    }
    // Not within reach: go to the start of the history.
    return go_to(h, m, h.checkpoints.front().index, step);
}

bool history_run_back(History& h, Machine& m, const HistoryStep& step,
                      const std::function<bool(const Machine&)>& stops) {
    if (!h.active || h.index == 0 || h.checkpoints.empty()) return false;
    const uint64_t now = h.index;
    // The spans between kept states, newest first: the latest boundary before now that stops.
    for (size_t c = h.checkpoints.size(); c-- > 0;) {
        HistoryCheckpoint cp = h.checkpoints[c];
        if (cp.index >= now) continue;
        uint64_t end = c + 1 < h.checkpoints.size() ? h.checkpoints[c + 1].index : now;
        if (end > now) end = now;
        int64_t found = -1;
        replay(h, m, cp, end, step, [&](uint64_t at) {
            if (at > cp.index && at < now && stops(m)) found = static_cast<int64_t>(at);
        });
        if (found >= 0) return go_to(h, m, static_cast<uint64_t>(found), step);
    }
    return go_to(h, m, h.checkpoints.front().index, step);
}
