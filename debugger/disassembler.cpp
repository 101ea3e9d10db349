// Disassembly and dump lines over the memory map (see disassembler.h).
#include "debugger/disassembler.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace {

// Mnemonic fields by opcode: row = high digit, column = low digit, each field 4 characters
// followed by one separating space.
//   x0   x1   x2   x3   x4   x5   x6   x7   x8   x9   xA   xB   xC   xD   xE   xF
constexpr const char* mnemonic_grid[16] = {
    "???? NOP  ???? ???? LSRD ASLD TAP  TPA  INX  DEX  CLV  SEV  CLC  SEC  CLI  SEI ", // 0x
    "SBA  CBA  ???? ???? ???? ???? TAB  TBA  ???? DAA  ???? ABA  ???? ???? ???? ????", // 1x
    "BRA  BRN  BHI  BLS  BCC  BCS  BNE  BEQ  BVC  BVS  BPL  BMI  BGE  BLT  BGT  BLE ", // 2x
    "TSX  INS  PULA PULB DES  TXS  PSHA PSHB PULX RTS  ABX  RTI  PSHX MUL  WAI  SWI ", // 3x
    "NEGA ???? ???? COMA LSRA ???? RORA ASRA ASLA ROLA DECA ???? INCA TSTA ???? CLRA", // 4x
    "NEGB ???? ???? COMB LSRB ???? RORB ASRB ASLB ROLB DECB ???? INCB TSTB ???? CLRB", // 5x
    "NEG  ???? ???? COM  LSR  ???? ROR  ASR  ASL  ROL  DEC  ???? INC  TST  JMP  CLR ", // 6x
    "NEG  ???? ???? COM  LSR  ???? ROR  ASR  ASL  ROL  DEC  ???? INC  TST  JMP  CLR ", // 7x
    "SUBA CMPA SBCA SUBD ANDA BITA LDAA ???? EORA ADCA ORAA ADDA CPX  BSR  LDS  ????", // 8x
    "SUBA CMPA SBCA SUBD ANDA BITA LDAA STAA EORA ADCA ORAA ADDA CPX  JSR  LDS  STS ", // 9x
    "SUBA CMPA SBCA SUBD ANDA BITA LDAA STAA EORA ADCA ORAA ADDA CPX  JSR  LDS  STS ", // Ax
    "SUBA CMPA SBCA SUBD ANDA BITA LDAA STAA EORA ADCA ORAA ADDA CPX  JSR  LDS  STS ", // Bx
    "SUBB CMPB SBCB ADDD ANDB BITB LDAB ???? EORB ADCB ORAB ADDB LDD  ???? LDX  ????", // Cx
    "SUBB CMPB SBCB ADDD ANDB BITB LDAB STAB EORB ADCB ORAB ADDB LDD  STD  LDX  STX ", // Dx
    "SUBB CMPB SBCB ADDD ANDB BITB LDAB STAB EORB ADCB ORAB ADDB LDD  STD  LDX  STX ", // Ex
    "SUBB CMPB SBCB ADDD ANDB BITB LDAB STAB EORB ADCB ORAB ADDB LDD  STD  LDX  STX ", // Fx
};

// Addressing modes in the same layout, in groups of four columns:
//   - undefined   i inherent   r relative   x indexed   e extended
//   b immediate 8 bits   w immediate 16 bits   d direct
//   x0-x3 x4-x7 x8-xB xC-xF
constexpr const char* mode_grid[16] = {
    "-i-- iiii iiii iiii", // 0x
    "ii-- --ii -i-i ----", // 1x
    "rrrr rrrr rrrr rrrr", // 2x
    "iiii iiii iiii iiii", // 3x
    "i--i i-ii iii- ii-i", // 4x
    "i--i i-ii iii- ii-i", // 5x
    "x--x x-xx xxx- xxxx", // 6x
    "e--e e-ee eee- eeee", // 7x
    "bbbw bbb- bbbb wrw-", // 8x
    "dddd dddd dddd dddd", // 9x
    "xxxx xxxx xxxx xxxx", // Ax
    "eeee eeee eeee eeee", // Bx
    "bbbw bbb- bbbb w-w-", // Cx
    "dddd dddd dddd dddd", // Dx
    "xxxx xxxx xxxx xxxx", // Ex
    "eeee eeee eeee eeee", // Fx
};

constexpr AddressMode mode_of(char c) {
    switch (c) {
    case 'i': return AddressMode::inherent;
    case 'r': return AddressMode::relative;
    case 'x': return AddressMode::indexed;
    case 'e': return AddressMode::extended;
    case 'b': return AddressMode::immediate8;
    case 'w': return AddressMode::immediate16;
    case 'd': return AddressMode::direct;
    default: return AddressMode::undefined;
    }
}

constexpr int length_of(AddressMode mode) {
    switch (mode) {
    case AddressMode::relative:
    case AddressMode::indexed:
    case AddressMode::immediate8:
    case AddressMode::direct: return 2;
    case AddressMode::extended:
    case AddressMode::immediate16: return 3;
    default: return 1;
    }
}

constexpr std::array<OpcodeInfo, 256> build_opcode_table() {
    std::array<OpcodeInfo, 256> table{};
    for (int op = 0; op < 256; ++op) {
        int row = op >> 4, column = op & 15;
        OpcodeInfo& info = table[op];
        for (int k = 0; k < 4; ++k) info.mnemonic[k] = mnemonic_grid[row][column * 5 + k];
        info.mnemonic[4] = '\0';
        info.mode = mode_of(mode_grid[row][column + column / 4]);
        info.length = length_of(info.mode);
    }
    return table;
}

constexpr std::array<OpcodeInfo, 256> opcode_table = build_opcode_table();

// The two grids must agree: "????" exactly where the mode is undefined, 36 times.
constexpr bool grids_agree() {
    int undefined = 0;
    for (const OpcodeInfo& info : opcode_table) {
        bool unnamed = info.mnemonic[0] == '?';
        if (unnamed != (info.mode == AddressMode::undefined)) return false;
        undefined += unnamed;
    }
    return undefined == 36;
}
static_assert(grids_agree(), "mnemonic and mode grids disagree");

void pad_to(char* line, int& length, int column) {
    while (length < column) line[length++] = ' ';
}

} // namespace

const OpcodeInfo& opcode_info(uint8_t opcode) {
    return opcode_table[opcode];
}

int32_t disassemble_line(Machine& m, char* line, int32_t address) {
    uint16_t at = static_cast<uint16_t>(address);
    int length = std::snprintf(line, line_buffer_size, "%04x ", at);

    uint8_t bytes[3] = {};
    bytes[0] = mem_read(m, at);
    length += std::snprintf(line + length, line_buffer_size - length, "%02x", bytes[0]);
    const OpcodeInfo& info = opcode_table[bytes[0]];
    for (int k = 1; k < info.length; ++k) {
        bytes[k] = mem_read(m, static_cast<uint16_t>(at + k));
        length += std::snprintf(line + length, line_buffer_size - length, "%02x", bytes[k]);
    }
    pad_to(line, length, 15);
    std::memcpy(line + length, info.mnemonic, 4);
    length += 4;
    pad_to(line, length, 21);

    char* operand = line + length;
    int room = line_buffer_size - length;
    unsigned word = static_cast<unsigned>(bytes[1]) << 8 | bytes[2];
    switch (info.mode) {
    case AddressMode::relative: {
        uint16_t target = static_cast<uint16_t>(at + 2 + static_cast<int8_t>(bytes[1]));
        length += std::snprintf(operand, room, "$%04x", target);
        break;
    }
    case AddressMode::indexed: length += std::snprintf(operand, room, "$%02x,X", bytes[1]); break;
    case AddressMode::extended: length += std::snprintf(operand, room, "$%04x", word); break;
    case AddressMode::immediate8: length += std::snprintf(operand, room, "#$%02x", bytes[1]); break;
    case AddressMode::immediate16: length += std::snprintf(operand, room, "#$%04x", word); break;
    case AddressMode::direct: length += std::snprintf(operand, room, "/$%02x", bytes[1]); break;
    default: break;
    }
    pad_to(line, length, disassembly_line_length);
    line[length] = '\0';
    // Unsigned arithmetic, so that even an address at the very top of the int range wraps.
    return static_cast<int32_t>(static_cast<uint32_t>(address) +
                                static_cast<uint32_t>(info.length));
}

int format_dump_line(Machine& m, char* line, int32_t address) {
    char characters[dump_line_bytes];
    int length = std::snprintf(line, line_buffer_size, "%04x", static_cast<uint16_t>(address));
    for (int k = 0; k < dump_line_bytes; ++k) {
        uint8_t byte = mem_read(m, static_cast<uint16_t>(static_cast<uint16_t>(address) + k));
        length += std::snprintf(line + length, line_buffer_size - length, "\t%02x", byte);
        characters[k] = byte >= 0x20 && byte <= 0x7F ? static_cast<char>(byte) : '.';
    }
    line[length++] = '\t';
    line[length++] = ' ';
    line[length++] = ' ';
    std::memcpy(line + length, characters, dump_line_bytes);
    length += dump_line_bytes;
    line[length] = '\0';
    return dump_line_bytes;
}
