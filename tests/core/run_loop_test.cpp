// The run loop's pacing of the blink and the frame event, the interrupt entry and the resets.
#include "rig.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using rig::Rig;
using Log = std::vector<std::string>;

constexpr uint8_t nop = 0x01;

TEST(RunSlice, SpendsAtLeastTheBudgetAndDropsTheOvershoot) {
    Rig t;
    t.fill(0x0100, 20000, nop);
    t.m.regs.pc = 0x0100;
    run_slice(t.m, 20000, false); // 10,000 NOPs exactly
    EXPECT_EQ(t.m.regs.pc, 0x0100 + 10000);
    run_slice(t.m, 3, false); // 2 NOPs: 4 cycles, one over
    EXPECT_EQ(t.m.regs.pc, 0x0100 + 10002);
    run_slice(t.m, 2, false); // the cycle over is not carried: one more NOP
    EXPECT_EQ(t.m.regs.pc, 0x0100 + 10003);
    EXPECT_EQ(t.m.subframe_accumulator, (20000 + 4 + 2) % 3200);
    EXPECT_EQ(t.m.cycle_count, 20000u + 4 + 2); // what ran, the overshoot included

    // A final 12-cycle SWI takes the slice past its budget, and nothing runs after it.
    t.load(0x0100, {});
    t.fill(0x0100, 10, nop);
    t.m.ram[0x010A] = 0x3F;
    t.m.regs.cc = cc_fixed | cc_i;
    run_slice(t.m, 21, false);
    EXPECT_EQ(t.m.regs.pc, rig::swi_entry);
    EXPECT_EQ(t.m.subframe_accumulator, (20006 + 32) % 3200);
}

TEST(RunSlice, BudgetOfOneRunsExactlyOneInstruction) {
    Rig t;
    t.load(0x1000, {0x3D, nop}); // MUL, 10 cycles
    run_slice(t.m, 1, false);
    EXPECT_EQ(t.m.regs.pc, 0x1001);
    run_slice(t.m, 0, false);
    run_slice(t.m, -5, false);
    EXPECT_EQ(t.m.regs.pc, 0x1001);
}

TEST(RunSlice, FrameEventComesAfterMoreThan51200Cycles) {
    Rig t;
    t.wire();
    t.fill(0x0100, 25700, nop);
    t.m.regs.pc = 0x0100;
    t.m.regs.cc = cc_fixed | cc_i;
    // In slices of various sizes: the accumulator's remainder carries from one to the next.
    for (int budget : {1000, 3200, 3202, 40000, 3798}) run_slice(t.m, budget, false);
    EXPECT_EQ(t.m.regs.pc, 0x0100 + 25600); // 51,200 cycles: not yet
    EXPECT_EQ(t.recorder.count("present"), 0);
    EXPECT_EQ(t.m.subframe_counter, 15);
    EXPECT_EQ(t.m.subframe_accumulator, 3200);
    run_slice(t.m, 1, false);
    EXPECT_EQ(t.recorder.log, (Log{"present", "status"}));
    EXPECT_EQ(t.m.subframe_counter, 0);
    EXPECT_EQ(t.m.subframe_accumulator, 2);
    EXPECT_EQ(t.m.regs.s, 0x01FF); // I set: the interrupt is dropped
    EXPECT_EQ(t.m.regs.pc, 0x0100 + 25601);
}

TEST(RunSlice, FrameEventRaisesTheInterruptLast) {
    Rig t;
    t.wire();
    t.load(0x1000, {nop});
    t.m.regs = {0x11, 0x22, 0x3344, 0x01FF, 0x1000, cc_fixed | cc_z};
    t.m.subframe_accumulator = 3199;
    t.m.subframe_counter = 15;
    // The devices are called before the processor enters the handler.
    t.m.devices.refresh_status_bar = [](void* c) {
        rig::rec(c).log.push_back("status at " + std::to_string(rig::rec(c).m->regs.pc));
    };
    run_slice(t.m, 1, false);
    EXPECT_EQ(t.recorder.log, (Log{"present", "status at 4097"}));
    EXPECT_EQ(t.m.regs.pc, rig::irq_entry);
    EXPECT_EQ(t.m.regs.s, 0x01F8);
    EXPECT_EQ(t.m.regs.cc, cc_fixed | cc_z | cc_i);
    const uint8_t frame[7] = {0x01, 0x10, 0x44, 0x33, 0x11, 0x22, cc_fixed | cc_z};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(t.m.ram[0x01FF - i], frame[i]) << i;
}

TEST(RunSlice, CursorBlinksAfterMoreThan300000Cycles) {
    Rig t;
    t.wire();
    program_reset(t.m);
    t.recorder.log.clear();
    t.load(0x1000, {0x20, 0xFE}); // BRA *, 3 cycles
    t.m.regs.pc = 0x1000;
    for (int i = 0; i < 4; ++i) run_slice(t.m, 75000, false); // 300,000: not yet
    EXPECT_EQ(t.recorder.count("blink"), 0);
    EXPECT_EQ(t.m.blink_accumulator, 300000);
    run_slice(t.m, 1, false);
    EXPECT_EQ(t.recorder.count("blink"), 1);
    EXPECT_EQ(t.m.blink_accumulator, 3);
    EXPECT_EQ(t.recorder.count("present"), 5); // every 51,200 cycles meanwhile
    // The blink comes before a frame event falling on the same instruction.
    t.m.blink_accumulator = 299999;
    t.m.subframe_accumulator = 3199;
    t.m.subframe_counter = 15;
    t.recorder.log.clear();
    run_slice(t.m, 1, false);
    EXPECT_EQ(t.recorder.log, (Log{"blink", "present", "status"}));
}

TEST(RunSlice, UndefinedOpcodeEndsTheSlice) {
    Rig t;
    t.wire();
    t.fill(0x1000, 10, nop);
    t.m.ram[0x1004] = 0x71; // undefined, extended row
    t.m.regs.pc = 0x1000;
    run_slice(t.m, 1000, false);
    EXPECT_EQ(t.m.regs.pc, 0x1007);
    ASSERT_TRUE(t.m.last_illegal_opcode.has_value());
    EXPECT_EQ(t.m.last_illegal_opcode->opcode, 0x71);
    EXPECT_EQ(t.m.last_illegal_opcode->address, 0x1004);
    EXPECT_EQ(t.m.subframe_accumulator, 8); // the report's step is not counted
    EXPECT_TRUE(t.recorder.log.empty());

    run_slice(t.m, 4, false); // the next slice goes on after it
    EXPECT_EQ(t.m.regs.pc, 0x1009);

    t.m.ram[0x1009] = 0x00;
    run_slice(t.m, 1000, true);
    EXPECT_EQ(t.recorder.log, (Log{"pause 1", "warning 35"}));
    EXPECT_EQ(t.m.last_illegal_opcode->address, 0x1009);
    EXPECT_EQ(t.m.regs.pc, 0x100A);
}

TEST(RunSlice, UnsetDevicesAreSkipped) {
    Rig t; // no devices at all
    t.basic14[rig::irq_entry - 0xC800] = 0x00;
    select_configuration(t.m, 1, 1);
    t.load(0x1000, {nop});
    t.m.subframe_counter = 15;
    t.m.subframe_accumulator = 3200;
    run_slice(t.m, 1000, true); // frame event, interrupt, then an undefined opcode
    ASSERT_TRUE(t.m.last_illegal_opcode.has_value());
    EXPECT_EQ(t.m.last_illegal_opcode->address, rig::irq_entry);
    hard_reset(t.m, 1, 1);
    EXPECT_EQ(t.m.regs.pc, rig::reset_entry);
}

// run_until_pc does what a loop of cpu_step does (the keyboard simulation's wait): it stops at
// the address asked for, before running it; after the budget; or at an undefined opcode, past
// it. No periodic event runs and the cycle count is the caller's.
TEST(RunSlice, RunsAsACpuStepLoopWhereverTheWatchLies) {
    // A loop in RAM that reads and writes RAM through X, reads the direct page, the I/O page
    // (cassette status and data), pushes and pulls, calls a routine in ROM that reads a ROM
    // byte, and reads the last bytes of RAM (unmapped with 16 KB) and of ROM; run with the
    // watch on each kind of byte it touches, in both RAM sizes.
    const std::vector<uint8_t> loop = {
        0xCE, 0x20, 0x00, // $1000 LDX #$2000
        0xA6, 0x00,       //       LDAA 0,X
        0x4C,             //       INCA
        0xA7, 0x01,       //       STAA 1,X
        0x96, 0x00,       //       LDAA $00
        0xB6, 0x80, 0x08, //       LDAA $8008
        0xB6, 0x80, 0x09, //       LDAA $8009
        0x36, 0x32,       //       PSHA, PULA
        0xBD, 0xD0, 0x00, //       JSR $D000
        0x7C, 0x20, 0x00, //       INC $2000
        0xF6, 0x7F, 0xFF, //       LDAB $7FFF
        0xF6, 0xFF, 0xFF, //       LDAB $FFFF
        0x20, 0xE0,       //       BRA $1000
    };
    const std::vector<uint8_t> routine = {0xB6, 0xC9, 0x01, 0x39}; // $D000 LDAA $C901; RTS
    struct Case {
        uint16_t watch;
        int ram_option;
    };
    const Case cases[] = {
        {0x0000, 1}, {0x1000, 1}, {0x1001, 1}, {0x1019, 1}, {0x2000, 1}, {0x2001, 1},
        {0x01FF, 1}, {0x8008, 1}, {0x8009, 1}, {0xC901, 1}, {0xD000, 1}, {0xD002, 1},
        {0xFFFF, 1}, {0x7FFF, 1}, {0x7FFF, 0}, {0x0000, 0}, {0x2000, 0},
    };
    for (const Case& c : cases) {
        Rig t, u;
        for (Rig* r : {&t, &u}) {
            for (size_t i = 0; i < routine.size(); ++i)
                r->basic14[0xD000 - 0xC800 + i] = routine[i];
            r->basic14[0xC901 - 0xC800] = 0x5A;
            select_configuration(r->m, 1, c.ram_option);
            r->wire();
            r->recorder.tape_bytes = {1, 2, 3, 4, 5};
            r->load(0x1000, loop);
            r->m.regs.cc = cc_fixed | cc_i; // no interrupt: the frame events only count
            r->m.watch_address = c.watch;
        }
        run_slice(t.m, 50000, false);
        uint64_t stepped = 0;
        while (stepped < t.m.cycle_count) stepped += static_cast<uint64_t>(cpu_step(u.m).cycles);
        SCOPED_TRACE(testing::Message()
                     << "watch $" << std::hex << c.watch << ", RAM option " << c.ram_option);
        EXPECT_EQ(stepped, t.m.cycle_count);
        EXPECT_EQ(t.m.watch_hit, u.m.watch_hit);
        EXPECT_EQ(t.m.regs.pc, u.m.regs.pc);
        EXPECT_EQ(t.m.regs.a, u.m.regs.a);
        EXPECT_EQ(t.m.regs.cc, u.m.regs.cc);
        EXPECT_EQ(t.m.regs.s, u.m.regs.s);
        EXPECT_EQ(t.m.ea, u.m.ea);
        EXPECT_EQ(t.recorder.count("tape_read"), u.recorder.count("tape_read"));
        EXPECT_TRUE(std::equal(t.m.ram, t.m.ram + ram_bytes, u.m.ram));
        EXPECT_NE(t.m.watch_hit, 0) << "every case watches a byte the loop touches";
    }
}

TEST(RunUntilPc, StopsWhereACpuStepLoopWould) {
    // A countdown in B, then a jump back to the start: LDAB #3; DECB; BNE -3; JMP $1000.
    const std::vector<uint8_t> code = {0xC6, 0x03, 0x5A, 0x26, 0xFD, 0x7E, 0x10, 0x00};
    Rig t, u;
    t.wire();
    t.load(0x1000, code);
    u.load(0x1000, code);
    RunUntilResult r = run_until_pc(t.m, 0x1005, 1000);
    int64_t stepped = 0;
    while (u.m.regs.pc != 0x1005) stepped += cpu_step(u.m).cycles;
    EXPECT_TRUE(r.reached);
    EXPECT_EQ(r.cycles, stepped);
    EXPECT_EQ(t.m.regs.pc, 0x1005);
    EXPECT_EQ(t.m.regs.b, u.m.regs.b);
    EXPECT_EQ(t.m.regs.cc, u.m.regs.cc);
    EXPECT_EQ(t.m.cycle_count, 0u);
    EXPECT_TRUE(t.recorder.log.empty()) << "no periodic event, no device";

    // Standing there already: nothing runs. An address outside memory is never reached.
    EXPECT_EQ(run_until_pc(t.m, 0x1005, 1000).cycles, 0);
    RunUntilResult spent = run_until_pc(t.m, -1, 100000);
    EXPECT_FALSE(spent.reached);
    EXPECT_GE(spent.cycles, 100000);
    EXPECT_LT(spent.cycles, 100000 + 12);
    EXPECT_EQ(t.recorder.count("blink") + t.recorder.count("present"), 0);

    // An undefined opcode stops it, reported and stepped over as cpu_step does.
    t.load(0x2000, {0x01, 0x71, 0x12, 0x34, 0x01});
    RunUntilResult bad = run_until_pc(t.m, 0x2004, 1000);
    EXPECT_FALSE(bad.reached);
    ASSERT_TRUE(bad.illegal.has_value());
    EXPECT_EQ(bad.illegal->opcode, 0x71);
    EXPECT_EQ(bad.illegal->address, 0x2001);
    EXPECT_EQ(bad.cycles, 2);
    EXPECT_EQ(t.m.regs.pc, 0x2004);
}

TEST(Interrupt, MaskedInterruptIsDropped) {
    Rig t;
    t.m.regs = {1, 2, 3, 0x01FF, 0x1000, cc_fixed | cc_i};
    raise_irq(t.m);
    EXPECT_EQ(t.m.regs.pc, 0x1000);
    EXPECT_EQ(t.m.regs.s, 0x01FF);
    EXPECT_EQ(t.m.ram[0x01FF], 0);
    t.m.regs.cc = cc_fixed;
    raise_irq(t.m);
    EXPECT_EQ(t.m.regs.pc, rig::irq_entry);
    EXPECT_EQ(t.m.regs.s, 0x01F8);
    EXPECT_EQ(t.m.ram[0x01F9], cc_fixed); // stacked with I clear
    // The handler's RTI comes back to where the interrupt struck.
    t.load(rig::irq_entry, {});
    select_configuration(t.m, 2, 1);
    t.load(0x2000, {0x3B});
    cpu_step(t.m);
    EXPECT_EQ(t.m.regs.pc, 0x1000);
    EXPECT_EQ(t.m.regs.cc, cc_fixed);
}

TEST(Reset, ProgramResetKeepsMemoryAndRegisters) {
    for (int variant : {0, 1}) {
        Rig t;
        t.wire();
        select_configuration(t.m, variant, 1);
        t.recorder.log.clear();
        t.m.regs = {0x11, 0x22, 0x3344, 0x5566, 0x7788, 0x05};
        t.m.ram[0x1234] = 0x99;
        t.m.io_page[3] = 0x42;
        t.m.blink_accumulator = 1234;
        t.m.subframe_accumulator = 100;
        t.m.subframe_counter = 7;
        program_reset(t.m);
        EXPECT_EQ(t.m.regs.cc, 0xD0);
        EXPECT_EQ(t.m.regs.pc, variant == 1 ? 0xD52B : 0xFECC);
        EXPECT_EQ(t.m.regs.a, 0x11);
        EXPECT_EQ(t.m.regs.b, 0x22);
        EXPECT_EQ(t.m.regs.x, 0x3344);
        EXPECT_EQ(t.m.regs.s, 0x5566);
        EXPECT_EQ(t.m.ram[0x1234], 0x99);
        EXPECT_EQ(t.m.io_page[3], 0x42);
        EXPECT_EQ(t.m.blink_accumulator, 0);
        EXPECT_EQ(t.m.blink_period, 300000);
        EXPECT_EQ(t.m.subframe_accumulator, 100);
        EXPECT_EQ(t.m.subframe_counter, 7);
        EXPECT_EQ(t.recorder.log, (Log{"terminal_reset"}));
    }
}

TEST(Reset, HardResetOrderAndPauseKept) {
    for (bool paused : {false, true}) {
        Rig t;
        t.wire();
        t.recorder.paused = paused;
        t.m.ram[0x1234] = 0x99;
        t.m.io_page[3] = 0x42;
        t.m.regs.s = 0x5566;
        hard_reset(t.m, 0, 0);
        const std::string restore = paused ? "pause 1" : "pause 0";
        EXPECT_EQ(t.recorder.log,
                  (Log{"pause 1", "key_map", "tape_mount", "terminal_reset", "status", restore}));
        EXPECT_EQ(t.recorder.paused, paused);
        EXPECT_EQ(t.m.rom_config, 0);
        EXPECT_EQ(t.m.ram_top, 0x4000);
        EXPECT_EQ(t.m.ram[0x1234], 0x00);
        EXPECT_EQ(t.m.io_page[3], 0xFF);
        EXPECT_EQ(t.m.regs.s, 0x5566);
        EXPECT_EQ(t.m.regs.cc, 0xD0);
        EXPECT_EQ(t.m.regs.pc, 0xFECC);
        EXPECT_EQ(mem_read16(t.m, 0xFFFE), 0xFECC);
    }
    Rig t;
    hard_reset(t.m, 1, 2); // a stored 48 KB choice behaves as 32 KB
    EXPECT_EQ(t.m.ram_top, 0x8000);
    EXPECT_EQ(t.m.regs.pc, 0xD52B);
    hard_reset(t.m, 2, 1); // no ROM: the vector reads 0
    EXPECT_EQ(t.m.regs.pc, 0x0000);
}

TEST(Reset, ResetVectorReadPassesTheWatchHook) {
    Rig t;
    t.m.watch_address = 0xFFFF;
    program_reset(t.m);
    EXPECT_EQ(t.m.watch_hit, 1);
}

} // namespace
