// A reference for the processor benchmarks: the smallest switch-dispatch interpreter that runs
// the instruction mix (mix_body.inc), over one flat 64 KB array with no memory map, no I/O page,
// no watch hook and no periodic events. It knows only the opcodes the mix uses and stops at any
// other. What the real core runs on the same mix, divided by what this loop runs, says how much
// the memory map, the full instruction set and the run loop's bookkeeping cost.
#pragma once

#include <cstdint>

struct BareCpu {
    uint8_t mem[65536] = {};
    uint8_t a = 0, b = 0, cc = 0;
    uint16_t x = 0, s = 0, pc = 0;
    bool stopped = false; // met an opcode outside the mix
};

// Runs instructions until at least `budget` cycles are spent; returns the cycles spent.
long bare_run(BareCpu& c, long budget);
