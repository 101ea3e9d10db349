// The monitor's screen, command line and entry points, on the built-in image.
#include "monitor_rig.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <algorithm>
#include <string>

extern const unsigned char monitor_calls_program[256];
extern const unsigned char basic_stand_in_image[8192];

namespace {

TEST(Monitor, PowerOnShowsTheBannerTheRamAndThePrompt) {
    for (int ram_option : {0, 1}) {
        MonitorRig rig(ram_option);
        ASSERT_TRUE(rig.run_to_key_wait()) << screen_dump(rig.screen());
        EXPECT_EQ(rig.output.substr(0, 1), "\x0C"); // a clear screen first
        EXPECT_EQ(rig.line(0), "Marbeck III  KELVANE MONITOR 1.0");
        EXPECT_EQ(rig.line(1), ram_option == 0 ? "16K RAM" : "32K RAM");
        EXPECT_EQ(rig.line(2), ">");
        EXPECT_EQ(rig.terminal.cursor_cell, 2 * 64 + 1);
        // The I/O page comes up as $FF: the monitor must not take that for a key.
        rig.run_cycles(500'000);
        EXPECT_EQ(rig.m.regs.pc & 0xFFF0, 0xF830);
        EXPECT_EQ(rig.line(2), ">");
    }
}

TEST(Monitor, ThirtyTwoKilobytesAreFoundWithoutChangingThem) {
    MonitorRig rig(1);
    rig.m.ram[0x4000] = 0x5A; // a program reset keeps RAM
    program_reset(rig.m);
    ASSERT_TRUE(rig.run_to_key_wait());
    EXPECT_EQ(rig.line(1), "32K RAM");
    EXPECT_EQ(rig.m.ram[0x4000], 0x5A);
}

TEST(Monitor, DumpShowsHexAndCharacters) {
    MonitorRig rig;
    rig.poke(0x0200, {0x41, 0x42, 0x43, 0x00, 0xFF, 0x7F, 0x20, 0x5F, 0x60, 0x0D, 0x30});
    EXPECT_EQ(rig.command("D 0200 020A"), "0200 41 42 43 00 FF 7F 20 5F  ABC... _\n"
                                          "0208 60 0D 30" +
                                              std::string(17, ' ') + "..0\n>");
    // D alone goes on after the last dump, for 64 bytes.
    std::string more = rig.command("D");
    EXPECT_EQ(more.substr(0, 5), "020B ");
    EXPECT_EQ(std::count(more.begin(), more.end(), '\n'), 8);
    // One address shows 64 bytes, stopping at the top of memory.
    EXPECT_EQ(rig.command("d fff8"), "FFF8 F8 4E F8 53 F8 58 FE CC  .N.S.X..\n>");
    // Every line fits the screen's 64 columns.
    for (int n = 0; n < 16; ++n) EXPECT_LT(rig.line(n).size(), 64u) << n;
}

TEST(Monitor, EscStopsALongDump) {
    // 16 KB take some 2,000 lines. A key that comes during output is kept from the strobe
    // that would clear it; one that comes in the very cycles before a strobe is lost, as a
    // user would see now and then, and pressed again.
    MonitorRig rig;
    rig.type("D 0000 3FFF\r");
    int presses = 0;
    while (rig.m.regs.pc != monitor_key_wait_address && presses < 3) {
        rig.run_cycles(50'000);
        rig.m.io_page[6] = 0x1B;
        rig.m.io_page[7] = 0x80;
        ++presses;
        rig.run_cycles(10'000);
    }
    ASSERT_TRUE(rig.run_to_key_wait(100'000));
    EXPECT_LT(std::count(rig.output.begin(), rig.output.end(), '\n'), 100);
    EXPECT_EQ(rig.line(int(rig.terminal.cursor_cell / 64)), ">");
}

TEST(Monitor, ChangeStoresTheBytesOfTheLine) {
    MonitorRig rig;
    EXPECT_EQ(rig.command("E 0200 12 34 5 ab"), ">");
    EXPECT_EQ(rig.m.ram[0x200], 0x12);
    EXPECT_EQ(rig.m.ram[0x201], 0x34);
    EXPECT_EQ(rig.m.ram[0x202], 0x05);
    EXPECT_EQ(rig.m.ram[0x203], 0xAB);
    EXPECT_EQ(rig.m.ram[0x204], 0x00);

    // A hex listing's line of 16 bytes (a line longer than the screen's) is stored whole.
    std::string line = "E 0600";
    for (int i = 0; i < 16; ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, " %02X", 0x10 + i);
        line += byte;
    }
    rig.command(line);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(rig.m.ram[0x0600 + i], 0x10 + i) << i;
}

TEST(Monitor, ExamineStepsThroughMemory) {
    MonitorRig rig;
    rig.m.ram[0x0301] = 0x77;
    ASSERT_TRUE(rig.run_to_key_wait());
    size_t from = rig.output.size();
    rig.type("E 0300\rAB\r\r-\r12 34\r.\r");
    ASSERT_TRUE(rig.run_to_key_wait());
    EXPECT_EQ(MonitorRig::printable(rig.output.substr(from)),
              "E 0300\n0300 00 AB\n0301 77 \n0302 00 -\n0301 77 12 34\n0303 00 .\n>");
    EXPECT_EQ(rig.m.ram[0x300], 0xAB);
    EXPECT_EQ(rig.m.ram[0x301], 0x12);
    EXPECT_EQ(rig.m.ram[0x302], 0x34);
    // Esc ends it too.
    rig.type("E 0400\r\x1b");
    EXPECT_TRUE(rig.run_to_key_wait());
    EXPECT_EQ(rig.line(int(rig.terminal.cursor_cell / 64)), ">");
}

TEST(Monitor, LineEntryEditsBeforeReturn) {
    struct Case {
        std::string keys;
        uint8_t stored;
        std::string shown;
    };
    for (const Case& c : {Case{"E 0200 11\b2\r", 0x12, ">E 0200 12"},
                          Case{"XYZ\x1a"
                               "E 0200 13\r",
                               0x13, ">E 0200 13"},
                          Case{"E 0200 77\x1b", 0x00, ">E 0200 77"}}) {
        MonitorRig rig;
        rig.type(c.keys);
        ASSERT_TRUE(rig.run_to_key_wait());
        EXPECT_EQ(rig.m.ram[0x200], c.stored) << c.keys;
        EXPECT_EQ(rig.line(2), c.shown) << c.keys;
        EXPECT_EQ(rig.line(3), ">") << c.keys;
    }
}

TEST(Monitor, FillWritesTheRange) {
    MonitorRig rig;
    EXPECT_EQ(rig.command("F 0201 020E AA"), ">");
    EXPECT_EQ(rig.m.ram[0x200], 0x00);
    for (int a = 0x201; a <= 0x20E; ++a) EXPECT_EQ(rig.m.ram[a], 0xAA) << a;
    EXPECT_EQ(rig.m.ram[0x20F], 0x00);
    // Up to the monitor's own RAM, and one byte.
    EXPECT_EQ(rig.command("F 0000 007F 55"), ">");
    EXPECT_EQ(rig.m.ram[0x7F], 0x55);
    EXPECT_EQ(rig.command("F 3FFF 3FFF 66"), ">");
    EXPECT_EQ(rig.m.ram[0x3FFF], 0x66);
}

TEST(Monitor, BadCommandsAreRefusedAndTheMonitorGoesOn) {
    struct Case {
        const char* line;
        const char* answer;
    };
    for (const Case& c :
         {Case{"Q", "WHAT?"}, Case{"D 12345", "WHAT?"}, Case{"D 02G0", "WHAT?"}, Case{"E", "WHAT?"},
          Case{"E 0200 123", "WHAT?"}, Case{"F 0200 0210", "WHAT?"},
          Case{"F 0200 0210 00 00", "WHAT?"}, Case{"B 1", "WHAT?"}, Case{"G 0200 1", "WHAT?"},
          Case{"G", "WHAT?"}, // no SWI to go on from
          Case{"S", "WHAT?"}, Case{"S NAME 0200", "WHAT?"}, Case{"L A B", "WHAT?"},
          Case{"F 0210 0200 00", "BAD RANGE"}, Case{"D 0210 0200", "BAD RANGE"},
          Case{"S ALL 0000 FFFF", "BAD RANGE"}, Case{"F 0000 0100 00", "RESERVED"},
          Case{"F 00FF 0100 00", "RESERVED"}, Case{"E 0090 00", "RESERVED"}}) {
        MonitorRig rig;
        EXPECT_EQ(rig.command(c.line), std::string(c.answer) + "\n>") << c.line;
        EXPECT_EQ(rig.command("E 0200 42"), ">") << c.line;
        EXPECT_EQ(rig.m.ram[0x200], 0x42) << c.line;
    }
}

TEST(Monitor, HelpListsTheCommands) {
    MonitorRig rig;
    std::string help = rig.command("H");
    for (const char* c : {"\nB ", "\nD ", "\nE ", "\nF ", "\nG ", "\nS ", "\nL "})
        EXPECT_NE(("\n" + help).find(c), std::string::npos) << c;
}

// LDAB #$34, LDX #$5678, LDAA #$C5, TAP, LDAA #$12, SWI, LDAA #$99, STAA $0300, RTS
void poke_swi_program(MonitorRig& rig) {
    rig.poke(0x0200, {0xC6, 0x34, 0xCE, 0x56, 0x78, 0x86, 0xC5, 0x06, 0x86, 0x12, 0x3F, 0x86, 0x99,
                      0xB7, 0x03, 0x00, 0x39});
}

TEST(Monitor, GoRunsAProgramAndAnSwiShowsItsRegisters) {
    MonitorRig rig;
    poke_swi_program(rig);
    EXPECT_EQ(rig.command("G 0200"), "\nA=12 B=34 X=5678 S=01FD PC=020A CC=C1\n>");
    EXPECT_EQ(rig.m.ram[0x300], 0x00);
    // The prompt works as before, then G alone goes on after the SWI, to the RTS.
    EXPECT_EQ(rig.command("E 0400 01"), ">");
    EXPECT_EQ(rig.command("G"), "\n>");
    EXPECT_EQ(rig.m.ram[0x300], 0x99);
    EXPECT_EQ(rig.command("G"), "WHAT?\n>"); // nothing to go on from any more
    // A program that just returns.
    rig.poke(0x0210, {0x39});
    EXPECT_EQ(rig.command("G 0210"), "\n>");
}

TEST(Monitor, BasicStartsOnlyWhenItIsThere) {
    {
        MonitorRig rig;
        EXPECT_EQ(rig.command("B"), "NO BASIC\n>");
        EXPECT_EQ(rig.command("W"), "NO BASIC\n>");
    }
    {
        MonitorRig rig(0, std::vector<uint8_t>(basic8_rom_bytes, 0xFF));
        EXPECT_EQ(rig.command("B"), "NO BASIC\n>");
    }
    MonitorRig rig(
        0, std::vector<uint8_t>(basic_stand_in_image, basic_stand_in_image + basic8_rom_bytes));
    EXPECT_EQ(rig.command("B").substr(0, 6), "\nA=C0 ");
    EXPECT_EQ(rig.command("W").substr(0, 6), "\nA=D0 ");
}

TEST(Monitor, EntryPointsForTheBasic) {
    MonitorRig rig;
    std::copy(monitor_calls_program, monitor_calls_program + 256, rig.m.ram + 0x0200);
    rig.type("G 0200\r");
    while (rig.m.regs.pc != 0x0200) ASSERT_NE(rig.step(), 0);
    rig.m.io_page[6] = 0x4B; // a key waits for CHECKKEY
    rig.m.io_page[7] = 0x80;
    size_t from = rig.output.size();
    rig.key(0x51); // and one for GETKEY
    ASSERT_TRUE(rig.run_to_key_wait());
    EXPECT_EQ(MonitorRig::printable(rig.output.substr(from)), "A\n3CBEEF OK\n>");
    const uint8_t* r = rig.m.ram + 0x0300;
    EXPECT_EQ(r[0], 'A'); // PUTCHAR keeps A, B and X
    EXPECT_EQ(r[1], 0x5A);
    EXPECT_EQ(r[2] << 8 | r[3], 0x1234);
    EXPECT_EQ(r[4] << 8 | r[5], 0xBEEF); // PUTHEX4 keeps X
    int past = r[6] << 8 | r[7];         // PUTSTR leaves X past the $00
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rig.m.ram) + past - 4, 4),
              std::string(" OK\0", 4));
    EXPECT_EQ(r[8] << 8 | r[9], monitor_tick_counter_address); // TICKS
    EXPECT_EQ(r[10], 0x4B);                                    // CHECKKEY with a key: A, C=1, Z=0
    EXPECT_EQ(r[11] & (cc_c | cc_z), cc_c);
    EXPECT_EQ(r[12], 0x00); // and the key is taken
    EXPECT_EQ(r[13], 0x00); // without one: A=0, C=0, Z=1
    EXPECT_EQ(r[14] & (cc_c | cc_z), cc_z);
    EXPECT_EQ(r[15], 0x51); // GETKEY, with no echo
}

TEST(Monitor, TheFrameInterruptCountsTicks) {
    MonitorRig rig;
    ASSERT_TRUE(rig.run_to_key_wait());
    auto ticks = [&] {
        return rig.m.ram[monitor_tick_counter_address] << 8 |
               rig.m.ram[monitor_tick_counter_address + 1];
    };
    int before = ticks();
    rig.run_cycles(10 * frame_cycles);
    EXPECT_EQ(ticks() - before, 10);
    EXPECT_EQ(rig.m.regs.pc & 0xFFF0, 0xF830); // and the wait goes on
}

} // namespace
