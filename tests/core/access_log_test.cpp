// The access log a debugger keeps: every access of each instruction in order, the last writer
// of every address, and a machine that runs exactly as it does without a log.
#include "rig.h"

#include <gtest/gtest.h>

#include <cstring>

extern const unsigned char core_program[4096];

namespace {

std::vector<MemoryAccess> logged(const AccessLog& log) {
    return {log.accesses, log.accesses + log.count};
}

TEST(AccessLog, RecordsEachInstructionsAccessesInOrder) {
    rig::Rig t;
    auto log = std::make_unique<AccessLog>();
    t.m.access_log = log.get();
    t.m.regs.s = 0x01FF;
    t.m.regs.a = 0x42;
    // $1000 JSR $2000; $2000 STAA $0300; INC $0301 (extended); LDAB $C800 (ROM)
    t.load(0x2000, {0xB7, 0x03, 0x00, 0x7C, 0x03, 0x01, 0xF6, 0xC8, 0x00});
    t.load(0x1000, {0xBD, 0x20, 0x00});
    t.m.cycle_count = 500;
    run_slice(t.m, 1, false);
    EXPECT_EQ(
        logged(*log),
        (std::vector<MemoryAccess>{
            {0x1000, false}, {0x1001, false}, {0x1002, false}, {0x01FF, true}, {0x01FE, true}}));
    EXPECT_EQ(log->pc, 0x1000);
    EXPECT_EQ(log->cycle, 500u);
    run_slice(t.m, 1, false);
    EXPECT_EQ(logged(*log),
              (std::vector<MemoryAccess>{
                  {0x2000, false}, {0x2001, false}, {0x2002, false}, {0x0300, true}}));
    cpu_step(t.m); // the single step records as well
    EXPECT_EQ(
        logged(*log),
        (std::vector<MemoryAccess>{
            {0x2003, false}, {0x2004, false}, {0x2005, false}, {0x0301, false}, {0x0301, true}}));
    run_slice(t.m, 1, false);
    EXPECT_EQ(logged(*log).back(), (MemoryAccess{0xC800, false})); // ROM reads too

    EXPECT_TRUE(log->written[0x0300]);
    EXPECT_EQ(log->writer_pc[0x0300], 0x2000);
    EXPECT_EQ(log->writer_pc[0x0301], 0x2003);
    EXPECT_EQ(log->writer_pc[0x01FE], 0x1000);
    EXPECT_EQ(log->writer_cycle[0x01FE], 500u);
    EXPECT_FALSE(log->written[0x0302]);
    EXPECT_EQ(t.m.ram[0x0300], 0x42);
}

TEST(AccessLog, TheMachineRunsAlikeWithAndWithoutALog) {
    // The core's test program (sorting, arithmetic, an SWI) with interrupts coming: both runs
    // end in the same registers, memory and counters.
    auto run = [](bool with_log) {
        auto t = std::make_unique<rig::Rig>();
        t->set_rom_word(swi_vector, 0x1F00);
        hard_reset(t->m, 1, 1);
        std::memcpy(t->m.ram + 0x1000, core_program, sizeof core_program);
        for (int i = 0; i < 0x100; ++i) t->m.ram[0x0300 + i] = static_cast<uint8_t>(i * 37);
        t->m.regs.pc = 0x1000;
        auto log = std::make_unique<AccessLog>();
        if (with_log) t->m.access_log = log.get();
        for (int slice = 0; slice < 40; ++slice) run_slice(t->m, 7800, true);
        t->m.access_log = nullptr;
        return t;
    };
    auto plain = run(false), logged_run = run(true);
    EXPECT_EQ(std::memcmp(plain->m.ram, logged_run->m.ram, sizeof plain->m.ram), 0);
    EXPECT_EQ(plain->m.regs.pc, logged_run->m.regs.pc);
    EXPECT_EQ(plain->m.regs.cc, logged_run->m.regs.cc);
    EXPECT_EQ(plain->m.regs.s, logged_run->m.regs.s);
    EXPECT_EQ(plain->m.cycle_count, logged_run->m.cycle_count);
    EXPECT_EQ(plain->m.subframe_counter, logged_run->m.subframe_counter);
    EXPECT_EQ(plain->m.subframe_accumulator, logged_run->m.subframe_accumulator);
}

} // namespace
