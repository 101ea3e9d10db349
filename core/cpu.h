// The 6803 processor: one instruction at a time, and the run loop with its periodic events.
//
// What is modelled: the MC6803 instruction set (220 opcodes) with its condition codes and
// cycle counts, every access through the memory map (operands read once, results written
// once, CLR writing without reading), undefined opcodes reported with PC moved past their
// operand bytes, the maskable interrupt, and the two resets. What is not: the on-chip timer,
// serial interface and ports, NMI, and the wait state of WAI (it takes its 9 cycles and
// execution goes on). Timing is by instruction: an access happens within its instruction, not
// on a given cycle.
//
// Driving it: `hard_reset` once, then `run_slice` with a budget of cycles per host tick. The run
// loop calls `terminal_blink` every 300,000 cycles and, every 16 sub-frames of 3,200 cycles,
// the frame event: `present_frame`, `refresh_status_bar`, then `raise_irq`. An event falls due
// when its accumulator gets strictly greater than its period; the accumulators carry their
// remainders from slice to slice, while the cycles by which a slice overshoots its budget are
// dropped. While instructions run, the registers live in the interpreter's locals: `m.regs` is
// current after each `cpu_step`, at every periodic event and at the end of a slice, but not
// for a device called from an I/O access in the middle of an instruction. Likewise
// `watch_address` and `ram_top` are read when a run of instructions starts: change them
// between calls, not from inside a device.
#pragma once

#include "core/machine.h"

// Result of one instruction: its cycle count (2..12), or the undefined opcode it met.
struct StepResult {
    int cycles = 0; // 0 when `illegal` is set
    std::optional<IllegalOpcode> illegal;
};

StepResult cpu_step(Machine& m);

// Runs instructions until at least `budget` cycles are spent or an undefined opcode is met,
// pacing the cursor blink and the frame event (present, status bar, IRQ).
//
// The firmware's key wait (`TST` of a side-effect-free I/O byte, then `BPL`/`BMI` back to it,
// 9 cycles a turn) is not run turn by turn when it cannot end before the stretch does: the
// whole turns that fit are counted off at once, leaving the cycle count, registers, flags and
// `ea` exactly as running them would, so every event and interrupt comes on the same cycle
// (`idle_cycles_counted_off` adds them up). Not while an access log is kept, nor when the
// watched address is one of the loop's bytes or the byte it tests, nor for budgets below two
// turns (single steps).
void run_slice(Machine& m, int budget, bool stop_on_invalid_opcode);

// How run_until_pc ended: the cycles spent, whether PC stands at the address asked for, and the
// undefined opcode that stopped it, if one did.
struct RunUntilResult {
    int64_t cycles = 0;
    bool reached = false;
    std::optional<IllegalOpcode> illegal;
};

// Runs instructions, as fast as run_slice and with no periodic events (no blink, no frame
// event, no interrupt), until PC equals `stop_pc` (looked at before each instruction: nothing
// runs when it already does; a value outside 0..$FFFF never matches), until `budget` cycles are
// spent (the last instruction may pass it), or until an undefined opcode, which is reported and
// left behind as cpu_step leaves it. Neither `cycle_count` nor `last_illegal_opcode` is touched:
// the caller accounts for them. The effect is that of calling cpu_step in the same loop.
RunUntilResult run_until_pc(Machine& m, int32_t stop_pc, int64_t budget);

// The maskable interrupt entry: dropped while I is set; otherwise pushes the frame and
// enters through $FFF8 with I set.
void raise_irq(Machine& m);

// The machine's reset button: blink counters, terminal reset, CC = $D0, PC from $FFFE.
void program_reset(Machine& m);

// Power off and on: configuration, memory clear, tape remount, program reset, status bar,
// with the pause state kept as it was.
void hard_reset(Machine& m, int basic_variant, int ram_option);
