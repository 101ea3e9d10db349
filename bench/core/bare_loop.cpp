// The bare reference interpreter (see bare_loop.h): registers in locals, memory a flat array.
#include "bare_loop.h"

namespace {

// Each value is the flag's bit position in cc, so the helpers can clear a group with one mask and
// set the new bits. Bits not named here pass through every helper and opcode unchanged.
enum : uint8_t { c_flag = 1, v_flag = 2, z_flag = 4, n_flag = 8, h_flag = 0x20 };

// Flags after a byte load, store or logic operation: V is cleared, N copies bit 7, Z marks zero,
// and C and H stay as they were.
inline uint8_t nz8(uint8_t cc, uint8_t v) {
    return static_cast<uint8_t>((cc & ~(n_flag | z_flag | v_flag)) | (v & 0x80 ? n_flag : 0) |
                                (v ? 0 : z_flag));
}
// The 16-bit form takes N from bit 15 and Z from the whole word, so 0x0080 sets neither.
inline uint8_t nz16(uint8_t cc, uint16_t v) {
    return static_cast<uint8_t>((cc & ~(n_flag | z_flag | v_flag)) | (v & 0x8000 ? n_flag : 0) |
                                (v ? 0 : z_flag));
}
// Unlike nz8 with a zero value, this also clears C. H is kept.
inline uint8_t cleared(uint8_t cc) {
    return static_cast<uint8_t>((cc & ~(n_flag | v_flag | c_flag)) | z_flag);
}
// Returns the sum and rewrites H, N, Z, V and C through the reference. 0x7F + 0x01 gives 0x80: H
// is set by the carry out of bit 3, N by bit 7, V because two positive operands gave a negative
// sum, and C stays clear.
inline uint8_t add8(uint8_t& cc, uint8_t a, uint8_t m) {
    unsigned r = a + m;
    cc = static_cast<uint8_t>((cc & ~(h_flag | n_flag | z_flag | v_flag | c_flag)) |
                              ((a ^ m ^ r) & 0x10 ? h_flag : 0) | (r & 0x80 ? n_flag : 0) |
                              ((r & 0xFF) == 0 ? z_flag : 0) |
                              (~(a ^ m) & (a ^ r) & 0x80 ? v_flag : 0) | (r & 0x100 ? c_flag : 0));
    return static_cast<uint8_t>(r);
}
// Serves compares, so only the flags come out and H is left alone. The difference wraps as
// unsigned, which makes bit 8 the borrow: 0x10 - 0x20 ends in 0xF0 with bit 8 set, giving N and C.
inline void sub8(uint8_t& cc, uint8_t a, uint8_t m) {
    unsigned r = a - m;
    cc = static_cast<uint8_t>((cc & ~(n_flag | z_flag | v_flag | c_flag)) |
                              (r & 0x80 ? n_flag : 0) | ((r & 0xFF) == 0 ? z_flag : 0) |
                              ((a ^ m) & (a ^ r) & 0x80 ? v_flag : 0) | (r & 0x100 ? c_flag : 0));
}
// Widening to 32 bits before subtracting leaves the borrow in bit 16: 0 - 1 is 0xFFFFFFFF, so N
// and C are set and V is clear.
inline void sub16(uint8_t& cc, uint16_t a, uint16_t m) {
    uint32_t r = uint32_t{a} - m;
    cc = static_cast<uint8_t>((cc & ~(n_flag | z_flag | v_flag | c_flag)) |
                              (r & 0x8000 ? n_flag : 0) | ((r & 0xFFFF) == 0 ? z_flag : 0) |
                              ((uint32_t{a} ^ m) & (a ^ r) & 0x8000 ? v_flag : 0) |
                              (r & 0x10000 ? c_flag : 0));
}
// Unlike add8 it does not touch H. 0x7FFF + 1 gives 0x8000, which sets N and V but not C.
inline uint16_t add16(uint8_t& cc, uint16_t a, uint16_t m) {
    uint32_t r = uint32_t{a} + m;
    cc = static_cast<uint8_t>((cc & ~(n_flag | z_flag | v_flag | c_flag)) |
                              (r & 0x8000 ? n_flag : 0) | ((r & 0xFFFF) == 0 ? z_flag : 0) |
                              (~(uint32_t{a} ^ m) & (a ^ r) & 0x8000 ? v_flag : 0) |
                              (r & 0x10000 ? c_flag : 0));
    return static_cast<uint16_t>(r);
}
// Takes the already shifted result and the bit that fell out. V is N xor C after the shift, so a
// result of 0 with a carry out sets Z, V and C.
inline uint8_t shifted(uint8_t cc, uint8_t r, bool carry) {
    bool n = r & 0x80;
    return static_cast<uint8_t>((cc & ~(n_flag | z_flag | v_flag | c_flag)) | (n ? n_flag : 0) |
                                (r ? 0 : z_flag) | (n != carry ? v_flag : 0) |
                                (carry ? c_flag : 0));
}

} // namespace

// The budget is tested before each instruction, so a call can overshoot by up to 5 cycles, and a
// budget of 1 runs exactly one instruction.
long bare_run(BareCpu& c, long budget) {
    uint8_t* mem = c.mem;
    // The registers live in locals because a store through a uint8_t pointer may alias the fields
    // of c and would force reloads. They must be written back before returning.
    uint8_t a = c.a, b = c.b, cc = c.cc;
    uint16_t x = c.x, s = c.s, pc = c.pc;
    auto rd16 = [&](uint16_t at) {
        // The cast wraps the second address from 0xFFFF to 0x0000; without it the index would run
        // past the array.
        return static_cast<uint16_t>(mem[at] << 8 | mem[static_cast<uint16_t>(at + 1)]);
    };
    auto wr16 = [&](uint16_t at, uint16_t v) {
        mem[at] = static_cast<uint8_t>(v >> 8);
        mem[static_cast<uint16_t>(at + 1)] = static_cast<uint8_t>(v);
    };
    auto imm8 = [&] { return mem[pc++]; };
    auto imm16 = [&] {
        uint16_t v = rd16(pc);
        pc = static_cast<uint16_t>(pc + 2);
        return v;
    };
    // The offset byte is unsigned and the sum wraps: x = 0xFFF0 with offset 0x20 addresses 0x0010.
    auto idx = [&] { return static_cast<uint16_t>(x + mem[pc++]); };
    auto branch = [&](bool taken) {
        // The offset byte is consumed even when the branch is not taken. The offset counts from
        // the next instruction, so 0xFE at 0x1001 leads back to the opcode at 0x1000.
        auto offset = static_cast<int8_t>(mem[pc++]);
        if (taken) pc = static_cast<uint16_t>(pc + offset);
    };
    auto push16 = [&](uint16_t v) {
        // s points at the next free byte. Pushing the low byte first leaves the word in memory
        // high byte first.
        mem[s--] = static_cast<uint8_t>(v);
        mem[s--] = static_cast<uint8_t>(v >> 8);
    };
    auto pull16 = [&] {
        // The high byte is read in its own statement because two increments of s in one expression
        // would have no defined order.
        uint8_t high = mem[++s];
        return static_cast<uint16_t>(high << 8 | mem[++s]);
    };
    auto d = [&] { return static_cast<uint16_t>(a << 8 | b); };
    auto set_d = [&](uint16_t v) {
        a = static_cast<uint8_t>(v >> 8);
        b = static_cast<uint8_t>(v);
    };

    long spent = 0;
    while (spent < budget) {
        uint8_t op = mem[pc++];
        switch (op) {
        // clang-format off
        case 0x04: { uint16_t v = d(); set_d(static_cast<uint16_t>(v >> 1));                // LSRD
            // The shift always clears bit 15, so N is 0 and V, being N xor C, equals C.
            cc = static_cast<uint8_t>((cc & ~(n_flag | z_flag | v_flag | c_flag)) |
                 ((v >> 1) ? 0 : z_flag) | (v & 1 ? v_flag | c_flag : 0));
            spent += 3; break; }
        case 0x05: { uint16_t v = d(); uint16_t r = static_cast<uint16_t>(v << 1); set_d(r); // ASLD
            bool n = r & 0x8000, carry = v & 0x8000;
            cc = static_cast<uint8_t>((cc & ~(n_flag | z_flag | v_flag | c_flag)) |
                 (n ? n_flag : 0) | (r ? 0 : z_flag) | (n != carry ? v_flag : 0) |
                 (carry ? c_flag : 0));
            spent += 3; break; }
        case 0x08: ++x;                                                                    // INX
            cc = static_cast<uint8_t>((cc & ~z_flag) | (x ? 0 : z_flag)); spent += 3; break;
        case 0x20: branch(true); spent += 3; break;                                        // BRA
        case 0x23: branch(cc & (c_flag | z_flag)); spent += 3; break;                      // BLS
        case 0x26: branch(!(cc & z_flag)); spent += 3; break;                              // BNE
        case 0x38: x = pull16(); spent += 5; break;                                        // PULX
        case 0x39: pc = pull16(); spent += 5; break;                                       // RTS
        case 0x3C: push16(x); spent += 4; break;                                           // PSHX
        case 0x46: { bool carry = a & 1;                                                   // RORA
            // The old carry enters at bit 7, so cc must be read here before shifted replaces it.
            // 0x02 with C set becomes 0x81 with C clear.
            a = static_cast<uint8_t>(a >> 1 | (cc & c_flag) << 7);
            cc = shifted(cc, a, carry); spent += 2; break; }
        case 0x4F: a = 0; cc = cleared(cc); spent += 2; break;                             // CLRA
        case 0x7C: { uint16_t at = imm16(); uint8_t v = mem[at]; // INC ext
            uint8_t r = static_cast<uint8_t>(v + 1); mem[at] = r;
            // V is set only for 0x7F becoming 0x80, and C keeps its old value.
            cc = nz8(static_cast<uint8_t>((cc & ~v_flag)), r) | (v == 0x7F ? v_flag : 0);
            spent += 6; break; }
        case 0x7F: mem[imm16()] = 0; // CLR ext
            cc = cleared(cc); spent += 6; break;
        case 0x84: a &= imm8(); cc = nz8(cc, a); spent += 2; break;                        // ANDA #
        case 0x88: a ^= imm8(); cc = nz8(cc, a); spent += 2; break;                        // EORA #
        case 0x8B: a = add8(cc, a, imm8()); spent += 2; break;                             // ADDA #
        case 0x8C: sub16(cc, x, imm16()); spent += 4; break;                               // CPX #
        // The offset is fetched before the push, so the saved return address is that of the
        // instruction after BSR.
        case 0x8D: { auto offset = static_cast<int8_t>(imm8()); push16(pc);                // BSR
            pc = static_cast<uint16_t>(pc + offset); spent += 6; break; }
        case 0x8E: s = imm16(); cc = nz16(cc, s); spent += 3; break;                       // LDS #
        case 0x9B: a = add8(cc, a, mem[imm8()]); spent += 3; break; // ADDA dir
        case 0xA1: sub8(cc, a, mem[idx()]); spent += 4; break; // CMPA idx
        case 0xA6: a = mem[idx()]; cc = nz8(cc, a); spent += 4; break; // LDAA idx
        case 0xA7: mem[idx()] = a; cc = nz8(cc, a); spent += 4; break; // STAA idx
        case 0xB6: a = mem[imm16()]; cc = nz8(cc, a); spent += 4; break; // LDAA ext
        case 0xB7: mem[imm16()] = a; cc = nz8(cc, a); spent += 4; break; // STAA ext
        case 0xBD: { uint16_t to = imm16(); push16(pc); pc = to; spent += 6; break; } // JSR ext
        case 0xCC: set_d(imm16()); cc = nz16(cc, d()); spent += 3; break;                  // LDD #
        case 0xCE: x = imm16(); cc = nz16(cc, x); spent += 3; break;                       // LDX #
        // The one-byte operand is an address in 0x00 to 0xFF; at 0xFF the low byte comes from
        // 0x0100.
        case 0xD3: set_d(add16(cc, d(), rd16(imm8()))); spent += 5; break; // ADDD dir
        case 0xDC: set_d(rd16(imm8())); cc = nz16(cc, d()); spent += 4; break; // LDD dir
        case 0xDD: wr16(imm8(), d()); cc = nz16(cc, d()); spent += 4; break; // STD dir
        case 0xE6: b = mem[idx()]; cc = nz8(cc, b); spent += 4; break; // LDAB idx
        case 0xE7: mem[idx()] = b; cc = nz8(cc, b); spent += 4; break; // STAB idx
        case 0xFD: wr16(imm16(), d()); cc = nz16(cc, d()); spent += 5; break; // STD ext
        // clang-format on
        default:
            // An unknown opcode costs no cycles. A zero budget ends the loop, and pc steps back so
            // that it points at the opcode itself.
            c.stopped = true;
            budget = 0;
            --pc;
            break;
        }
    }
    c.a = a;
    c.b = b;
    c.cc = cc;
    c.x = x;
    c.s = s;
    c.pc = pc;
    return spent;
}
