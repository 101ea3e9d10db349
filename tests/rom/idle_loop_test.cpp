// The run loop's counting off of the firmware's key wait: the same machine run in slices of a
// host tick and one instruction at a time (the debugger's step, which never counts off) ends
// every slice in the same state, across frame interrupts, cursor blinks and keys arriving
// between slices, in both configurations.
#include "core/cpu.h"
#include "rom/basic8/basic8_rom.h"
#include "rom/firmware.h"
#include "rom/monitor/monitor_rom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

struct Pair {
    std::unique_ptr<Machine> ticked = std::make_unique<Machine>();
    std::unique_ptr<Machine> stepped = std::make_unique<Machine>();

    Pair(int variant, int ram_option) {
        for (Machine* m : {ticked.get(), stepped.get()}) {
            m->roms = {builtin_basic8, builtin_monitor, builtin_basic14};
            hard_reset(*m, variant, ram_option);
        }
    }
    // One slice of `budget` on the first machine; the second catches up one instruction at a
    // time.
    void slice(int budget) {
        run_slice(*ticked, budget, false);
        while (stepped->cycle_count < ticked->cycle_count) run_slice(*stepped, 1, false);
    }
    void both(void (*change)(Machine&)) {
        change(*ticked);
        change(*stepped);
    }
};

void expect_same(const Machine& a, const Machine& b) {
    EXPECT_EQ(a.cycle_count, b.cycle_count);
    EXPECT_EQ(a.regs.pc, b.regs.pc);
    EXPECT_EQ(a.regs.a, b.regs.a);
    EXPECT_EQ(a.regs.b, b.regs.b);
    EXPECT_EQ(a.regs.x, b.regs.x);
    EXPECT_EQ(a.regs.s, b.regs.s);
    EXPECT_EQ(a.regs.cc, b.regs.cc);
    EXPECT_EQ(a.ea, b.ea);
    EXPECT_EQ(a.subframe_accumulator, b.subframe_accumulator);
    EXPECT_EQ(a.subframe_counter, b.subframe_counter);
    EXPECT_EQ(a.blink_accumulator, b.blink_accumulator);
    EXPECT_EQ(a.watch_hit, b.watch_hit);
    EXPECT_TRUE(std::equal(a.ram, a.ram + ram_bytes, b.ram)) << "RAM differs";
    EXPECT_TRUE(std::equal(a.io_page, a.io_page + io_page_bytes, b.io_page)) << "I/O differs";
}

TEST(IdleLoop, CountingOffTheKeyWaitChangesNothingButTheHostTime) {
    struct Case {
        const char* name;
        int variant, ram_option;
        uint16_t wait; // the key wait's TST
    };
    const Case cases[] = {{"14 KB BASIC, 32 KB", 1, 1, 0xC9CD},
                          {"14 KB BASIC, 16 KB", 1, 0, 0xC9CD},
                          {"8 KB BASIC and monitor, 16 KB", 0, 0, 0xF830}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pair p(c.variant, c.ram_option);
        // Start-up to the prompt, then ticks of the slowest and the fastest clock and a few odd
        // budgets; a key arrives between two of them, and then another.
        const int budgets[] = {2'000'000, 78'000, 779'922, 19, 20, 1234, 51'200, 300'001};
        int round = 0;
        for (int budget : budgets) {
            p.slice(budget);
            expect_same(*p.ticked, *p.stepped);
            if (++round == 3)
                p.both([](Machine& m) { // "A"
                    m.io_page[6] = 0x41;
                    m.io_page[7] = 0x80;
                });
            if (round == 5)
                p.both([](Machine& m) { // Return
                    m.io_page[6] = 0x0D;
                    m.io_page[7] = 0x80;
                });
        }
        EXPECT_TRUE(p.ticked->regs.pc == c.wait || p.ticked->regs.pc == c.wait + 3)
            << "back at the key wait";
        EXPECT_GT(p.ticked->idle_cycles_counted_off, 1'000'000u);
        EXPECT_EQ(p.stepped->idle_cycles_counted_off, 0u);
        EXPECT_EQ(p.ticked->io_page[7] & 0x80, 0) << "both keys taken";
        EXPECT_EQ(p.ticked->regs.cc & cc_i, 0) << "the frame interrupts are taken";

        // Watching the status byte or the loop's code runs the loop turn by turn.
        for (uint16_t watched : {uint16_t(0x8007), c.wait, uint16_t(c.wait + 4)}) {
            p.ticked->watch_address = p.stepped->watch_address = watched;
            uint64_t before = p.ticked->idle_cycles_counted_off;
            p.slice(100'000);
            expect_same(*p.ticked, *p.stepped);
            EXPECT_EQ(p.ticked->idle_cycles_counted_off, before) << std::hex << watched;
            EXPECT_EQ(p.ticked->watch_hit, 1);
            p.ticked->watch_hit = p.stepped->watch_hit = 0;
        }
    }
}

TEST(IdleLoop, OnlyASideEffectFreeByteThatKeepsTheLoopGoingIsCountedOff) {
    // TST $80xx; BPL or BMI back, in RAM, entered with every flag set and a stale ea: the
    // first turn's TST must leave its own flags and operand.
    struct Case {
        uint16_t io;
        uint8_t branch, value;
        bool counted;
    };
    const Case cases[] = {
        {0x8007, 0x2A, 0x00, true},  {0x8006, 0x2B, 0x80, true},  // BPL / BMI while looping
        {0x8008, 0x2A, 0x00, true},                               // cassette status: always 3
        {0x800A, 0x2A, 0x00, true},                               // no tape unit: a latch
        {0x8009, 0x2A, 0x00, false},                              // the tape's data: a read takes
        {0x8007, 0x2A, 0x80, false}, {0x8006, 0x2B, 0x00, false}, // the loop ends
        {0x8020, 0x2A, 0x00, false},                              // unmapped, not the I/O page
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.io << " " << int(c.branch));
        Pair p(1, 1);
        p.both([](Machine& m) { m.devices = {}; });
        for (Machine* m : {p.ticked.get(), p.stepped.get()}) {
            const uint8_t loop[] = {0x7D, uint8_t(c.io >> 8), uint8_t(c.io), c.branch, 0xFB};
            std::memcpy(m->ram + 0x1000, loop, sizeof loop);
            std::memset(m->ram + 0x1005, 0x01, 0x1000); // NOPs after it
            m->io_page[c.io & 0x1F] = c.value;
            m->regs.pc = 0x1000;
            m->regs.cc = 0xDF; // I set: no interrupt into the empty vectors
            m->ea = 0x1234;
        }
        p.slice(5000);
        expect_same(*p.ticked, *p.stepped);
        EXPECT_EQ(p.ticked->idle_cycles_counted_off > 0, c.counted);
    }
}

} // namespace
