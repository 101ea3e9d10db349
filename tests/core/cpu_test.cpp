// The instruction set: cycle counts and lengths against the data sheet, undefined opcodes,
// condition codes, the stack, and memory traffic as the devices see it.
#include "rig.h"

#include "core/opcode_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace {

using rig::Rig;

// CC with bits 7 and 6 set and the named flags ("HINZVC").
uint8_t flags(const std::string& names) {
    // Starting from the fixed bits means flags("") is the CC of a processor with no flag set, not
    // zero. The letters are ORed in, so their order and repeats don't matter: flags("ZC") and
    // flags("CZ") both give $C5.
    uint8_t cc = cc_fixed;
    for (char f : names) {
        switch (f) {
        case 'H': cc |= cc_h; break;
        case 'I': cc |= cc_i; break;
        case 'N': cc |= cc_n; break;
        case 'Z': cc |= cc_z; break;
        case 'V': cc |= cc_v; break;
        case 'C': cc |= cc_c; break;
        // A letter outside the set fails the running test but doesn't stop it; the loop goes on
        // and the result simply lacks that letter.
        default: ADD_FAILURE() << "bad flag " << f;
        }
    }
    return cc;
}

// Flattens sixteen text rows into one vector indexed by opcode, the cell in row r and column c
// landing at r * 16 + c. In cycle_rows, row 3 column 13 holds 10, so cycles[0x3D] is 10, the
// timing of MUL.
std::vector<int> grid(const char* const rows[16]) {
    std::vector<int> out;
    for (int r = 0; r < 16; ++r) {
        std::istringstream in(rows[r]);
        std::string cell;
        int n = 0;
        while (in >> cell) {
            // An undefined opcode's "-" is stored as 0, which no defined opcode has as its cycle
            // count, so the tests below can use cycles[op] == 0 to mean undefined.
            out.push_back(cell == "-" ? 0 : std::stoi(cell));
            ++n;
        }
        // A row with a cell too few or too many would shift the entries of every later opcode, so
        // the count is checked row by row and the message names the one that is off.
        EXPECT_EQ(n, 16) << "row " << r;
    }
    return out;
}

// MC6803 instruction timing, one row per high nibble; "-" is an undefined opcode.
const char* const cycle_rows[16] = {
    /* 0 */ "-  2  -  -  3  3  2  2  3  3  2  2  2  2  2  2",
    /* 1 */ "2  2  -  -  -  -  2  2  -  2  -  2  -  -  -  -",
    /* 2 */ "3  3  3  3  3  3  3  3  3  3  3  3  3  3  3  3",
    /* 3 */ "3  3  4  4  3  3  3  3  5  5  3 10  4 10  9 12",
    /* 4 */ "2  -  -  2  2  -  2  2  2  2  2  -  2  2  -  2",
    /* 5 */ "2  -  -  2  2  -  2  2  2  2  2  -  2  2  -  2",
    /* 6 */ "6  -  -  6  6  -  6  6  6  6  6  -  6  6  3  6",
    /* 7 */ "6  -  -  6  6  -  6  6  6  6  6  -  6  6  3  6",
    /* 8 */ "2  2  2  4  2  2  2  -  2  2  2  2  4  6  3  -",
    /* 9 */ "3  3  3  5  3  3  3  3  3  3  3  3  5  5  4  4",
    /* A */ "4  4  4  6  4  4  4  4  4  4  4  4  6  6  5  5",
    /* B */ "4  4  4  6  4  4  4  4  4  4  4  4  6  6  5  5",
    /* C */ "2  2  2  4  2  2  2  -  2  2  2  2  3  -  3  -",
    /* D */ "3  3  3  5  3  3  3  3  3  3  3  3  4  4  4  4",
    /* E */ "4  4  4  6  4  4  4  4  4  4  4  4  5  5  5  5",
    /* F */ "4  4  4  6  4  4  4  4  4  4  4  4  5  5  5  5",
};

// Instruction lengths in bytes (undefined opcodes: what the processor steps over).
const char* const length_rows[16] = {
    /* 0 */ "1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1",
    /* 1 */ "1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1",
    /* 2 */ "2  2  2  2  2  2  2  2  2  2  2  2  2  2  2  2",
    /* 3 */ "1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1",
    /* 4 */ "1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1",
    /* 5 */ "1  1  1  1  1  1  1  1  1  1  1  1  1  1  1  1",
    /* 6 */ "2  2  2  2  2  2  2  2  2  2  2  2  2  2  2  2",
    /* 7 */ "3  3  3  3  3  3  3  3  3  3  3  3  3  3  3  3",
    /* 8 */ "2  2  2  3  2  2  2  1  2  2  2  2  3  2  3  1",
    /* 9 */ "2  2  2  2  2  2  2  2  2  2  2  2  2  2  2  2",
    /* A */ "2  2  2  2  2  2  2  2  2  2  2  2  2  2  2  2",
    /* B */ "3  3  3  3  3  3  3  3  3  3  3  3  3  3  3  3",
    /* C */ "2  2  2  3  2  2  2  1  2  2  2  2  3  1  3  1",
    /* D */ "2  2  2  2  2  2  2  2  2  2  2  2  2  2  2  2",
    /* E */ "2  2  2  2  2  2  2  2  2  2  2  2  2  2  2  2",
    /* F */ "3  3  3  3  3  3  3  3  3  3  3  3  3  3  3  3",
};

// The opcode table the processor checks itself against and the debugger lists from agrees
// with the data sheet's grids above, cycles and lengths, the undefined opcodes included.
TEST(Opcodes, TheOpcodeTableIsTheDataSheets) {
    const std::vector<int> cycles = grid(cycle_rows);
    const std::vector<int> lengths = grid(length_rows);
    for (int op = 0; op < 256; ++op) {
        SCOPED_TRACE(testing::Message() << "opcode $" << rig::hex2(op));
        const OpcodeInfo& info = opcode_info(static_cast<uint8_t>(op));
        EXPECT_EQ(info.cycles, cycles[op]);
        EXPECT_EQ(info.length, lengths[op]);
        // Compares two truths rather than testing one, so it fails both when the table defines an
        // opcode the grid marks "-" and when it leaves out one that the grid times.
        EXPECT_EQ(info.mode == AddressMode::undefined, cycles[op] == 0);
    }
}

// Executes each opcode once through cpu_step and compares the result with the grids. A defined
// opcode is then run again on a second machine through run_slice, and the two must end in the same
// registers and RAM. Undefined opcodes leave the loop before that second run.
TEST(Opcodes, CyclesAndLengthsMatchTheDataSheet) {
    const std::vector<int> cycles = grid(cycle_rows);
    const std::vector<int> lengths = grid(length_rows);
    int defined = 0;
    for (int op = 0; op < 256; ++op) {
        Rig t;
        // Two zero bytes serve as operand for any addressing mode: immediate 0, direct $00, offset
        // 0 from X, extended $0000. For a branch they mean displacement 0, so taken or not it ends
        // at the following instruction and needs no case of its own in the switch below.
        t.load(0x1000, {static_cast<uint8_t>(op), 0x00, 0x00});
        // X and S point away from the code at $1000, so that an indexed store or a push can't
        // overwrite the instruction under test. X also gives JMP 0,X a target that differs from
        // the next address.
        t.m.regs.x = 0x2000;
        t.m.regs.s = 0x0200;
        StepResult r = cpu_step(t.m);
        SCOPED_TRACE(testing::Message() << "opcode $" << rig::hex2(op));
        const uint16_t next = static_cast<uint16_t>(0x1000 + lengths[op]);
        if (cycles[op] == 0) {
            ASSERT_TRUE(r.illegal.has_value());
            EXPECT_EQ(r.cycles, 0);
            // An undefined opcode costs no cycles, yet PC still moves past it by the length in the
            // grid, which keeps a program from stopping on the same byte for good.
            EXPECT_EQ(t.m.regs.pc, next);
            continue;
        }
        ++defined;
        ASSERT_FALSE(r.illegal.has_value());
        EXPECT_EQ(r.cycles, cycles[op]);
        // The run loop's interpreter agrees, in cycles and in effect.
        Rig u;
        // The second machine must start from exactly the state given to the first, or the register
        // and RAM comparisons below would differ for reasons that have nothing to do with the
        // interpreter.
        u.load(0x1000, {static_cast<uint8_t>(op), 0x00, 0x00});
        u.m.regs.x = 0x2000;
        u.m.regs.s = 0x0200;
        // A slice of one cycle is used to run a single instruction: even the shortest takes 2
        // cycles, so the budget is spent after the first. The cycle_count check below would fail
        // if a second one ran.
        run_slice(u.m, 1, false);
        EXPECT_EQ(u.m.cycle_count, static_cast<uint64_t>(cycles[op]));
        const Registers &ru = u.m.regs, &rt = t.m.regs;
        EXPECT_TRUE(ru.a == rt.a && ru.b == rt.b && ru.x == rt.x && ru.s == rt.s &&
                    ru.pc == rt.pc && ru.cc == rt.cc);
        // Comparing the whole RAM catches a store or push that went to a wrong address, which the
        // registers alone would not show.
        EXPECT_EQ(std::memcmp(u.m.ram, t.m.ram, ram_bytes), 0);
        switch (op) {
        case 0x39: // RTS and RTI go where the stack says (here $0000)
        // S starts at $0200, so RTS pulls its address from $0201 and $0202, which are still zero
        // in a fresh machine.
        case 0x3B: EXPECT_EQ(t.m.regs.pc, 0x0000); break;
        case 0x6E: EXPECT_EQ(t.m.regs.pc, 0x2000); break; // JMP 0,X
        case 0x7E: EXPECT_EQ(t.m.regs.pc, 0x0000); break; // JMP $0000
        case 0x8D: // BSR, JSR, SWI: the length shows in the return address pushed
        case 0x9D:
        case 0xAD:
        case 0xBD:
        // With S at $0200 the low byte of the return address goes to $0200 and the high byte to
        // $01FF, so the word at $01FF is the address after the instruction. For BSR at $1000 that
        // is $1002, for SWI $1001.
        case 0x3F: EXPECT_EQ(t.word_at(0x01FF), next); break;
        default: EXPECT_EQ(t.m.regs.pc, next);
        }
    }
    // 256 opcodes less the 36 marked "-" in the grid. The count guards against a grid and an
    // interpreter that agree with each other but have both lost an opcode.
    EXPECT_EQ(defined, 220);
}

// Checks that an undefined opcode has no effect besides its report and the move of PC: registers,
// CC, a marked byte in RAM and the top of the stack must all come out as they went in.
TEST(Opcodes, UndefinedOpcodesReportAndStepOverTheirOperands) {
    const uint8_t undefined[36] = {0x00, 0x02, 0x03, 0x12, 0x13, 0x14, 0x15, 0x18, 0x1A,
                                   0x1C, 0x1D, 0x1E, 0x1F, 0x41, 0x42, 0x45, 0x4B, 0x4E,
                                   0x51, 0x52, 0x55, 0x5B, 0x5E, 0x61, 0x62, 0x65, 0x6B,
                                   0x71, 0x72, 0x75, 0x7B, 0x87, 0x8F, 0xC7, 0xCD, 0xCF};
    for (uint8_t op : undefined) {
        SCOPED_TRACE(testing::Message() << "opcode $" << rig::hex2(op));
        Rig t;
        t.load(0x2000, {op, 0x40, 0x00});
        t.m.ram[0x0040] = 0x77;
        // The values are given by position in the order A, B, X, S, PC, CC, so reordering the
        // fields of Registers would misplace them here and in the other tests that fill it this
        // way. They are distinct so that a swapped or altered register shows.
        t.m.regs = {0x12, 0x34, 0x0040, 0x01FF, 0x2000, 0xC5};
        StepResult r = cpu_step(t.m);
        ASSERT_TRUE(r.illegal.has_value());
        EXPECT_EQ(r.illegal->opcode, op);
        EXPECT_EQ(r.illegal->address, 0x2000);
        // The length follows from the high nibble alone: $61 steps over one operand byte and $71
        // over two, as their defined neighbours do, while $87 counts as a single byte although $86
        // beside it takes two.
        int length = (op >> 4) == 6 ? 2 : (op >> 4) == 7 ? 3 : 1;
        EXPECT_EQ(t.m.regs.pc, 0x2000 + length);
        EXPECT_EQ(t.m.regs.a, 0x12);
        EXPECT_EQ(t.m.regs.b, 0x34);
        EXPECT_EQ(t.m.regs.x, 0x0040);
        EXPECT_EQ(t.m.regs.s, 0x01FF);
        EXPECT_EQ(t.m.regs.cc, 0xC5);
        EXPECT_EQ(t.m.ram[0x0040], 0x77);
        // S points at $01FF, the byte the next push would fill; it is still zero only if nothing
        // was pushed.
        EXPECT_EQ(t.m.ram[0x01FF], 0x00);
    }
}

// One instruction from a given state: accumulators, X, CC, and the byte at $0040.
struct Case {
    const char* what;
    // Opcode followed by its operand bytes, placed at $1000. One instruction is executed, so bytes
    // past the first instruction would have no effect.
    std::vector<uint8_t> code;
    uint8_t a, b;
    uint16_t x;
    // Flags set before the instruction, as letters for flags(). Setting the ones that the
    // instruction ought to clear or keep is what makes a row prove something about them.
    std::string cc;
    // The byte at $0040 beforehand. An instruction reaches it as direct $40, as extended $0040, or
    // with X = $40 and offset 0.
    uint8_t mem;
    uint8_t a_out, b_out;
    uint16_t x_out;
    // The complete set of flags expected afterwards, not only the changed ones: a flag that was
    // set and is left alone has to be listed again. In the same way untouched registers and memory
    // repeat their input value in the other output fields.
    std::string cc_out;
    uint8_t mem_out;
};

// Runs each row on a machine of its own, so rows can be added, removed or reordered freely. Every
// row checks A, B, X, CC and the byte at $0040, whether or not the instruction is meant to touch
// them.
void run_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig t;
        t.load(0x1000, c.code);
        t.m.regs.a = c.a;
        t.m.regs.b = c.b;
        t.m.regs.x = c.x;
        t.m.regs.cc = flags(c.cc);
        t.m.ram[0x0040] = c.mem;
        StepResult r = cpu_step(t.m);
        // ASSERT returns from this helper only. A row whose opcode is reported as undefined
        // therefore fails the test and skips the rest of its table, while the other checks let the
        // loop go on.
        ASSERT_FALSE(r.illegal.has_value());
        EXPECT_EQ(t.m.regs.a, c.a_out);
        EXPECT_EQ(t.m.regs.b, c.b_out);
        EXPECT_EQ(t.m.regs.x, c.x_out);
        EXPECT_EQ(t.m.regs.cc, flags(c.cc_out))
            << "got $" << rig::hex2(t.m.regs.cc) << ", want " << c.cc_out;
        EXPECT_EQ(t.m.ram[0x0040], c.mem_out);
    }
}

// Hand-picked edges of the 8-bit operations. $7F + 1 gives $80: the low digit carries (H), bit 7
// is set (N) and +128 is out of signed range (V), but nothing leaves the byte, so C stays clear.
// Subtractions leave H as it was, and INC and DEC leave C.
TEST(Flags, EightBitArithmetic) {
    run_cases({
        {"ADDA #1 on $7F", {0x8B, 0x01}, 0x7F, 0, 0, "", 0, 0x80, 0, 0, "HNV", 0},
        {"ADDA #1 on $FF", {0x8B, 0x01}, 0xFF, 0, 0, "", 0, 0x00, 0, 0, "HZC", 0},
        {"ADDB $40 direct", {0xDB, 0x40}, 0, 0x80, 0, "", 0x80, 0, 0x00, 0, "ZVC", 0x80},
        {"ADCA #0 with carry", {0x89, 0x00}, 0xFF, 0, 0, "C", 0, 0x00, 0, 0, "HZC", 0},
        {"ADCA #$0F with carry: H counts C", {0x89, 0x0F}, 0x00, 0, 0, "C", 0, 0x10, 0, 0, "H", 0},
        {"ABA", {0x1B}, 0x08, 0x08, 0, "", 0, 0x10, 0x08, 0, "H", 0},
        {"SUBA #1 on 0 keeps H", {0x80, 0x01}, 0x00, 0, 0, "H", 0, 0xFF, 0, 0, "HNC", 0},
        {"SUBA #1 on $80", {0x80, 0x01}, 0x80, 0, 0, "", 0, 0x7F, 0, 0, "V", 0},
        {"SUBB #$80 from $7F", {0xC0, 0x80}, 0, 0x7F, 0, "", 0, 0, 0xFF, 0, "NVC", 0},
        {"SBCA #0 with borrow", {0x82, 0x00}, 0x00, 0, 0, "C", 0, 0xFF, 0, 0, "NC", 0},
        {"SBCB 0,X with borrow", {0xE2, 0x00}, 0, 0x10, 0x40, "C", 0x0F, 0, 0x00, 0x40, "Z", 0x0F},
        {"CMPA equal", {0x81, 0x05}, 0x05, 0, 0, "NVC", 0, 0x05, 0, 0, "Z", 0},
        {"CMPB $40 extended", {0xF1, 0x00, 0x40}, 0, 0x01, 0, "", 0x02, 0, 0x01, 0, "NC", 0x02},
        {"SBA", {0x10}, 0x10, 0x20, 0, "", 0, 0xF0, 0x20, 0, "NC", 0},
        {"CBA", {0x11}, 0x80, 0x01, 0, "", 0, 0x80, 0x01, 0, "V", 0},
        {"NEGA $80", {0x40}, 0x80, 0, 0, "", 0, 0x80, 0, 0, "NVC", 0},
        {"NEGA 0", {0x40}, 0x00, 0, 0, "C", 0, 0x00, 0, 0, "Z", 0},
        {"NEGB 1", {0x50}, 0, 0x01, 0, "", 0, 0, 0xFF, 0, "NC", 0},
        {"NEG $40 extended", {0x70, 0x00, 0x40}, 0, 0, 0, "", 0x80, 0, 0, 0, "NVC", 0x80},
        {"INCA $FF keeps C", {0x4C}, 0xFF, 0, 0, "C", 0, 0x00, 0, 0, "ZC", 0},
        {"INCB $7F", {0x5C}, 0, 0x7F, 0, "", 0, 0, 0x80, 0, "NV", 0},
        {"INC 0,X", {0x6C, 0x00}, 0, 0, 0x40, "V", 0x41, 0, 0, 0x40, "", 0x42},
        {"DECA 0", {0x4A}, 0x00, 0, 0, "", 0, 0xFF, 0, 0, "N", 0},
        {"DECA $80", {0x4A}, 0x80, 0, 0, "C", 0, 0x7F, 0, 0, "VC", 0},
        {"DEC $40 extended to 0", {0x7A, 0x00, 0x40}, 0, 0, 0, "N", 0x01, 0, 0, 0, "Z", 0x00},
    });
}

// Loads, stores and logic set N and Z from the value, clear V and keep C. The exceptions are what
// these rows are for: TST and CLR clear C as well, COM sets it, and TAP replaces the six flags
// while bits 7 and 6 stay set, so A = 0 gives flags("").
TEST(Flags, LogicLoadsTestsAndClears) {
    run_cases({
        {"ANDA clears V, keeps C", {0x84, 0x0F}, 0xF0, 0, 0, "VC", 0, 0x00, 0, 0, "ZC", 0},
        {"BITA leaves A", {0x85, 0x80}, 0x81, 0, 0, "", 0, 0x81, 0, 0, "N", 0},
        {"BITB 0,X", {0xE5, 0x00}, 0, 0x0F, 0x40, "V", 0xF0, 0, 0x0F, 0x40, "Z", 0xF0},
        {"EORA", {0x88, 0xFF}, 0xFF, 0, 0, "N", 0, 0x00, 0, 0, "Z", 0},
        {"ORAB", {0xCA, 0x80}, 0, 0x01, 0, "Z", 0, 0, 0x81, 0, "N", 0},
        {"LDAA #0", {0x86, 0x00}, 0x55, 0, 0, "NVC", 0, 0x00, 0, 0, "ZC", 0},
        {"LDAB $40 direct", {0xD6, 0x40}, 0, 0, 0, "Z", 0x90, 0, 0x90, 0, "N", 0x90},
        {"STAA $40 direct", {0x97, 0x40}, 0x00, 0, 0, "NV", 0xAA, 0x00, 0, 0, "Z", 0x00},
        {"STAB 0,X", {0xE7, 0x00}, 0, 0x80, 0x40, "Z", 0x00, 0, 0x80, 0x40, "N", 0x80},
        {"TAB", {0x16}, 0x80, 0x00, 0, "VC", 0, 0x80, 0x80, 0, "NC", 0},
        {"TBA", {0x17}, 0x80, 0x00, 0, "N", 0, 0x00, 0x00, 0, "Z", 0},
        {"TSTA clears V and C", {0x4D}, 0x00, 0, 0, "VC", 0, 0x00, 0, 0, "Z", 0},
        {"TSTB", {0x5D}, 0, 0x80, 0, "C", 0, 0, 0x80, 0, "N", 0},
        {"TST $40 extended", {0x7D, 0x00, 0x40}, 0, 0, 0, "ZVC", 0x01, 0, 0, 0, "", 0x01},
        {"CLRA keeps H and I", {0x4F}, 0x55, 0, 0, "HINVC", 0, 0x00, 0, 0, "HIZ", 0},
        {"CLR 0,X", {0x6F, 0x00}, 0, 0, 0x40, "N", 0x99, 0, 0, 0x40, "Z", 0x00},
        {"COMA", {0x43}, 0x00, 0, 0, "V", 0, 0xFF, 0, 0, "NC", 0},
        {"COM $40 extended", {0x73, 0x00, 0x40}, 0, 0, 0, "", 0xFF, 0, 0, 0, "ZC", 0x00},
        {"TAP sets bits 7 and 6", {0x06}, 0x00, 0, 0, "HINZVC", 0, 0x00, 0, 0, "", 0},
        {"TAP", {0x06}, 0x3F, 0, 0, "", 0, 0x3F, 0, 0, "HINZVC", 0},
        {"TPA", {0x07}, 0x00, 0, 0, "HZ", 0, flags("HZ"), 0, 0, "HZ", 0},
        {"CLC", {0x0C}, 0, 0, 0, "NZVC", 0, 0, 0, 0, "NZV", 0},
        {"SEC", {0x0D}, 0, 0, 0, "", 0, 0, 0, 0, "C", 0},
        {"CLV", {0x0A}, 0, 0, 0, "NV", 0, 0, 0, 0, "N", 0},
        {"SEV", {0x0B}, 0, 0, 0, "", 0, 0, 0, 0, "V", 0},
        {"CLI", {0x0E}, 0, 0, 0, "IZ", 0, 0, 0, 0, "Z", 0},
        {"SEI", {0x0F}, 0, 0, 0, "C", 0, 0, 0, 0, "IC", 0},
    });
}

// After a shift V is N xor C, taken from the new values. ASRA on $81 gives $C0 with N and C both
// set, so V is clear; LSRA on $01 gives 0 with C set and N clear, so V is set. The 16-bit shifts
// of D follow the same rule.
TEST(Flags, ShiftsAndRotates) {
    run_cases({
        {"ASRA $81", {0x47}, 0x81, 0, 0, "", 0, 0xC0, 0, 0, "NC", 0},
        {"ASRB $02", {0x57}, 0, 0x02, 0, "C", 0, 0, 0x01, 0, "", 0},
        {"RORA $01, C clear", {0x46}, 0x01, 0, 0, "", 0, 0x00, 0, 0, "ZVC", 0},
        {"RORA $02, C set", {0x46}, 0x02, 0, 0, "C", 0, 0x81, 0, 0, "NV", 0},
        {"ROLA $80, C clear", {0x49}, 0x80, 0, 0, "", 0, 0x00, 0, 0, "ZVC", 0},
        {"ROLB $40, C set", {0x59}, 0, 0x40, 0, "C", 0, 0, 0x81, 0, "NV", 0},
        {"LSRA $01", {0x44}, 0x01, 0, 0, "N", 0, 0x00, 0, 0, "ZVC", 0},
        {"LSRB $80 clears N", {0x54}, 0, 0x80, 0, "NVC", 0, 0, 0x40, 0, "", 0},
        {"ASLA $C0", {0x48}, 0xC0, 0, 0, "", 0, 0x80, 0, 0, "NC", 0},
        {"ASLA $40", {0x48}, 0x40, 0, 0, "C", 0, 0x80, 0, 0, "NV", 0},
        {"ASL 0,X", {0x68, 0x00}, 0, 0, 0x40, "", 0x81, 0, 0, 0x40, "VC", 0x02},
        {"ROR $40 extended", {0x76, 0x00, 0x40}, 0, 0, 0, "C", 0x00, 0, 0, 0, "NV", 0x80},
        {"LSR 0,X", {0x64, 0x00}, 0, 0, 0x40, "", 0x03, 0, 0, 0x40, "VC", 0x01},
        {"ASR $40 extended", {0x77, 0x00, 0x40}, 0, 0, 0, "", 0x80, 0, 0, 0, "NV", 0xC0},
        {"ROL 0,X", {0x69, 0x00}, 0, 0, 0x40, "C", 0x7F, 0, 0, 0x40, "NV", 0xFF},
        {"ASLD", {0x05}, 0x40, 0x80, 0, "", 0, 0x81, 0x00, 0, "NV", 0},
        {"ASLD out of bit 15", {0x05}, 0x80, 0x00, 0, "N", 0, 0x00, 0x00, 0, "ZVC", 0},
        {"LSRD", {0x04}, 0x80, 0x01, 0, "N", 0, 0x40, 0x00, 0, "VC", 0},
        {"LSRD to zero", {0x04}, 0x00, 0x01, 0, "", 0, 0x00, 0x00, 0, "ZVC", 0},
    });
}

// N, Z and V are judged on the 16-bit result and H is left alone. MUL changes only C, which copies
// bit 7 of the product's low byte: $0F x $10 is $00F0 and sets it, $FF x $FF is $FE01 and clears
// it. INX and DEX touch only Z, and ABX no flag.
TEST(Flags, SixteenBitOperations) {
    run_cases({
        {"ADDD #1 on $7FFF", {0xC3, 0x00, 0x01}, 0x7F, 0xFF, 0, "H", 0, 0x80, 0x00, 0, "HNV", 0},
        {"ADDD #1 on $FFFF", {0xC3, 0x00, 0x01}, 0xFF, 0xFF, 0, "", 0, 0x00, 0x00, 0, "ZC", 0},
        {"ADDD #$00FF on $0001", {0xC3, 0x00, 0xFF}, 0x00, 0x01, 0, "", 0, 0x01, 0x00, 0, "", 0},
        {"SUBD #1 on $8000", {0x83, 0x00, 0x01}, 0x80, 0x00, 0, "", 0, 0x7F, 0xFF, 0, "V", 0},
        {"SUBD #1 on 0", {0x83, 0x00, 0x01}, 0x00, 0x00, 0, "", 0, 0xFF, 0xFF, 0, "NC", 0},
        {"SUBD #$0100 on $0100", {0x83, 0x01, 0x00}, 0x01, 0x00, 0, "", 0, 0, 0, 0, "Z", 0},
        {"CPX #1 on $8000", {0x8C, 0x00, 0x01}, 0, 0, 0x8000, "N", 0, 0, 0, 0x8000, "V", 0},
        {"CPX #$8000 on 0", {0x8C, 0x80, 0x00}, 0, 0, 0x0000, "", 0, 0, 0, 0, "NVC", 0},
        {"CPX equal", {0x8C, 0x12, 0x34}, 0, 0, 0x1234, "NC", 0, 0, 0, 0x1234, "Z", 0},
        {"LDD #$8000", {0xCC, 0x80, 0x00}, 0, 0, 0, "VC", 0, 0x80, 0x00, 0, "NC", 0},
        {"LDX #0", {0xCE, 0x00, 0x00}, 0, 0, 0x1234, "N", 0, 0, 0, 0x0000, "Z", 0},
        {"STD $40 high byte first", {0xDD, 0x40}, 0x12, 0x34, 0, "Z", 0, 0x12, 0x34, 0, "", 0x12},
        {"MUL $80 x $02", {0x3D}, 0x80, 0x02, 0, "NZVC", 0, 0x01, 0x00, 0, "NZV", 0},
        {"MUL $FF x $FF", {0x3D}, 0xFF, 0xFF, 0, "C", 0, 0xFE, 0x01, 0, "", 0},
        {"MUL $0F x $10", {0x3D}, 0x0F, 0x10, 0, "", 0, 0x00, 0xF0, 0, "C", 0},
        {"MUL by 0 keeps N, Z, V", {0x3D}, 0x00, 0x99, 0, "NVC", 0, 0x00, 0x00, 0, "NV", 0},
        {"INX to 0 sets only Z", {0x08}, 0, 0, 0xFFFF, "NVC", 0, 0, 0, 0x0000, "NZVC", 0},
        {"INX clears Z", {0x08}, 0, 0, 0x7FFF, "Z", 0, 0, 0, 0x8000, "", 0},
        {"DEX to 0", {0x09}, 0, 0, 0x0001, "", 0, 0, 0, 0x0000, "Z", 0},
        {"DEX wraps", {0x09}, 0, 0, 0x0000, "Z", 0, 0, 0, 0xFFFF, "", 0},
        {"ABX wraps, no flags", {0x3A}, 0, 0x01, 0xFFFF, "", 0, 0, 0x01, 0x0000, "", 0},
        {"ABX is unsigned", {0x3A}, 0, 0xFF, 0x1000, "Z", 0, 0, 0xFF, 0x10FF, "Z", 0},
    });
}

// Every 8-bit operand pair and carry through ADDA/ADCA/SUBA/SBCA/CMPA, checked against the flags'
// meaning: C is the unsigned result leaving 0..255, V the signed one leaving -128..127, H the
// carry out of the low digit.
TEST(Flags, ArithmeticOverEveryOperandPair) {
    // One machine serves every combination, since building one for each would be slow. That works
    // because load also puts PC back at $1000, and A and CC are set anew before each step.
    Rig t;
    for (int a = 0; a < 256; ++a) {
        for (int m = 0; m < 256; ++m) {
            for (int carry = 0; carry < 2; ++carry) {
                // The same byte read as a signed number, $FF being -1, so that the signed result
                // can be computed beside the unsigned one.
                const int sa = int8_t(a), sm = int8_t(m);
                struct Op {
                    uint8_t opcode;
                    // Both results are kept as int, before any wrapping, because leaving the range
                    // is exactly what C and V report. For $7F + $01 both are 128: within 0..255,
                    // so no C, but above 127, so V.
                    int unsigned_result, signed_result;
                    bool sets_h, stores;
                };
                const Op ops[] = {
                    {0x8B, a + m, sa + sm, true, true},                  // ADDA
                    {0x89, a + m + carry, sa + sm + carry, true, true},  // ADCA
                    {0x80, a - m, sa - sm, false, true},                 // SUBA
                    {0x82, a - m - carry, sa - sm - carry, false, true}, // SBCA
                    {0x81, a - m, sa - sm, false, false},                // CMPA
                };
                for (const Op& op : ops) {
                    t.load(0x1000, {op.opcode, uint8_t(m)});
                    t.m.regs.a = uint8_t(a);
                    // The carry is ORed in directly because C is bit 0 of CC. H starts set, so an
                    // addition has to clear it when the low digit doesn't carry, and a subtraction
                    // or compare has to leave it.
                    t.m.regs.cc = uint8_t(cc_fixed | cc_h | carry);
                    cpu_step(t.m);
                    const auto r = uint8_t(op.unsigned_result);
                    // N and Z come from the wrapped byte, unlike C and V below, which need the
                    // unwrapped results.
                    uint8_t want = cc_fixed | (r & 0x80 ? cc_n : 0) | (r == 0 ? cc_z : 0);
                    if (op.unsigned_result < 0 || op.unsigned_result > 255) want |= cc_c;
                    if (op.signed_result < -128 || op.signed_result > 127) want |= cc_v;
                    // Only ADCA counts the incoming carry in the low digit. ADDA runs with C set
                    // too, and must ignore it: $0F + $00 with carry gives H for ADCA but not for
                    // ADDA.
                    int low = (a & 15) + (m & 15) + (op.opcode == 0x89 ? carry : 0);
                    // For the operations that don't compute H the condition is simply true, as the
                    // H set beforehand must still be there.
                    if (op.sets_h ? low > 15 : true) want |= cc_h;
                    ASSERT_EQ(t.m.regs.cc, want) << "opcode $" << rig::hex2(op.opcode) << " " << a
                                                 << ", " << m << ", C " << carry;
                    // CMPA sets the flags of a subtraction but must leave A at its old value.
                    ASSERT_EQ(t.m.regs.a, op.stores ? r : a);
                }
            }
        }
    }
}

// ADDD, SUBD and CPX over a spread of 16-bit operands, checked the same way.
TEST(Flags, SixteenBitArithmeticOverASpreadOfOperands) {
    Rig t;
    std::vector<int> values;
    // Steps of $0FFF give 17 values from 0 to $FFF0 whose digits drift apart; the list below adds
    // the borders of the signed and unsigned ranges and of the low byte. Testing every 16-bit pair
    // would take far too long.
    for (int v = 0; v < 0x10000; v += 0x0FFF) values.push_back(v);
    for (int v : {0x0001, 0x7FFF, 0x8000, 0x8001, 0xFFFF, 0x00FF, 0x0100}) values.push_back(v);
    for (int d : values) {
        for (int m : values) {
            const int sd = int16_t(d), sm = int16_t(m);
            struct Op {
                uint8_t opcode;
                int unsigned_result, signed_result;
            };
            const Op ops[] = {
                {0xC3, d + m, sd + sm}, {0x83, d - m, sd - sm}, {0x8C, d - m, sd - sm}};
            for (const Op& op : ops) {
                t.load(0x1000, {op.opcode, uint8_t(m >> 8), uint8_t(m)});
                // D and X get the same operand, so one expected result fits ADDD and SUBD, which
                // work on D, as well as CPX, which compares X.
                set_reg_d(t.m.regs, uint16_t(d));
                t.m.regs.x = uint16_t(d);
                t.m.regs.cc = cc_fixed | cc_h;
                cpu_step(t.m);
                const auto r = uint16_t(op.unsigned_result);
                uint8_t want = cc_fixed | cc_h | (r & 0x8000 ? cc_n : 0) | (r == 0 ? cc_z : 0);
                // With $8000 - $0001 the unsigned result 32767 is in range, so no C, while the
                // signed one is -32769 and sets V. The wrapped result $7FFF has bit 15 clear, so N
                // is not set.
                if (op.unsigned_result < 0 || op.unsigned_result > 0xFFFF) want |= cc_c;
                if (op.signed_result < -32768 || op.signed_result > 32767) want |= cc_v;
                ASSERT_EQ(t.m.regs.cc, want)
                    << "opcode $" << rig::hex2(op.opcode) << " " << d << ", " << m;
                // CPX only compares, so D keeps its operand; X must be unchanged after any of the
                // three.
                ASSERT_EQ(reg_d(t.m.regs), op.opcode == 0x8C ? d : r);
                ASSERT_EQ(t.m.regs.x, d);
            }
        }
    }
}

// DAA adds 6 when the low digit is above 9 or H is set, and $60 when the high digit needs it or C
// is set. $9A gets both: $9A + $66 is $100, leaving $00 with C. $79 with H gets only the 6 and
// becomes $7F, because the digits are not looked at again afterwards.
TEST(Flags, DecimalAdjustEdges) {
    run_cases({
        {"DAA after $99 + $01", {0x19}, 0x9A, 0, 0, "", 0, 0x00, 0, 0, "ZVC", 0},
        {"DAA after $99 + $61", {0x19}, 0xFA, 0, 0, "", 0, 0x60, 0, 0, "VC", 0},
        {"DAA with H: $09 + $09", {0x19}, 0x12, 0, 0, "H", 0, 0x18, 0, 0, "H", 0},
        {"DAA with C: $90 + $90", {0x19}, 0x20, 0, 0, "C", 0, 0x80, 0, 0, "NC", 0},
        {"DAA leaves BCD alone", {0x19}, 0x45, 0, 0, "", 0, 0x45, 0, 0, "", 0},
        {"DAA with H only adds 6", {0x19}, 0x79, 0, 0, "H", 0, 0x7F, 0, 0, "H", 0},
        {"DAA high nibble only", {0x19}, 0xA0, 0, 0, "", 0, 0x00, 0, 0, "ZVC", 0},
    });
}

// Packs two decimal digits into a byte, 47 becoming $47. It holds for 0 to 99 only; the callers
// reduce sums modulo 100 first.
int bcd(int v) {
    return (v / 10) << 4 | v % 10;
}

// ADDA/ADCA then DAA over every pair of two-digit BCD operands gives the decimal sum.
TEST(Flags, DecimalAdjustAddsEveryBcdPair) {
    Rig t;
    for (int x = 0; x < 100; ++x) {
        for (int y = 0; y < 100; ++y) {
            for (int carry = 0; carry < 2; ++carry) {
                // ADCA alone covers both kinds of addition, since with C clear it adds just the
                // two operands.
                t.load(0x1000, {0x89, static_cast<uint8_t>(bcd(y)), 0x19}); // ADCA #y; DAA
                t.m.regs.a = static_cast<uint8_t>(bcd(x));
                t.m.regs.cc = flags(carry ? "C" : "");
                // Two steps, the addition and then DAA, with nothing in between: DAA depends on
                // the H and C that the addition leaves. For 58 + 67 + 1 the first gives $C0 with
                // H, and DAA turns it into $26 with C, that is 126.
                cpu_step(t.m);
                cpu_step(t.m);
                int sum = x + y + carry;
                ASSERT_EQ(t.m.regs.a, bcd(sum % 100)) << x << " + " << y << " + " << carry;
                // C stands for the hundred. The largest sum is 99 + 99 + 1 = 199, so two digits
                // and one carry are enough to hold any result here.
                ASSERT_EQ((t.m.regs.cc & cc_c) != 0, sum >= 100) << x << " + " << y;
                ASSERT_EQ((t.m.regs.cc & cc_z) != 0, sum % 100 == 0);
                bool n = t.m.regs.cc & cc_n, c = t.m.regs.cc & cc_c, v = t.m.regs.cc & cc_v;
                // DAA's V follows the same N xor C rule as the shifts, checked here on the flags
                // it actually produced.
                ASSERT_EQ(v, n != c);
            }
        }
    }
}

// Tries each branch opcode with all sixteen combinations of N, Z, V and C and compares the
// resulting PC with a plain statement of its condition.
TEST(Branches, ConditionsOverAllFlagCombinations) {
    struct Rule {
        uint8_t op;
        // A plain function pointer, so the lambdas in the table can't capture anything: each
        // condition is a function of the four flags and nothing else.
        bool (*taken)(bool n, bool z, bool v, bool c);
    };
    const Rule rules[] = {
        {0x20, [](bool, bool, bool, bool) { return true; }},
        {0x21, [](bool, bool, bool, bool) { return false; }},
        {0x22, [](bool, bool z, bool, bool c) { return !c && !z; }},
        {0x23, [](bool, bool z, bool, bool c) { return c || z; }},
        {0x24, [](bool, bool, bool, bool c) { return !c; }},
        {0x25, [](bool, bool, bool, bool c) { return c; }},
        {0x26, [](bool, bool z, bool, bool) { return !z; }},
        {0x27, [](bool, bool z, bool, bool) { return z; }},
        {0x28, [](bool, bool, bool v, bool) { return !v; }},
        {0x29, [](bool, bool, bool v, bool) { return v; }},
        {0x2A, [](bool n, bool, bool, bool) { return !n; }},
        {0x2B, [](bool n, bool, bool, bool) { return n; }},
        {0x2C, [](bool n, bool, bool v, bool) { return n == v; }},
        {0x2D, [](bool n, bool, bool v, bool) { return n != v; }},
        {0x2E, [](bool n, bool z, bool v, bool) { return !z && n == v; }},
        {0x2F, [](bool n, bool z, bool v, bool) { return z || n != v; }},
    };
    Rig t;
    for (const Rule& rule : rules) {
        for (int f = 0; f < 16; ++f) {
            // The bits of f sit where CC keeps N, Z, V and C, which is why f can be ORed into CC
            // as it is below. For example f = 10 means N and V set, so $2E is taken and $2D is
            // not.
            bool n = f & 8, z = f & 4, v = f & 2, c = f & 1;
            t.load(0x1000, {rule.op, 0x10});
            t.m.regs.cc = static_cast<uint8_t>(cc_fixed | f);
            StepResult r = cpu_step(t.m);
            EXPECT_EQ(r.cycles, 3);
            // The displacement counts from the end of the two-byte branch: $1002 + $10 is $1012
            // when taken. Time and flags are the same either way.
            EXPECT_EQ(t.m.regs.pc, rule.taken(n, z, v, c) ? 0x1012 : 0x1002)
                << "opcode $" << rig::hex2(rule.op) << " flags " << f;
            EXPECT_EQ(t.m.regs.cc, cc_fixed | f);
        }
    }
}

TEST(Branches, TargetsWrapAndBranchToSelf) {
    Rig t;
    // Displacement $FE is -2, which leads from $1002 back to the branch itself. $80 below is the
    // furthest backward reach, -128.
    t.load(0x1000, {0x20, 0xFE});
    EXPECT_EQ(cpu_step(t.m).cycles, 3);
    EXPECT_EQ(t.m.regs.pc, 0x1000);
    t.load(0x1000, {0x20, 0x80});
    cpu_step(t.m);
    EXPECT_EQ(t.m.regs.pc, 0x1002 - 128);

    t.set_rom_word(0xFFFE, 0x2005); // BRA +5 at $FFFE
    select_configuration(t.m, 1, 1);
    // The branch lies in ROM, so load hasn't set PC and it is set by hand. The instruction fills
    // $FFFE and $FFFF, PC wraps to $0000 after it, and adding 5 gives $0005.
    t.m.regs.pc = 0xFFFE;
    cpu_step(t.m);
    EXPECT_EQ(t.m.regs.pc, 0x0005);
}

TEST(Addressing, IndexedAndWordOperandsWrap) {
    Rig t;
    t.m.ram[0x0001] = 0x5A;
    t.load(0x1000, {0xA6, 0x02}); // LDAA 2,X with X = $FFFF reads $0001
    t.m.regs.x = 0xFFFF;
    cpu_step(t.m);
    EXPECT_EQ(t.m.regs.a, 0x5A);
    // The machine also keeps the effective address it computed, and that must be the wrapped one:
    // $FFFF + 2 is $0001.
    EXPECT_EQ(t.m.ea, 0x0001);

    // $0100 + $FF is $01FF. If the offset were taken as signed, the word would come from $00FF
    // instead.
    t.load(0x1000, {0xEE, 0xFF}); // LDX $FF,X: offset unsigned
    t.m.regs.x = 0x0100;
    t.m.ram[0x01FF] = 0x12;
    t.m.ram[0x0200] = 0x34;
    cpu_step(t.m);
    EXPECT_EQ(t.m.regs.x, 0x1234);

    // Direct addressing limits only the first byte to page 0. The second byte follows at $0100 and
    // doesn't wrap round to $0000.
    t.load(0x1000, {0xDD, 0xFF}); // STD $FF: low byte at $0100
    set_reg_d(t.m.regs, 0xBEEF);
    cpu_step(t.m);
    EXPECT_EQ(t.word_at(0x00FF), 0xBEEF);

    // The two bytes of a word are looked up separately, so a word can straddle two kinds of
    // memory: $9C from the last RAM byte and $42 from the I/O page give $9C42.
    t.m.ram[0x7FFF] = 0x9C; // LDD $7FFF in 32 KB: the low byte from $8000, the I/O page
    t.m.io_page[0] = 0x42;
    t.load(0x1000, {0xFC, 0x7F, 0xFF});
    cpu_step(t.m);
    EXPECT_EQ(reg_d(t.m.regs), 0x9C42);
}

// The processor decodes RAM and ROM on its own fast path: every address, in every
// configuration, must read and write through instructions exactly as through the memory map.
TEST(Addressing, InstructionsSeeTheMemoryMapAtEveryAddress) {
    for (int config = 0; config < 3; ++config) {
        for (int ram_option = 0; ram_option < 2; ++ram_option) {
            SCOPED_TRACE(testing::Message() << "config " << config << " ram " << ram_option);
            // The machine t is driven by instructions while twin is accessed directly through
            // mem_read and mem_write. Whatever is done to one has to be done to the other, or
            // later addresses would compare unequal.
            Rig t, twin;
            t.m.regs.cc = cc_fixed | cc_i; // the run loop's frame events raise no interrupt
            select_configuration(t.m, config, ram_option);
            select_configuration(twin.m, config, ram_option);
            // Neighbouring bytes differ by 7, so a read that is off by one address returns a
            // different value.
            for (int i = 0; i < ram_bytes; ++i) t.m.ram[i] = twin.m.ram[i] = uint8_t(i * 7 + 3);
            for (int i = 0; i < io_page_bytes; ++i) t.m.io_page[i] = twin.m.io_page[i] = uint8_t(i);
            for (uint32_t a = 0; a < 0x10000; ++a) {
                // Both entries, by turns: the run loop has its own copy of the interpreter.
                auto step = [&t, a] {
                    // One entry handles the odd addresses and the other the even ones, which tests
                    // both without doubling the run time.
                    if (a & 1)
                        run_slice(t.m, 1, false);
                    else
                        cpu_step(t.m);
                };
                const auto address = static_cast<uint16_t>(a);
                const auto high = static_cast<uint8_t>(a >> 8), low = static_cast<uint8_t>(a);
                // Watching elsewhere, so that the fast path is the one taken.
                const uint16_t elsewhere = a == 0x0100 ? 0x0101 : 0x0100;
                t.load(0x0010, {0xB6, high, low}); // LDAA address
                // The twin gets the code too, as the address under test may lie inside it: at
                // $0011 the LDAA reads its own operand byte.
                twin.load(0x0010, {0xB6, high, low});
                t.m.watch_address = elsewhere;
                step();
                ASSERT_EQ(t.m.regs.a, mem_read(twin.m, address)) << std::hex << a;

                const auto value = static_cast<uint8_t>(a ^ 0x5A);
                t.load(0x0010, {0xB7, high, low}); // STAA address
                twin.load(0x0010, {0xB7, high, low});
                t.m.regs.a = value;
                step();
                mem_write(twin.m, address, value);
                ASSERT_EQ(t.m.ram[a], twin.m.ram[a]) << std::hex << a;
                // The whole I/O page is compared, not just one byte, because writing one I/O
                // address may change others.
                ASSERT_EQ(0, std::memcmp(t.m.io_page, twin.m.io_page, io_page_bytes))
                    << std::hex << a;

                // And the watch hook sees the address whatever it maps to.
                t.load(0x0010, {0xB6, high, low, 0xB7, high, low});
                twin.load(0x0010, {0xB6, high, low, 0xB7, high, low});
                t.m.watch_address = address;
                step();
                // watch_hit is 1 after a read of the watched address and 2 after a write.
                ASSERT_EQ(t.m.watch_hit, 1) << std::hex << a;
                step();
                ASSERT_EQ(t.m.watch_hit, 2) << std::hex << a;
                // Repeats the store on the twin so that both machines enter the next address with
                // equal memory.
                mem_write(twin.m, address, t.m.regs.a);
                // A hit stays until it is cleared, so without this the next address would start
                // with the old value.
                t.m.watch_hit = 0;
            }
        }
    }
}

// The calls and returns form one chain: each load replaces only the code, and S carries over from
// step to step. S points at the next free byte, so a call writes at S and S - 1 and leaves S two
// lower.
TEST(Stack, SubroutinesPushReturnAddressLowByteFirst) {
    Rig t;
    t.load(0x1000, {0x8D, 0x10}); // BSR +$10
    t.m.regs.s = 0x01FF;
    EXPECT_EQ(cpu_step(t.m).cycles, 6);
    // The return address is $1002. Its low byte goes in first, at the higher address, so in memory
    // the word reads high byte first, as word_at expects.
    EXPECT_EQ(t.m.ram[0x01FF], 0x02);
    EXPECT_EQ(t.m.ram[0x01FE], 0x10);
    EXPECT_EQ(t.m.regs.s, 0x01FD);
    EXPECT_EQ(t.m.regs.pc, 0x1012);

    t.load(0x1012, {0xBD, 0x20, 0x00}); // JSR $2000
    cpu_step(t.m);
    EXPECT_EQ(t.m.regs.s, 0x01FB);
    EXPECT_EQ(t.word_at(0x01FC), 0x1015);
    EXPECT_EQ(t.m.regs.pc, 0x2000);

    t.load(0x2000, {0x39}); // RTS, RTS
    cpu_step(t.m);
    EXPECT_EQ(t.m.regs.pc, 0x1015);
    // The first return led to $1015, so the second RTS is placed there. It picks up the address
    // that the BSR pushed and brings S back to its start.
    t.load(0x1015, {0x39});
    cpu_step(t.m);
    EXPECT_EQ(t.m.regs.pc, 0x1002);
    EXPECT_EQ(t.m.regs.s, 0x01FF);

    t.load(0x1002, {0xAD, 0x04}); // JSR 4,X
    t.m.regs.x = 0x3000;
    EXPECT_EQ(cpu_step(t.m).cycles, 6);
    EXPECT_EQ(t.m.regs.pc, 0x3004);
    EXPECT_EQ(t.word_at(0x01FE), 0x1004);
}

TEST(Stack, PushesAndPulls) {
    Rig t;
    t.load(0x1000, {0x3C, 0x36, 0x37, 0x32, 0x33, 0x38}); // PSHX PSHA PSHB PULA PULB PULX
    t.m.regs.s = 0x01FF;
    t.m.regs.x = 0x1234;
    t.m.regs.a = 0xAA;
    t.m.regs.b = 0xBB;
    cpu_step(t.m);
    EXPECT_EQ(t.m.ram[0x01FF], 0x34);
    EXPECT_EQ(t.m.ram[0x01FE], 0x12);
    EXPECT_EQ(t.m.regs.s, 0x01FD);
    cpu_step(t.m);
    cpu_step(t.m);
    EXPECT_EQ(t.m.ram[0x01FD], 0xAA);
    EXPECT_EQ(t.m.ram[0x01FC], 0xBB);
    // X is cleared so that the $1234 found at the end can only have come from the stack.
    t.m.regs.x = 0;
    cpu_step(t.m);
    cpu_step(t.m);
    // PSHA then PSHB followed by PULA then PULB swaps the accumulators, since the last byte pushed
    // is the first one pulled.
    EXPECT_EQ(t.m.regs.a, 0xBB);
    EXPECT_EQ(t.m.regs.b, 0xAA);
    cpu_step(t.m);
    EXPECT_EQ(t.m.regs.x, 0x1234);
    EXPECT_EQ(t.m.regs.s, 0x01FF);
    EXPECT_EQ(t.m.regs.cc, cc_fixed); // no flag changed

    // TSX gives S + 1, the address of the last byte pushed, and TXS gives X - 1. With S = $FFFF
    // this takes X to $0000 and S back to $FFFF; INS and DES then cross the same border in both
    // directions.
    t.load(0x1000, {0x30, 0x35, 0x31, 0x34}); // TSX TXS INS DES
    t.m.regs.s = 0xFFFF;
    cpu_step(t.m);
    EXPECT_EQ(t.m.regs.x, 0x0000);
    t.m.regs.x = 0x0000;
    cpu_step(t.m);
    EXPECT_EQ(t.m.regs.s, 0xFFFF);
    cpu_step(t.m);
    EXPECT_EQ(t.m.regs.s, 0x0000);
    cpu_step(t.m);
    EXPECT_EQ(t.m.regs.s, 0xFFFF);
}

TEST(Stack, SoftwareInterruptAndReturn) {
    Rig t;
    t.load(0x1000, {0x3F}); // SWI
    t.m.regs = {0xAA, 0xBB, 0x1234, 0x01FF, 0x1000, flags("NC")};
    EXPECT_EQ(cpu_step(t.m).cycles, 12);
    const uint8_t frame[7] = {0x01, 0x10, 0x34, 0x12, 0xAA, 0xBB, flags("NC")};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(t.m.ram[0x01FF - i], frame[i]) << i;
    EXPECT_EQ(t.m.regs.s, 0x01F8);
    EXPECT_EQ(t.m.regs.pc, rig::swi_entry);
    EXPECT_EQ(t.m.regs.cc, flags("INC"));

    t.m.ram[0x01F9] = 0x05; // a stacked CC without bits 7 and 6
    t.load(0x2000, {0x3B}); // RTI
    // The registers are overwritten first, CC with every bit set, so that each value checked below
    // has to come from the frame. S is where SWI left it.
    t.m.regs = {0, 0, 0, 0x01F8, 0x2000, 0xFF};
    EXPECT_EQ(cpu_step(t.m).cycles, 10);
    // The stacked $05 comes back as $C5, because bits 7 and 6 are set whatever the stack holds.
    EXPECT_EQ(t.m.regs.cc, 0xC5);
    EXPECT_EQ(t.m.regs.a, 0xAA);
    EXPECT_EQ(t.m.regs.b, 0xBB);
    EXPECT_EQ(t.m.regs.x, 0x1234);
    EXPECT_EQ(t.m.regs.pc, 0x1001);
    EXPECT_EQ(t.m.regs.s, 0x01FF);
}

TEST(Stack, WritesOutsideRamAreLost) {
    Rig t;
    select_configuration(t.m, 1, 0); // 16 KB
    t.load(0x1000, {0x36, 0x32});    // PSHA; PULA with S in the hole above RAM
    t.m.regs.s = 0x5000;
    t.m.regs.a = 0x77;
    cpu_step(t.m);
    cpu_step(t.m);
    // A held $77 before the push and reads back as 0, so the push didn't store it. The array byte
    // below is checked as well, since it exists even where the configuration maps no RAM.
    EXPECT_EQ(t.m.regs.a, 0x00);
    EXPECT_EQ(t.m.ram[0x5000], 0x00);
}

TEST(Devices, ReadModifyWriteOnTheTapeReadsOnceAndWritesOnce) {
    Rig t;
    t.wire();
    t.recorder.tape_bytes = {0x41, 0x99};
    t.load(0x1000, {0x7C, 0x80, 0x09}); // INC $8009
    EXPECT_EQ(cpu_step(t.m).cycles, 6);
    // INC reads $41 once and writes $42 once. A second read would use up another tape byte and a
    // second write would record one too many, so the log has to match exactly.
    EXPECT_EQ(t.recorder.log, (std::vector<std::string>{"tape_read", "tape_write 42"}));
    EXPECT_EQ(t.m.io_page[9], 0x42);

    t.recorder.log.clear();
    t.load(0x1000, {0x7F, 0x80, 0x09}); // CLR $8009
    cpu_step(t.m);
    // CLR must write without reading first, or it would swallow a byte from the tape.
    EXPECT_EQ(t.recorder.log, (std::vector<std::string>{"tape_write 00"}));

    t.recorder.log.clear();
    t.load(0x1000, {0x6D, 0x09, 0xFC, 0x80, 0x08}); // TST 9,X; LDD $8008
    t.m.regs.x = 0x8000;
    cpu_step(t.m);
    cpu_step(t.m);
    // TST reads and doesn't write back. The LDD adds a single tape read, for its low byte at
    // $8009; by then both supplied tape bytes are used up and that byte is $00.
    EXPECT_EQ(t.recorder.log, (std::vector<std::string>{"tape_read", "tape_read"}));
    EXPECT_EQ(reg_d(t.m.regs), 0x0300);

    t.recorder.log.clear();
    t.load(0x1000, {0xFD, 0x80, 0x08}); // STD $8008: status stored, data byte to tape
    set_reg_d(t.m.regs, 0x1234);
    cpu_step(t.m);
    // Of the two bytes stored, only the one at $8009 reaches the tape; the other one just stays in
    // the I/O page at $8008.
    EXPECT_EQ(t.recorder.log, (std::vector<std::string>{"tape_write 34"}));
    EXPECT_EQ(t.m.io_page[8], 0x12);
}

TEST(Devices, CharacterStrobeThroughInstructions) {
    Rig t;
    t.wire();
    // LDAA #'A'; STAA $8004; LDAB #$3C; STAB $8005; LDAB #$34; STAB $8005
    t.load(0x1000, {0x86, 0x41, 0xB7, 0x80, 0x04, 0xC6, 0x3C, 0xF7, 0x80, 0x05, 0xC6, 0x34, 0xF7,
                    0x80, 0x05});
    t.m.io_page[7] = 0x80;
    // Four steps end with the store of $3C to $8005. That store hands over the character placed at
    // $8004 before, and clears the $80 set in io_page[7].
    for (int i = 0; i < 4; ++i) cpu_step(t.m);
    EXPECT_EQ(t.recorder.log, (std::vector<std::string>{"put 41"}));
    EXPECT_EQ(t.m.io_page[7], 0x00);
    // Set again so that the next two steps can show that storing $34 neither sends a second
    // character nor clears it.
    t.m.io_page[7] = 0x80;
    cpu_step(t.m);
    cpu_step(t.m);
    EXPECT_EQ(t.recorder.log.size(), 1u);
    EXPECT_EQ(t.m.io_page[5], 0x34);
    EXPECT_EQ(t.m.io_page[7], 0x80);
}

// watch_hit tells the kind of the last access to the watched address: 0 for none, 1 for a read, 2
// for a write. INC reads and then writes, so it ends at 2, and an opcode fetch counts as a read.
TEST(Devices, WatchHookSeesInstructionTraffic) {
    struct WatchCase {
        const char* what;
        uint16_t at;
        std::vector<uint8_t> code;
        int hit;
    };
    const WatchCase cases[] = {
        {"LDAA $1234", 0x1000, {0xB6, 0x12, 0x34}, 1},
        {"INC $1234 ends on the write", 0x1000, {0x7C, 0x12, 0x34}, 2},
        {"CLR $1234", 0x1000, {0x7F, 0x12, 0x34}, 2},
        {"STX $1233 writes $1234 last", 0x1000, {0xFF, 0x12, 0x33}, 2},
        {"LDX $1233 reads $1234", 0x1000, {0xFE, 0x12, 0x33}, 1},
        {"PSHA onto $1234", 0x1000, {0x36}, 2},
        {"JMP $1234 does not touch it", 0x1000, {0x7E, 0x12, 0x34}, 0},
        {"opcode fetched from $1234", 0x1234, {0x01}, 1},
    };
    // Through both entries: the run loop has its own copy of the interpreter.
    for (bool through_run_slice : {false, true}) {
        for (const WatchCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (through_run_slice ? ", run_slice" : ""));
            Rig t;
            t.load(c.at, c.code);
            // Only PSHA uses S, which is aimed at the watched address for its sake; the other rows
            // name $1234 or its neighbour in their operands, or run from there.
            t.m.regs.s = 0x1234;
            t.m.watch_address = 0x1234;
            if (through_run_slice)
                run_slice(t.m, 1, false);
            else
                cpu_step(t.m);
            EXPECT_EQ(t.m.watch_hit, c.hit);
        }
    }
}

// Random code and registers: every step is a defined instruction of 2..12 cycles or a report
// of the opcode at PC, and nothing strays outside the arrays (the sanitizer build checks).
TEST(Robustness, RandomCodeInEveryConfiguration) {
    // A fixed seed makes every run use the same bytes, so a failure can be repeated. The state
    // wraps modulo 2^32, and the top byte is returned because the low bits of such a generator
    // repeat after short periods.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<uint8_t>(seed >> 24);
    };
    for (int config = 0; config < 3; ++config) {
        for (int ram = 0; ram < 2; ++ram) {
            Rig t;
            for (auto& byte : t.basic14) byte = next();
            for (auto& byte : t.basic8) byte = next();
            for (auto& byte : t.monitor) byte = next();
            select_configuration(t.m, config, ram);
            for (auto& byte : t.m.ram) byte = next();
            t.m.regs = {next(),
                        next(),
                        static_cast<uint16_t>(next() << 8 | next()),
                        static_cast<uint16_t>(next() << 8 | next()),
                        static_cast<uint16_t>(next() << 8 | next()),
                        next()};
            for (int i = 0; i < 100000; ++i) {
                // PC and the opcode are noted before the step, as the step moves PC and random
                // code may overwrite its own bytes.
                uint16_t pc = t.m.regs.pc;
                bool in_ram = pc < t.m.ram_top;
                // The opcode is looked up only when PC lies in RAM. Elsewhere the 0 is a filler
                // that isn't compared, and just the reported address is checked.
                uint8_t opcode = in_ram ? t.m.ram[pc] : 0;
                StepResult r = cpu_step(t.m);
                if (r.illegal) {
                    ASSERT_EQ(r.illegal->address, pc);
                    if (in_ram) {
                        ASSERT_EQ(r.illegal->opcode, opcode);
                    }
                } else {
                    // The bounds are the smallest and largest entries of cycle_rows, 2 and SWI's
                    // 12. An undefined opcode takes 0 cycles, so one that went unreported would
                    // fail here.
                    ASSERT_GE(r.cycles, 2);
                    ASSERT_LE(r.cycles, 12);
                }
            }
        }
    }
}

} // namespace
