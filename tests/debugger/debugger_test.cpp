#include "debugger/debugger.h"

#include "core/cpu.h"
#include "debugger/disassembler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

extern const unsigned char run_control_program[0x40]; // run_control.asm, at $1000

namespace {

// What the shell and the devices would see of the debugger.
struct FakeShell {
    bool paused = false;
    std::vector<int> pause_calls;
    int frames = 0;
    std::string printed;
    int tape_taken = 0;

    static bool is_paused(void* c) { return static_cast<FakeShell*>(c)->paused; }
    static void set_pause(void* c, int on) {
        auto* shell = static_cast<FakeShell*>(c);
        shell->pause_calls.push_back(on);
        shell->paused = on != 0;
    }
    static void present(void* c) { ++static_cast<FakeShell*>(c)->frames; }
    static void put_char(void* c, uint8_t code) {
        static_cast<FakeShell*>(c)->printed.push_back(static_cast<char>(code));
    }
    static uint8_t tape_read(void* c) {
        return static_cast<uint8_t>(0x40 + static_cast<FakeShell*>(c)->tape_taken++);
    }
    static uint8_t tape_peek(void* c) {
        return static_cast<uint8_t>(0x40 + static_cast<FakeShell*>(c)->tape_taken);
    }
};

// A 32 KB machine without ROM holding the test program at $1000, with interrupts masked.
struct Bench {
    std::unique_ptr<Machine> machine = std::make_unique<Machine>();
    Machine& m = *machine;
    Settings s;
    DebuggerState d;
    FakeShell shell;

    Bench() {
        m.devices.context = &shell;
        m.devices.paused = FakeShell::is_paused;
        m.devices.set_pause = FakeShell::set_pause;
        m.devices.present_frame = FakeShell::present;
        m.devices.terminal_put_char = FakeShell::put_char;
        select_configuration(m, 2, 1);
        clear_memory(m);
        std::copy(run_control_program, run_control_program + 0x40, m.ram + 0x1000);
        m.ram[0x0080] = 5;
        m.regs.pc = 0x1000;
        m.regs.cc = 0xD0;
        debugger_open(d, m, s);
    }

    // Runs ticks until the free run stops; returns the instructions run.
    int run_to_stop(int max_ticks = 4) {
        int steps = 0;
        for (int k = 0; k < max_ticks && d.running; ++k) steps += debugger_tick(d, m, s);
        return steps;
    }

    std::string pc_list_start() const { return d.pc_list.empty() ? "" : d.pc_list[0].substr(0, 4); }
};

TEST(RunControl, OpeningFillsEveryViewAndCloseRestoresThePause) {
    for (bool paused_before : {false, true}) {
        SCOPED_TRACE(paused_before);
        Bench b;
        // The bench opened the dialog on a running machine; open again from the other state.
        b.shell.paused = paused_before;
        b.shell.pause_calls.clear();
        b.d.run_mode = RunMode::go;
        b.d.break_on_read = true;
        b.s.debug_break_address = 0xBEEF;
        debugger_open(b.d, b.m, b.s);
        EXPECT_EQ(b.shell.pause_calls, std::vector<int>{1});
        EXPECT_EQ(b.d.run_mode, RunMode::next_step);
        EXPECT_FALSE(b.d.break_on_read);
        EXPECT_EQ(b.d.break_box, "beef");
        EXPECT_EQ(b.d.registers.pc, "1000");
        EXPECT_EQ(b.d.registers.cc, "d0");
        EXPECT_EQ(b.d.flag_digits, " 0 1 0 0 0 0");
        ASSERT_EQ(b.d.pc_list.size(), 20u);
        EXPECT_EQ(b.d.pc_list[0], "1000 8E01FF    LDS   #$01FF   ");
        EXPECT_EQ(b.d.pc_list[2], "1004 BD1020    JSR   $1020    ");
        EXPECT_EQ(b.d.dump_address_box, "f000");
        EXPECT_EQ(b.d.dump_hex_list.size(), 256u);

        debugger_close(b.d, b.m);
        EXPECT_EQ(b.shell.paused, paused_before);
    }
}

// The I/O ports as the processor would read them, the tape's next byte included, but looked
// at: no tape byte is taken, no waiting key is acknowledged, no watch is hit.
TEST(RunControl, IoPortsAreTwoDumpLinesShownWithoutSideEffects) {
    Bench b;
    b.m.devices.tape_read_byte = FakeShell::tape_read;
    b.m.devices.tape_peek_byte = FakeShell::tape_peek;
    b.m.io_page[4] = 0x41;
    b.m.io_page[7] = 0x80;
    b.m.watch_address = 0x8009;
    b.m.watch_hit = 0;
    debugger_refresh_registers(b.d, b.m);
    ASSERT_EQ(b.d.io_ports.size(), 2u);
    EXPECT_EQ(b.d.io_ports[0],
              "8000\tff\tff\tff\tff\t41\tff\tff\t80\t03\t40\tff\tff\tff\tff\tff\tff\t"
              "  ....A....@......");
    EXPECT_EQ(b.d.io_ports[1].substr(0, 7), "8010\tff");
    std::string first = b.d.io_ports[0];
    debugger_refresh_registers(b.d, b.m);
    EXPECT_EQ(b.d.io_ports[0], first) << "the same byte: it stayed on the tape";
    EXPECT_EQ(b.shell.tape_taken, 0);
    EXPECT_EQ(b.m.io_page[7], 0x80);
    EXPECT_EQ(b.m.watch_hit, 0);
}

TEST(RunControl, SingleStepAndStepOverACall) {
    Bench b;
    b.d.break_box = "0000";
    debugger_exec(b.d, b.m, b.s); // Next step: LDS
    debugger_exec(b.d, b.m, b.s); // CLRA
    EXPECT_FALSE(b.d.running);
    EXPECT_EQ(b.m.regs.pc, 0x1004);
    EXPECT_EQ(b.d.registers.s, "01ff");
    EXPECT_EQ(b.pc_list_start(), "1004");
    EXPECT_EQ(b.d.step_over_address, 0x1007);
    EXPECT_EQ(b.shell.frames, 2);

    b.d.run_mode = RunMode::step_over;
    b.d.break_on_exec = true;
    debugger_exec(b.d, b.m, b.s);
    EXPECT_TRUE(b.d.running);
    EXPECT_EQ(b.m.watch_address, 0x1007);
    EXPECT_EQ(b.d.break_box, "0000"); // the "At" box keeps the break address
    EXPECT_EQ(b.s.debug_break_address, 0x0000);
    EXPECT_EQ(debugger_tick(b.d, b.m, b.s), 4); // JSR, INCA, NOP, RTS
    EXPECT_FALSE(b.d.running);
    EXPECT_EQ(b.m.regs.pc, 0x1007);
    EXPECT_EQ(b.m.regs.a, 1);
    EXPECT_EQ(b.d.registers.pc, "1007");
    EXPECT_EQ(b.d.registers.a, "01");
    EXPECT_EQ(b.pc_list_start(), "1007");
    EXPECT_EQ(b.shell.frames, 3);
}

TEST(RunControl, StepOverWithoutTheExecTickRunsFreely) {
    Bench b;
    b.m.regs.pc = 0x1004;
    b.m.regs.s = 0x01FF;
    b.d.run_mode = RunMode::step_over;
    b.d.break_box = "0000";
    debugger_exec(b.d, b.m, b.s);
    EXPECT_EQ(debugger_tick(b.d, b.m, b.s), debugger_tick_steps);
    EXPECT_TRUE(b.d.running); // past $1007 and on into the endless loop
    EXPECT_EQ(b.pc_list_start(), "1004");
    debugger_stop(b.d, b.m);
    EXPECT_FALSE(b.d.running);
    EXPECT_EQ(b.pc_list_start(), b.d.registers.pc);
    EXPECT_EQ(debugger_tick(b.d, b.m, b.s), 0); // a stopped debugger's tick runs nothing
}

TEST(RunControl, StepOverAnythingButACallIsOneInstruction) {
    Bench b;
    b.m.regs.s = 0x01FF;
    b.d.run_mode = RunMode::step_over;
    b.d.break_on_exec = true;

    // CLRA: no "SR" in the line, so a plain single step.
    b.m.regs.pc = 0x1003;
    debugger_fill_pc_list(b.d, b.m, b.m.regs.pc);
    debugger_exec(b.d, b.m, b.s);
    EXPECT_FALSE(b.d.running);
    EXPECT_EQ(b.m.regs.pc, 0x1004);

    // LSRA carries the letters of a call: it runs freely to the next instruction.
    b.m.regs.pc = 0x100E;
    debugger_exec(b.d, b.m, b.s);
    EXPECT_EQ(b.d.step_over_address, 0x100F);
    EXPECT_TRUE(b.d.running);
    EXPECT_EQ(debugger_tick(b.d, b.m, b.s), 1);
    EXPECT_EQ(b.m.regs.pc, 0x100F);
    EXPECT_EQ(b.pc_list_start(), "100F");

    // BSR returns to the instruction after its two bytes.
    debugger_exec(b.d, b.m, b.s);
    EXPECT_EQ(b.d.step_over_address, 0x1011);
    EXPECT_EQ(debugger_tick(b.d, b.m, b.s), 4);
    EXPECT_EQ(b.m.regs.pc, 0x1011);
}

TEST(RunControl, GoStopsOnEachBreakKind) {
    struct Case {
        const char* at;
        bool exec, read, write;
        int steps;      // instructions run until the stop
        int list_start; // first line of the PC list
        uint16_t pc;    // PC after the stop
    } cases[] = {
        {"1011", true, false, false, 14, 0x1011, 0x1011},  // execution of the loop
        {"0080", false, true, false, 8, 0x100A, 0x100C},   // LDAA, not the INC before it
        {"0080", false, false, true, 7, 0x1007, 0x100A},   // INC counts as a write
        {"1005", false, true, false, 3, 0x1004, 0x1020},   // an operand fetch is a read
        {"1020", false, true, false, 4, 0x1020, 0x1021},   // arrival ignored, then the fetch
        {"1020", true, true, false, 3, 0x1020, 0x1020},    // execution takes precedence
        {"01fe", false, false, true, 3, 0x1004, 0x1020},   // the JSR's push
        {"0081", false, true, true, 9, 0x100C, 0x100E},    // STAA out
        {"1011x", true, false, false, 14, 0x1011, 0x1011}, // only 4 characters count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.at) + " " + std::to_string(c.steps));
        Bench b;
        b.d.run_mode = RunMode::go;
        b.d.break_box = c.at;
        b.d.break_on_exec = c.exec;
        b.d.break_on_read = c.read;
        b.d.break_on_write = c.write;
        debugger_exec(b.d, b.m, b.s);
        EXPECT_TRUE(b.d.running);
        EXPECT_EQ(b.pc_list_start(), "1000");
        EXPECT_EQ(b.run_to_stop(), c.steps);
        EXPECT_FALSE(b.d.running);
        char start[8];
        std::snprintf(start, sizeof start, "%04X", c.list_start);
        EXPECT_EQ(b.pc_list_start(), start);
        EXPECT_EQ(b.m.regs.pc, c.pc);
        char pc[8];
        std::snprintf(pc, sizeof pc, "%04x", c.pc);
        EXPECT_EQ(b.d.registers.pc, pc); // registers show the state after the stop
        EXPECT_EQ(b.shell.frames, 1);
    }
}

TEST(RunControl, GoFromTheBreakAddressRunsThatInstructionFirst) {
    Bench b;
    b.m.regs.pc = 0x1011;
    b.m.regs.x = 0x0100;
    b.d.run_mode = RunMode::go;
    b.d.break_box = "1011";
    b.d.break_on_exec = true;
    debugger_exec(b.d, b.m, b.s);
    EXPECT_EQ(debugger_tick(b.d, b.m, b.s), 2); // INX, BRA back
    EXPECT_EQ(b.m.regs.x, 0x0101);
    EXPECT_EQ(b.s.debug_break_address, 0x1011);
}

TEST(RunControl, AStepLandingOnTheAddressIgnoresItsOwnAccess) {
    // BRA to itself reads its own address and lands on it: without the Exec tick the arrival
    // clears the read, so the run goes on; with it, the run stops after one step.
    for (bool exec : {false, true}) {
        SCOPED_TRACE(exec);
        Bench b;
        b.m.regs.pc = 0x1030;
        b.d.run_mode = RunMode::go;
        b.d.break_box = "1030";
        b.d.break_on_exec = exec;
        b.d.break_on_read = true;
        debugger_exec(b.d, b.m, b.s);
        EXPECT_EQ(debugger_tick(b.d, b.m, b.s), exec ? 1 : debugger_tick_steps);
        EXPECT_EQ(b.d.running, !exec);
    }
}

TEST(RunControl, TicksRunAtMost5000InstructionsAndLeaveThePcList) {
    Bench b;
    b.m.regs.pc = 0x1011;
    b.d.run_mode = RunMode::go;
    b.d.break_box = "2000"; // never reached, never read or written
    b.d.break_on_exec = b.d.break_on_read = b.d.break_on_write = true;
    debugger_exec(b.d, b.m, b.s);
    std::vector<std::string> list = b.d.pc_list;
    EXPECT_EQ(debugger_tick(b.d, b.m, b.s), 5000);
    EXPECT_TRUE(b.d.running);
    EXPECT_EQ(b.m.regs.x, 2500); // one INX per INX-BRA pair
    EXPECT_EQ(b.d.registers.x, "09c4");
    EXPECT_EQ(debugger_tick(b.d, b.m, b.s), 5000);
    EXPECT_EQ(b.d.registers.x, "1388");
    EXPECT_EQ(b.d.pc_list, list);
    EXPECT_EQ(b.shell.frames, 0);
}

TEST(Registers, BoxesAreReadByTheirFirstDigits) {
    struct Case {
        std::string RegisterBoxes::*box;
        const char* text;
        unsigned expected;
    } cases[] = {
        {&RegisterBoxes::pc, "12345", 0x1234}, {&RegisterBoxes::pc, "G", 0},
        {&RegisterBoxes::pc, " 1f", 0x1F},     {&RegisterBoxes::pc, "C8G0", 0xC8},
        {&RegisterBoxes::x, "ABCD", 0xABCD},   {&RegisterBoxes::s, "", 0},
        {&RegisterBoxes::a, "123", 0x12},      {&RegisterBoxes::b, "fe", 0xFE},
        {&RegisterBoxes::cc, "3f", 0xFF},      {&RegisterBoxes::cc, "x1", 0xC0}, // bits 7-6 set
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Bench b;
        b.m.regs = {0x99, 0x99, 0x9999, 0x9999, 0x9999, 0x99};
        debugger_refresh_registers(b.d, b.m);
        b.d.registers.*c.box = c.text;
        debugger_confirm(b.d, b.m);
        const Registers& r = b.m.regs;
        unsigned value = c.box == &RegisterBoxes::pc  ? r.pc
                         : c.box == &RegisterBoxes::x ? r.x
                         : c.box == &RegisterBoxes::s ? r.s
                         : c.box == &RegisterBoxes::a ? r.a
                         : c.box == &RegisterBoxes::b ? r.b
                                                      : r.cc;
        EXPECT_EQ(value, c.expected);
        unsigned shown = parse_hex_box(b.d.registers.*c.box, 4);
        EXPECT_EQ(shown, c.expected); // shown again in the box, 4 or 2 lower-case digits
    }
    EXPECT_EQ(parse_hex_box("12345", 4), 0x1234u);
    EXPECT_EQ(parse_hex_box("G", 4), 0u);
}

TEST(Registers, ConfirmListsFromTheNewPcAndCancelDiscardsTheTyping) {
    Bench b;
    b.d.registers.pc = "100e";
    b.d.registers.cc = "25";
    debugger_confirm(b.d, b.m);
    EXPECT_EQ(b.m.regs.pc, 0x100E);
    EXPECT_EQ(b.pc_list_start(), "100E");
    EXPECT_EQ(b.d.step_over_address, 0x100F); // LSRA
    EXPECT_EQ(b.d.flag_digits, " 1 0 0 1 0 1");
    EXPECT_EQ(b.m.regs.cc, 0xE5) << "bits 7 and 6 of CC are always 1, as TPA shows them";
    EXPECT_EQ(b.d.registers.cc, "e5");

    b.d.registers.pc = "9999";
    b.d.registers.a = "77";
    debugger_cancel(b.d, b.m);
    EXPECT_EQ(b.d.registers.pc, "100e");
    EXPECT_EQ(b.d.registers.a, "00");
    EXPECT_EQ(b.m.regs.pc, 0x100E);
}

TEST(Registers, FlagDigitsStandUnderTheirLetters) {
    struct Case {
        uint8_t cc;
        const char* digits;
    } cases[] = {
        {0x00, " 0 0 0 0 0 0"}, {0xC0, " 0 0 0 0 0 0"}, {0x20, " 1 0 0 0 0 0"},
        {0x10, " 0 1 0 0 0 0"}, {0x08, " 0 0 1 0 0 0"}, {0x04, " 0 0 0 1 0 0"},
        {0x02, " 0 0 0 0 1 0"}, {0x01, " 0 0 0 0 0 1"}, {0xFF, " 1 1 1 1 1 1"},
    };
    for (const Case& c : cases) EXPECT_EQ(flag_digits(c.cc), c.digits) << int(c.cc);
}

TEST(DumpGroup, ListsStopAtTheLimit) {
    struct Case {
        uint16_t address;
        size_t listing, hex; // line counts
        const char* last_hex;
    } cases[] = {
        {0x2000, 4096, 256, "2ff0"}, // zeroed RAM: 4096 one-byte lines
        {0xF000, 4095, 256, "fff0"}, // the listing runs while below $FFFF
        {0xFFF8, 7, 1, "fff8"},
        {0xFFFF, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        Bench b;
        b.s.debug_dump_address = c.address;
        debugger_refresh_dump_group(b.d, b.m, b.s);
        EXPECT_EQ(b.d.dump_listing.size(), c.listing);
        EXPECT_EQ(b.d.dump_hex_list.size(), c.hex);
        if (c.hex) {
            EXPECT_EQ(b.d.dump_hex_list.back().substr(0, 4), c.last_hex);
        }
        char box[8];
        std::snprintf(box, sizeof box, "%04x", c.address);
        EXPECT_EQ(b.d.dump_address_box, box);
        EXPECT_EQ(b.d.dump_value_box, "00");
    }
    Bench b;
    b.s.debug_dump_address = 0xFFF8;
    debugger_refresh_dump_group(b.d, b.m, b.s);
    EXPECT_EQ(b.d.dump_hex_list[0], "fff8\t00\t00\t00\t00\t00\t00\t00\t00"
                                    "\t00\t00\t00\t00\t00\t00\t00\t00\t  ................");
    b.s.debug_dump_address = 0x1000;
    debugger_refresh_dump_group(b.d, b.m, b.s);
    EXPECT_EQ(b.d.dump_listing[2], "1004 BD1020    JSR   $1020    "); // upper case
    EXPECT_EQ(b.d.dump_value_box, "8e");
}

TEST(DumpGroup, RefreshOverTheIoPageTakesNothingFromTheTape) {
    Bench b;
    b.m.devices.tape_read_byte = FakeShell::tape_read;
    b.m.devices.tape_peek_byte = FakeShell::tape_peek;
    for (const char* at : {"8000", "8009"}) {
        b.d.dump_address_box = at;
        debugger_refresh(b.d, b.m, b.s);
    }
    EXPECT_EQ(b.s.debug_dump_address, 0x8009);
    EXPECT_EQ(b.d.dump_value_box, "40");
    EXPECT_EQ(b.shell.tape_taken, 0);
    EXPECT_EQ(b.shell.printed, "") << "the output strobe was not touched";
}

TEST(DumpGroup, ModifyWritesThroughTheMemoryMapAndAdvances) {
    Bench b;
    std::vector<uint8_t> basic14(basic14_rom_bytes);
    for (size_t k = 0; k < basic14.size(); ++k) basic14[k] = static_cast<uint8_t>(k * 3);
    b.m.roms.basic14 = basic14.data();
    select_configuration(b.m, 1, 1);

    b.d.dump_address_box = "2000";
    b.d.dump_value_box = "a5";
    debugger_modify(b.d, b.m, b.s);
    EXPECT_EQ(b.m.ram[0x2000], 0xA5);
    EXPECT_EQ(b.s.debug_dump_address, 0x2001);
    EXPECT_EQ(b.d.dump_address_box, "2001");
    EXPECT_EQ(b.d.dump_listing[0].substr(0, 4), "2001");

    // ROM keeps its byte; the value box then shows the ROM byte of the next address.
    b.d.dump_address_box = "c800";
    b.d.dump_value_box = "ff";
    debugger_modify(b.d, b.m, b.s);
    EXPECT_EQ(mem_read(b.m, 0xC800), basic14[0]);
    EXPECT_EQ(b.d.dump_value_box, "03");

    // $FFFF is followed by $0000; only the first two characters of the value count.
    b.m.watch_address = 0xFFFF;
    b.m.watch_hit = 0;
    b.d.dump_address_box = "ffff";
    b.d.dump_value_box = "1ff";
    debugger_modify(b.d, b.m, b.s);
    EXPECT_EQ(b.m.watch_hit, 2); // the write was seen by the watch hook
    EXPECT_EQ(b.s.debug_dump_address, 0x0000);
    EXPECT_EQ(b.d.dump_listing[0].substr(0, 4), "0000");
    EXPECT_EQ(b.d.dump_hex_list[0].substr(0, 4), "0000");
    b.d.dump_value_box = "1ff";
    debugger_modify(b.d, b.m, b.s);
    EXPECT_EQ(b.m.ram[0x0000], 0x1F);
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back(text.substr(at) + "<no CR LF>");
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

TEST(Clipboard, CopyOfAFullListingStopsAtTheBound) {
    Bench b;
    b.s.debug_dump_address = 0x2000; // zeroed RAM: 4096 one-byte lines of 30 characters
    debugger_refresh_dump_group(b.d, b.m, b.s);
    ASSERT_EQ(b.d.dump_listing.size(), 4096u);
    std::string text =
        copy_selection(b.d.dump_listing, std::vector<bool>(b.d.dump_listing.size(), true));
    EXPECT_EQ(text.size(), 99968u);
    auto lines = split_lines(text);
    ASSERT_EQ(lines.size(), 3124u);
    EXPECT_EQ(lines.front(), b.d.dump_listing.front());
    EXPECT_EQ(lines.back(), b.d.dump_listing[3123]);
    for (const auto& line : lines) ASSERT_EQ(line.size(), 30u);
}

TEST(Clipboard, SelectedLinesWithTabsTurnedIntoSpaces) {
    Bench b;
    b.s.debug_dump_address = 0x1000;
    debugger_refresh_dump_group(b.d, b.m, b.s);
    std::vector<bool> selected(b.d.dump_hex_list.size());
    selected[0] = selected[2] = true;
    std::string text = copy_selection(b.d.dump_hex_list, selected);
    EXPECT_EQ(text, "1000 8e 01 ff 4f bd 10 20 7c 00 80 96 80 97 81 44 8d   ...O.. |......D.\r\n"
                    "1020 4c 01 39 ff ff ff ff ff ff ff ff ff ff ff ff ff   L.9.............\r\n");

    EXPECT_EQ(copy_selection(b.d.dump_hex_list, {}), "");
    EXPECT_EQ(copy_selection({}, {}), "");
    EXPECT_TRUE(list_offers_copy(DebuggerControl::pc_list));
    EXPECT_TRUE(list_offers_copy(DebuggerControl::dump_disassembly_list));
    EXPECT_TRUE(list_offers_copy(DebuggerControl::dump_hex_list));
    EXPECT_FALSE(list_offers_copy(DebuggerControl::io_list));
}

TEST(Clipboard, ALineThatDoesNotFitEndsTheWalk) {
    std::vector<std::string> lines = {std::string(99990, 'a'), std::string(10, 'b'), "c"};
    // 99,990 + CR LF = 99,992; the 10-character line would bring it to 100,002, and the walk
    // stops there even though the short line after it would have fitted.
    EXPECT_EQ(copy_selection(lines, {true, true, true}), lines[0] + "\r\n");
    // Exactly at the bound still fits.
    lines = {std::string(99993, 'a'), "c"};
    EXPECT_EQ(copy_selection(lines, {false, true}), "c\r\n");
    EXPECT_EQ(copy_selection({std::string(99995, 'a')}, {true}).size(), 99997u);
    EXPECT_EQ(copy_selection({std::string(99996, 'a')}, {true}), "");
}

struct TempFile {
    std::filesystem::path path;
    explicit TempFile(const std::vector<uint8_t>& bytes) {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        path = std::filesystem::temp_directory_path() /
               ("kelvane-" + std::string(test->name()) + "-" + std::to_string(getpid()) + ".bin");
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    ~TempFile() { std::filesystem::remove(path); }
};

// A load writes RAM only: what falls on the I/O page is skipped, so no device is strobed and
// nothing reaches the tape.
TEST(BinaryLoad, FileAcrossTheIoPageFillsRamOnly) {
    Bench b;
    b.m.io_page[7] = 0x80; // a key waiting, which the output strobe would acknowledge
    int tape_writes = 0;
    b.m.devices.tape_write_byte = [](void* c, uint8_t) { ++*static_cast<int*>(c); };
    b.m.devices.context = &tape_writes;
    std::vector<uint8_t> bytes = {1, 2, 3, 4, 0x11, 0x22, 0x33, 0x44, 'A', 0x3C};
    bytes.resize(40, 0x3C); // on to $801F and beyond, over $8009 too
    TempFile file(bytes);
    b.s.debug_dump_address = 0x7FFC;
    BinaryLoad load = load_binary_file(b.d, b.m, b.s, file.path.string());
    b.m.devices.context = &b.shell;
    EXPECT_TRUE(load.loaded);
    EXPECT_EQ(load.bytes, 40u);
    EXPECT_EQ(load.to_ram, 4u);
    EXPECT_EQ(load.skipped, 36u);
    EXPECT_EQ(load.beyond_top, 0u);
    EXPECT_EQ(b.m.ram[0x7FFC], 1);
    EXPECT_EQ(b.m.ram[0x7FFF], 4);
    EXPECT_EQ(b.m.io_page[0], 0xFF);
    EXPECT_EQ(b.m.io_page[5], 0xFF);
    EXPECT_EQ(b.m.io_page[7], 0x80);
    EXPECT_EQ(tape_writes, 0);
    EXPECT_EQ(b.shell.printed, "");
    EXPECT_EQ(binary_load_report(load, 0x7FFC, 1),
              "4 bytes loaded into RAM from $7ffc; 36 skipped (I/O page, ROM or no memory)");
    EXPECT_EQ(b.s.debug_dump_address, 0x7FFC); // the dump address stays
    EXPECT_EQ(b.d.dump_value_box, "01");       // and the group shows what was loaded
    EXPECT_EQ(b.d.dump_hex_list[0].substr(0, 16), "7ffc\t01\t02\t03\t04");
}

// A load stops at $FFFF: a file too long for the room left never wraps round onto $0000.
TEST(BinaryLoad, StopsAtTheTopOfMemory) {
    Bench b;
    TempFile tail({9, 8, 7, 6});
    b.s.debug_dump_address = 0xFFFE;
    BinaryLoad load = load_binary_file(b.d, b.m, b.s, tail.path.string());
    EXPECT_EQ(load.skipped, 2u);
    EXPECT_EQ(load.beyond_top, 2u);
    EXPECT_EQ(b.m.ram[0x0000], 0);
    EXPECT_EQ(b.m.ram[0x0001], 0);

    // 70 KB at $0500: RAM to $7FFF, the rest skipped or left out, nothing at $0000-$04FF.
    std::vector<uint8_t> big(70 * 1024, 0xA5);
    TempFile file(big);
    b.s.debug_dump_address = 0x0500;
    load = load_binary_file(b.d, b.m, b.s, file.path.string());
    EXPECT_EQ(load.to_ram, 0x8000u - 0x0500u);
    EXPECT_EQ(load.skipped, 0x8000u);
    EXPECT_EQ(load.beyond_top, 70u * 1024 - (0x10000 - 0x0500));
    EXPECT_EQ(b.m.ram[0x04FF], 0);
    EXPECT_EQ(b.m.ram[0x0500], 0xA5);
    EXPECT_EQ(b.m.ram[0x7FFF], 0xA5);
    EXPECT_EQ(binary_load_report(load, 0x0500, 0),
              "31488 octets chargés en RAM depuis $0500 ; 32768 ignorés (page d'E/S, ROM ou pas "
              "de mémoire) ; 7424 au-delà de $ffff non chargés");
}

TEST(BinaryLoad, NothingToReadLoadsNothingAndStillRefreshes) {
    Bench b;
    b.m.ram[0x3000] = 0x5A;
    std::string missing = (std::filesystem::temp_directory_path() / "kelvane-no-such.bin").string();
    for (std::string path :
         {std::string(), missing, std::filesystem::temp_directory_path().string()}) {
        SCOPED_TRACE(path);
        b.s.debug_dump_address = 0x3000;
        b.d.dump_listing.clear();
        BinaryLoad load = load_binary_file(b.d, b.m, b.s, path);
        EXPECT_FALSE(load.loaded);
        EXPECT_EQ(load.bytes, 0u);
        EXPECT_EQ(b.m.ram[0x3000], 0x5A);
        EXPECT_EQ(b.d.dump_value_box, "5a");
        EXPECT_FALSE(b.d.dump_listing.empty());
    }
}

} // namespace
