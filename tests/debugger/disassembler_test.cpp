#include "debugger/disassembler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A 32 KB machine with no ROM: everything below $8000 is writable RAM.
std::unique_ptr<Machine> make_machine() {
    auto m = std::make_unique<Machine>();
    select_configuration(*m, 2, 1);
    clear_memory(*m);
    return m;
}

void poke(Machine& m, int address, std::vector<int> bytes) {
    for (int b : bytes) m.ram[address++ & 0xFFFF] = static_cast<uint8_t>(b);
}

std::string disassemble(Machine& m, int32_t address, int32_t* next = nullptr) {
    char line[line_buffer_size];
    int32_t n = disassemble_line(m, line, address);
    if (next) *next = n;
    return line;
}

std::string dump(Machine& m, int32_t address) {
    char line[line_buffer_size];
    EXPECT_EQ(format_dump_line(m, line, address), 16);
    return line;
}

TEST(Disassembler, ExampleLines) {
    auto m = make_machine();
    std::vector<uint8_t> basic8(basic8_rom_bytes, 0xFF);
    const uint8_t program[] = {0x8E, 0x00, 0xFF, 0x96, 0x80, 0xA7, 0x05,
                               0x26, 0xFE, 0xBD, 0xF8, 0x00, 0x00};
    std::copy(std::begin(program), std::end(program), basic8.begin()); // at $C000
    m->roms.basic8 = basic8.data();
    select_configuration(*m, 0, 1);
    const char* expected[] = {
        "c000 8e00ff    LDS   #$00ff   ", //
        "c003 9680      LDAA  /$80     ", //
        "c005 a705      STAA  $05,X    ", //
        "c007 26fe      BNE   $c007    ", //
        "c009 bdf800    JSR   $f800    ", //
        "c00c 00        ????           ", //
    };
    int32_t address = 0xC000;
    for (const char* line : expected) {
        int32_t next = 0;
        EXPECT_EQ(disassemble(*m, address, &next), line);
        address = next;
    }
    EXPECT_EQ(address, 0xC00D);
}

// What every opcode should show, written out from the instruction set's tables by family
// rather than as a grid.
struct Expected {
    std::string mnemonic; // without padding
    char mode = '-';      // - undefined, i inherent, r relative, x indexed, e extended,
                          // b immediate 8, w immediate 16, d direct
};

std::map<int, Expected> expected_opcodes() {
    std::map<int, Expected> t;
    auto name = [&](int op, std::string n) { t[op].mnemonic = n; };
    // Rows $0x, $1x and $4x by explicit opcode; $5x repeats $4x with B.
    std::vector<std::pair<int, std::string>> singles = {
        {0x01, "NOP"},  {0x04, "LSRD"}, {0x05, "ASLD"}, {0x06, "TAP"},  {0x07, "TPA"},
        {0x08, "INX"},  {0x09, "DEX"},  {0x0A, "CLV"},  {0x0B, "SEV"},  {0x0C, "CLC"},
        {0x0D, "SEC"},  {0x0E, "CLI"},  {0x0F, "SEI"},  {0x10, "SBA"},  {0x11, "CBA"},
        {0x16, "TAB"},  {0x17, "TBA"},  {0x19, "DAA"},  {0x1B, "ABA"},  {0x40, "NEGA"},
        {0x43, "COMA"}, {0x44, "LSRA"}, {0x46, "RORA"}, {0x47, "ASRA"}, {0x48, "ASLA"},
        {0x49, "ROLA"}, {0x4A, "DECA"}, {0x4C, "INCA"}, {0x4D, "TSTA"}, {0x4F, "CLRA"},
    };
    for (auto& [op, n] : singles) {
        name(op, n);
        if (op >= 0x40) name(op + 0x10, n.substr(0, 3) + "B");
    }
    const char* branches[] = {"BRA", "BRN", "BHI", "BLS", "BCC", "BCS", "BNE", "BEQ",
                              "BVC", "BVS", "BPL", "BMI", "BGE", "BLT", "BGT", "BLE"};
    const char* stack[] = {"TSX",  "INS", "PULA", "PULB", "DES",  "TXS", "PSHA", "PSHB",
                           "PULX", "RTS", "ABX",  "RTI",  "PSHX", "MUL", "WAI",  "SWI"};
    for (int k = 0; k < 16; ++k) {
        name(0x20 + k, branches[k]);
        name(0x30 + k, stack[k]);
    }
    std::map<int, std::string> memory_ops = {
        {0x0, "NEG"}, {0x3, "COM"}, {0x4, "LSR"}, {0x6, "ROR"}, {0x7, "ASR"}, {0x8, "ASL"},
        {0x9, "ROL"}, {0xA, "DEC"}, {0xC, "INC"}, {0xD, "TST"}, {0xE, "JMP"}, {0xF, "CLR"}};
    for (auto& [low, n] : memory_ops) {
        name(0x60 + low, n);
        name(0x70 + low, n);
    }
    const char* a_ops[] = {"SUBA", "CMPA", "SBCA", "SUBD", "ANDA", "BITA", "LDAA", "STAA",
                           "EORA", "ADCA", "ORAA", "ADDA", "CPX",  "JSR",  "LDS",  "STS"};
    const char* b_ops[] = {"SUBB", "CMPB", "SBCB", "ADDD", "ANDB", "BITB", "LDAB", "STAB",
                           "EORB", "ADCB", "ORAB", "ADDB", "LDD",  "STD",  "LDX",  "STX"};
    for (int row = 0; row < 4; ++row)
        for (int k = 0; k < 16; ++k) {
            name(0x80 + row * 16 + k, a_ops[k]);
            name(0xC0 + row * 16 + k, b_ops[k]);
        }
    name(0x8D, "BSR");

    int undefined[] = {0x00, 0x02, 0x03, 0x12, 0x13, 0x14, 0x15, 0x18, 0x1A, 0x1C, 0x1D, 0x1E,
                       0x1F, 0x41, 0x42, 0x45, 0x4B, 0x4E, 0x51, 0x52, 0x55, 0x5B, 0x5E, 0x61,
                       0x62, 0x65, 0x6B, 0x71, 0x72, 0x75, 0x7B, 0x87, 0x8F, 0xC7, 0xCD, 0xCF};
    for (int op : undefined) t[op].mnemonic = "????";

    // Modes by range, then the exceptions.
    for (int op = 0; op < 256; ++op) {
        char mode = 'i';
        int row = op >> 4;
        if (row == 0x2)
            mode = 'r';
        else if (row == 0x6 || row == 0xA || row == 0xE)
            mode = 'x';
        else if (row == 0x7 || row == 0xB || row == 0xF)
            mode = 'e';
        else if (row == 0x8 || row == 0xC)
            mode = 'b';
        else if (row == 0x9 || row == 0xD)
            mode = 'd';
        t[op].mode = mode;
    }
    for (int op : {0x83, 0x8C, 0x8E, 0xC3, 0xCC, 0xCE}) t[op].mode = 'w';
    t[0x8D].mode = 'r';
    for (int op : undefined) t[op].mode = '-';
    return t;
}

TEST(Disassembler, EveryOpcodeMatchesTheInstructionTables) {
    auto m = make_machine();
    auto table = expected_opcodes();
    ASSERT_EQ(table.size(), 256u);
    int undefined = 0;
    for (int op = 0; op < 256; ++op) {
        SCOPED_TRACE(op);
        const Expected& e = table[op];
        ASSERT_FALSE(e.mnemonic.empty());
        poke(*m, 0x1000, {op, 0x12, 0x34});
        int32_t next = 0;
        std::string line = disassemble(*m, 0x1000, &next);
        ASSERT_EQ(line.size(), 30u);

        std::string field = e.mnemonic;
        field.resize(4, ' ');
        EXPECT_EQ(line.substr(15, 4), field);

        int length = 1;
        std::string operand;
        switch (e.mode) {
        case 'r': length = 2, operand = "$1014"; break; // $1000 + 2 + $12
        case 'x': length = 2, operand = "$12,X"; break;
        case 'e': length = 3, operand = "$1234"; break;
        case 'b': length = 2, operand = "#$12"; break;
        case 'w': length = 3, operand = "#$1234"; break;
        case 'd': length = 2, operand = "/$12"; break;
        default: break;
        }
        undefined += e.mode == '-';
        EXPECT_EQ(next, 0x1000 + length);
        char bytes[16];
        std::snprintf(bytes, sizeof bytes, "%02x1234", op);
        std::string column = std::string(bytes, 2 * length);
        column.resize(10, ' ');
        EXPECT_EQ(line.substr(0, 5), "1000 ");
        EXPECT_EQ(line.substr(5, 10), column);
        EXPECT_EQ(line.substr(19, 2), "  ");
        operand.resize(9, ' ');
        EXPECT_EQ(line.substr(21), operand);

        EXPECT_EQ(disassembly_length(static_cast<uint8_t>(op)), length);
        // The listing's mnemonics and modes are the processor's opcode table's.
        const OpcodeInfo& info = opcode_info(static_cast<uint8_t>(op));
        EXPECT_EQ(std::string(info.mnemonic, 4), field);
        EXPECT_EQ(info.mode == AddressMode::undefined, e.mode == '-');
    }
    EXPECT_EQ(undefined, 36);
}

TEST(Disassembler, ThreeByteInstructionWrapsAtTopOfMemory) {
    auto m = make_machine();
    std::vector<uint8_t> basic14(basic14_rom_bytes, 0x01);
    basic14[basic14_rom_bytes - 2] = 0xCE; // $FFFE: LDX #
    basic14[basic14_rom_bytes - 1] = 0xAB; // $FFFF
    m->roms.basic14 = basic14.data();
    select_configuration(*m, 1, 1);
    poke(*m, 0x0000, {0xCD, 0x86, 0x7F});
    m->watch_address = 0x0000;
    m->watch_hit = 0;

    int32_t next = 0;
    EXPECT_EQ(disassemble(*m, 0xFFFE, &next), "fffe ceabcd    LDX   #$abcd   ");
    EXPECT_EQ(m->watch_hit, 0) << "a listing is not an access"; // the last byte came from $0000
    EXPECT_EQ(next, 0x10001);
    EXPECT_EQ(disassemble(*m, next, &next), "0001 867f      LDAA  #$7f     ");
    EXPECT_EQ(next, 0x10003);
}

TEST(Disassembler, BranchTargets) {
    auto m = make_machine();
    struct Case {
        int address;
        int offset;
        const char* target;
    } cases[] = {
        {0x1000, 0xFE, "$1000"}, // to itself
        {0x1000, 0x80, "$0f82"}, // + 2 - 128
        {0x1000, 0x7F, "$1081"}, // + 2 + 127
        {0x0000, 0xF0, "$fff2"}, // below $0000 wraps to the top
        {0x7FFE, 0x05, "$8005"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        for (int op : {0x20, 0x21, 0x8D}) { // BRA, BRN and BSR all show their target
            poke(*m, c.address, {op, c.offset});
            EXPECT_EQ(disassemble(*m, c.address).substr(21, 5), c.target);
        }
    }
}

TEST(Disassembler, IndexedOffsetIsUnsigned) {
    auto m = make_machine();
    poke(*m, 0x2000, {0xA6, 0xFF});
    EXPECT_EQ(disassemble(*m, 0x2000), "2000 a6ff      LDAA  $ff,X    ");
}

TEST(Disassembler, ListingIsNotAnAccess) {
    auto m = make_machine();
    poke(*m, 0x3000, {0xBD, 0x12, 0x34, 0x01});
    for (uint16_t watched : {0x3000, 0x3002}) {
        m->watch_address = watched;
        m->watch_hit = 0;
        disassemble(*m, 0x3000);
        EXPECT_EQ(m->watch_hit, 0) << watched;
    }
}

// A cassette that hands out 0x40, 0x41, ... and counts the bytes taken.
struct CountingTape {
    int taken = 0;
    static uint8_t read(void* context) {
        auto* tape = static_cast<CountingTape*>(context);
        return static_cast<uint8_t>(0x40 + tape->taken++);
    }
    static uint8_t peek(void* context) {
        return static_cast<uint8_t>(0x40 + static_cast<CountingTape*>(context)->taken);
    }
};

// Lines over the cassette port show the tape's next byte and leave it on the tape.
TEST(Disassembler, LineOverTheCassettePortLeavesTheTapeAlone) {
    auto m = make_machine();
    CountingTape tape;
    m->devices.context = &tape;
    m->devices.tape_read_byte = CountingTape::read;
    m->devices.tape_peek_byte = CountingTape::peek;
    m->io_page[7] = 0xCE; // $8007: LDX #, operand from $8008 (always 3) and $8009 (the tape)
    EXPECT_EQ(disassemble(*m, 0x8007), "8007 ce0340    LDX   #$0340   ");
    EXPECT_EQ(disassemble(*m, 0x8007), "8007 ce0340    LDX   #$0340   ");
    EXPECT_EQ(dump(*m, 0x8000).substr(0, 34), "8000\tff\tff\tff\tff\tff\tff\tff\tce\t03\t40");
    EXPECT_EQ(tape.taken, 0);
    EXPECT_EQ(mem_read(*m, 0x8009), 0x40) << "the processor still takes it";
    EXPECT_EQ(tape.taken, 1);
}

TEST(DumpLine, LayoutAndCharacterColumn) {
    auto m = make_machine();
    poke(*m, 0x1230,
         {0x1F, 0x20, 0x41, 0x7E, 0x7F, 0x80, 0xFF, 0x00, 0x30, 0x39, 0x61, 0x7A, 0x2E, 0x09, 0x0D,
          0x5C});
    std::string line = dump(*m, 0x1230);
    EXPECT_EQ(line.size(), 71u);
    EXPECT_EQ(line, "1230\t1f\t20\t41\t7e\t7f\t80\tff\t00\t30\t39\t61\t7a\t2e\t09\t0d\t5c\t  "
                    ". A~\x7f...09az...\\");
}

TEST(DumpLine, WrapsAfterTopOfMemory) {
    auto m = make_machine();
    poke(*m, 0x0000, {0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49});
    m->watch_address = 0x0008; // one past the line: must not be read
    m->watch_hit = 0;
    std::string line = dump(*m, 0xFFF8);
    EXPECT_EQ(line, "fff8\t00\t00\t00\t00\t00\t00\t00\t00\t41\t42\t43\t44\t45\t46\t47\t48\t  "
                    "........ABCDEFGH");
    EXPECT_EQ(m->watch_hit, 0);
    EXPECT_EQ(dump(*m, 0x10000).substr(0, 7), "0000\t41");
}

} // namespace
