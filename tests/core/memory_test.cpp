/*
 * Checks the machine's address decoding through mem_read and mem_write alone, with no instruction
 * executed. A test fills ROM images with known byte patterns, picks a ROM and RAM layout with
 * select_configuration, then compares what the bus returns with the pattern or with 0 for unmapped
 * space. Layout and latches live in the machine, so within a test each step builds on the previous
 * ones.
 */
#include "core/machine.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Owns the machine and the images it points into, so the vectors must not be resized once roms is
// set. Each image has its own multiplier and offset, so a read from the wrong image or offset
// tends to show: basic14 starts with 1, basic8 with 2, monitor with 3.
struct Fixture {
    std::unique_ptr<Machine> m = std::make_unique<Machine>();
    std::vector<uint8_t> basic14 = std::vector<uint8_t>(basic14_rom_bytes);
    std::vector<uint8_t> basic8 = std::vector<uint8_t>(basic8_rom_bytes);
    std::vector<uint8_t> monitor = std::vector<uint8_t>(monitor_rom_bytes);
    Fixture() {
        for (size_t i = 0; i < basic14.size(); ++i) basic14[i] = static_cast<uint8_t>(i * 7 + 1);
        for (size_t i = 0; i < basic8.size(); ++i) basic8[i] = static_cast<uint8_t>(i * 5 + 2);
        for (size_t i = 0; i < monitor.size(); ++i) monitor[i] = static_cast<uint8_t>(i * 3 + 3);
        m->roms = {basic8.data(), monitor.data(), basic14.data()};
    }
};

TEST(MemoryMap, RamSizeDecidesWhatIsReachable) {
    Fixture f;
    Machine& m = *f.m;
    select_configuration(m, 1, 0);
    clear_memory(m);
    mem_write(m, 0x4000, 0x55);
    EXPECT_EQ(mem_read(m, 0x4000), 0);
    // The write beyond 16 KB is dropped, not stored out of sight, so enlarging RAM later cannot
    // reveal it.
    EXPECT_EQ(m.ram[0x4000], 0);
    select_configuration(m, 1, 1);
    mem_write(m, 0x4000, 0x55);
    EXPECT_EQ(mem_read(m, 0x4000), 0x55);
    mem_write(m, 0x7FFF, 0xAA);
    EXPECT_EQ(mem_read(m, 0x7FFF), 0xAA);
    EXPECT_EQ(mem_read(m, 0x8020), 0);
    EXPECT_EQ(mem_read(m, 0x9000), 0);
}

TEST(MemoryMap, RomConfigurations) {
    Fixture f;
    Machine& m = *f.m;
    select_configuration(m, 0, 1);
    EXPECT_EQ(mem_read(m, 0xC000), f.basic8[0]);
    EXPECT_EQ(mem_read(m, 0xDFFF), f.basic8[0x1FFF]);
    EXPECT_EQ(mem_read(m, 0xE000), 0);
    EXPECT_EQ(mem_read(m, 0xF7FF), 0);
    EXPECT_EQ(mem_read(m, 0xF800), f.monitor[0]);
    EXPECT_EQ(mem_read(m, 0xFFFF), f.monitor[0x7FF]);
    select_configuration(m, 1, 1);
    EXPECT_EQ(mem_read(m, 0xC7FF), 0);
    EXPECT_EQ(mem_read(m, 0xC800), f.basic14[0]);
    EXPECT_EQ(mem_read(m, 0xFFFF), f.basic14[0x37FF]);
    mem_write(m, 0xC800, 0);
    EXPECT_EQ(mem_read(m, 0xC800), f.basic14[0]);
    select_configuration(m, 2, 1);
    // The counter is 32 bits wide because a 16-bit one would wrap from 0xFF00 to 0 and never end
    // the loop.
    for (uint32_t a = 0xC000; a <= 0xFFFF; a += 0x100) EXPECT_EQ(mem_read(m, uint16_t(a)), 0);
}

TEST(MemoryMap, IoPage) {
    Fixture f;
    Machine& m = *f.m;
    select_configuration(m, 1, 1);
    clear_memory(m);
    mem_write(m, 0x8008, 0x00);
    EXPECT_EQ(mem_read(m, 0x8008), 3);
    EXPECT_EQ(mem_read(m, 0x8009), 0); // no tape
    EXPECT_EQ(m.io_page[9], 0xFF);
    EXPECT_EQ(mem_read(m, tape_check_address), 0xFF); // no tape unit: a latch
    m.devices.tape_check = [](void*) -> uint8_t { return tape_check_refused; };
    EXPECT_EQ(mem_read(m, tape_check_address), tape_check_refused);
    EXPECT_EQ(mem_read(m, 0x8008), 3);
    mem_write(m, 0x8004, 0x41);
    mem_write(m, 0x8007, 0x80);
    // The two control values differ only in bit 3: writing 0x3C clears the 0x80 held at offset 7,
    // while 0x34 leaves it.
    mem_write(m, 0x8005, 0x3C);
    EXPECT_EQ(m.io_page[5], 0x3C);
    EXPECT_EQ(m.io_page[7], 0x00);
    mem_write(m, 0x8007, 0x80);
    mem_write(m, 0x8005, 0x34);
    EXPECT_EQ(m.io_page[5], 0x34);
    EXPECT_EQ(m.io_page[7], 0x80);
}

TEST(MemoryMap, WordReadWrapsAndWatchHookSeesAccesses) {
    Fixture f;
    Machine& m = *f.m;
    select_configuration(m, 1, 1);
    clear_memory(m);
    m.ram[0] = 0x34;
    // The high byte comes from 0xFFFF and the low byte from address 0, giving 0xFA34.
    EXPECT_EQ(mem_read16(m, 0xFFFF), (f.basic14[0x37FF] << 8) | 0x34);
    m.watch_address = 0x1234;
    mem_read(m, 0x1234);
    // watch_hit tells the kind of the last access, not a count: 1 for a read, 2 for a write.
    EXPECT_EQ(m.watch_hit, 1);
    mem_write(m, 0x1234, 1);
    EXPECT_EQ(m.watch_hit, 2);
    m.watch_address = 0xC800; // writes to ROM are still seen
    mem_write(m, 0xC800, 1);
    EXPECT_EQ(m.watch_hit, 2);
}

} // namespace
