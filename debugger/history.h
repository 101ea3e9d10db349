// Going backwards in the debugger: step back one instruction, step back over a subroutine
// call, run back to the previous stop.
//
// How: while the debugger is open it numbers the instructions it runs. Every `interval`
// instructions it keeps a saved state of the whole system (through `HistoryHooks`, so the
// terminal and the tape come back with the machine); going back restores the nearest kept
// state at or before the target and runs forward to it again, one instruction at a time as the
// debugger runs them. The run is deterministic, so the machine comes back exactly as it was.
// States are kept while they lie within `reach_cycles` of the newest one.
//
// What breaks the chain: anything that moves or changes the machine outside the debugger's
// steps (a register or memory edit, a binary load, a key typed into the I/O page, the keyboard
// simulation driving the processor). The history then starts afresh at that point: going back
// reaches no further than the last such change.
#pragma once

#include "core/machine.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

struct HistoryHooks {
    std::function<std::vector<uint8_t>()> save;                     // the whole system
    std::function<bool(const std::vector<uint8_t>& state)> restore; // false: refused
};

struct HistoryCheckpoint {
    uint64_t index = 0;  // instructions run before this state
    uint64_t cycles = 0; // the machine's cycle count at it
    std::vector<uint8_t> state;
};

// What one instruction boundary looked like, for going back over calls and to stops.
struct HistoryPoint {
    uint16_t pc = 0;
    uint16_t s = 0;
};

struct History {
    HistoryHooks hooks;
    int interval = 50000;             // instructions between kept states
    uint64_t reach_cycles = 12000000; // how far back states are kept
    std::deque<HistoryCheckpoint> checkpoints;
    uint64_t index = 0; // instructions run since the history began
    bool active = false;
    // The machine as the last step left it, to notice changes made outside the steps.
    uint64_t cycles_after_step = 0;
    uint8_t io_after_step[io_page_bytes] = {};
    Registers regs_after_step;
};

// Starts afresh at the machine as it is (also after an edit of registers or memory).
void history_restart(History& h, const Machine& m);
void history_stop(History& h);
// Around each instruction the debugger runs (any instruction: single steps and free runs).
void history_before_step(History& h, Machine& m);
void history_after_step(History& h, const Machine& m);

// How far back the history reaches now: instructions and cycles.
uint64_t history_reach_instructions(const History& h);
uint64_t history_reach_cycles(const History& h, const Machine& m);
// Bytes held by the kept states.
size_t history_bytes(const History& h);

// `step` runs one instruction exactly as the debugger does. Each returns false, changing
// nothing, when the history does not reach back far enough.
using HistoryStep = std::function<void(Machine&)>;
bool history_step_back(History& h, Machine& m, const HistoryStep& step);
// Back to the instruction boundary before the nearest earlier one where the stack was at
// least as high as now: over a subroutine that returned, to its call.
bool history_step_back_over(History& h, Machine& m, const HistoryStep& step);
// Back to the latest earlier boundary where `stops` holds for the machine (a breakpoint would
// have stopped there), or to the start of the history when none does.
bool history_run_back(History& h, Machine& m, const HistoryStep& step,
                      const std::function<bool(const Machine&)>& stops);
