// The 6803 processor: one instruction at a time, and the run loop with its periodic events.
#pragma once

#include "core/machine.h"

// Result of one instruction: its cycle count (2..12), or the undefined opcode it met.
struct StepResult {
    int cycles = 0;                     // 0 when `illegal` is set
    std::optional<IllegalOpcode> illegal;
};

StepResult cpu_step(Machine& m);

// Runs instructions until at least `budget` cycles are spent or an undefined opcode is met,
// pacing the cursor blink and the frame event (present, status bar, IRQ).
void run_slice(Machine& m, int budget, bool stop_on_invalid_opcode);

// The maskable interrupt entry: dropped while I is set; otherwise pushes the frame and
// enters through $FFF8 with I set.
void raise_irq(Machine& m);

// The machine's reset button: blink counters, terminal reset, CC = $D0, PC from $FFFE.
void program_reset(Machine& m);

// Power off and on: configuration, memory clear, tape remount, program reset, status bar,
// with the pause state kept as it was.
void hard_reset(Machine& m, int basic_variant, int ram_option);
