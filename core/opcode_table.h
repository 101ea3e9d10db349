// What is known of each of the 6803's 256 opcodes, in one 16 x 16 table: the mnemonic as the
// debugger spells it, the addressing mode, the number of bytes the processor takes and the
// cycle count. The processor's switch (core/cpu.cpp) checks itself against it, and the
// disassembler reads its mnemonics and modes from it.
//
// The 36 undefined opcodes have the mnemonic "????", the mode `undefined` and 0 cycles; their
// length is what the processor steps over: the opcode, and the operand bytes that the indexed
// ($6x) and extended ($7x) rows fetch before the opcode is known to be undefined (2 and 3
// bytes). The disassembler shows every undefined opcode as one byte.
//
// Spellings: accumulator letters on 8-bit operations (LDAA, STAB), ASL never LSL, BCC/BCS.
#pragma once

#include <array>
#include <cstdint>

enum class AddressMode : uint8_t {
    undefined,   // "????"
    inherent,    // 1 byte (accumulator forms included)
    relative,    // 2 bytes: a signed offset from the next instruction
    indexed,     // 2 bytes: an unsigned offset from X
    extended,    // 3 bytes: a 16-bit address
    immediate8,  // 2 bytes
    immediate16, // 3 bytes
    direct,      // 2 bytes: an address in $0000-$00FF
};

struct OpcodeInfo {
    char mnemonic[5]; // always 4 characters: "LDS ", "LDAA", "????"
    AddressMode mode;
    uint8_t length; // bytes the processor takes: 1, 2 or 3
    uint8_t cycles; // 2..12; 0 for an undefined opcode
};

namespace opcode_grids {

// Row = high digit, column = low digit; each field 4 characters and one separating space.
//   x0   x1   x2   x3   x4   x5   x6   x7   x8   x9   xA   xB   xC   xD   xE   xF
constexpr const char* mnemonics[16] = {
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

// Addressing modes, in groups of four columns:
//   - undefined   i inherent   r relative   x indexed   e extended
//   b immediate 8 bits   w immediate 16 bits   d direct
//   x0-x3 x4-x7 x8-xB xC-xF
constexpr const char* modes[16] = {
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

// Cycles in hexadecimal digits (C = 12), "-" for an undefined opcode; same four groups.
constexpr const char* cycles[16] = {
    "-2-- 3322 3322 2222", // 0x
    "22-- --22 -2-2 ----", // 1x
    "3333 3333 3333 3333", // 2x
    "3344 3333 553A 4A9C", // 3x
    "2--2 2-22 222- 22-2", // 4x
    "2--2 2-22 222- 22-2", // 5x
    "6--6 6-66 666- 6636", // 6x
    "6--6 6-66 666- 6636", // 7x
    "2224 222- 2222 463-", // 8x
    "3335 3333 3333 5544", // 9x
    "4446 4444 4444 6655", // Ax
    "4446 4444 4444 6655", // Bx
    "2224 222- 2222 3-3-", // Cx
    "3335 3333 3333 4444", // Dx
    "4446 4444 4444 5555", // Ex
    "4446 4444 4444 5555", // Fx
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

constexpr uint8_t length_of(AddressMode mode, int row) {
    switch (mode) {
    case AddressMode::relative:
    case AddressMode::indexed:
    case AddressMode::immediate8:
    case AddressMode::direct: return 2;
    case AddressMode::extended:
    case AddressMode::immediate16: return 3;
    case AddressMode::undefined: return row == 0x6 ? 2 : row == 0x7 ? 3 : 1;
    default: return 1;
    }
}

constexpr uint8_t cycles_of(char c) {
    return c == '-' ? 0 : static_cast<uint8_t>(c <= '9' ? c - '0' : c - 'A' + 10);
}

constexpr std::array<OpcodeInfo, 256> build() {
    std::array<OpcodeInfo, 256> table{};
    for (int op = 0; op < 256; ++op) {
        int row = op >> 4, column = op & 15;
        OpcodeInfo& info = table[op];
        for (int k = 0; k < 4; ++k) info.mnemonic[k] = mnemonics[row][column * 5 + k];
        info.mnemonic[4] = '\0';
        info.mode = mode_of(modes[row][column + column / 4]);
        info.length = length_of(info.mode, row);
        info.cycles = cycles_of(cycles[row][column + column / 4]);
    }
    return table;
}

} // namespace opcode_grids

constexpr std::array<OpcodeInfo, 256> opcode_table = opcode_grids::build();

constexpr const OpcodeInfo& opcode_info(uint8_t opcode) {
    return opcode_table[opcode];
}

// The three grids agree: "????", mode undefined and no cycles go together, 36 times, and every
// defined opcode takes 2..12 cycles.
constexpr bool opcode_grids_agree() {
    int undefined = 0;
    for (const OpcodeInfo& info : opcode_table) {
        bool unnamed = info.mnemonic[0] == '?';
        bool no_mode = info.mode == AddressMode::undefined;
        bool no_cycles = info.cycles == 0;
        if (unnamed != no_mode || unnamed != no_cycles) return false;
        if (!unnamed && (info.cycles < 2 || info.cycles > 12)) return false;
        undefined += unnamed;
    }
    return undefined == 36;
}
static_assert(opcode_grids_agree(), "the opcode table's grids disagree");
