// A 6803 program (program.asm) sorting, multiplying, dividing, adding in BCD and computing a
// CRC on the core, checked against the same computations done here.
#include "rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

// The explicit bound lets sizeof give the full 4096 bytes to copy.
extern const unsigned char core_program[4096];

namespace {

// Addresses shared with the assembly program, so both sides must change together. Buffers are
// packed: 32 bytes at 0x0300 run up to mul_buf at 0x0320, and 24 words at fib_buf end just before
// swi_out.
constexpr uint16_t sort_buf = 0x0300, mul_buf = 0x0320, div_buf = 0x0340, bcd_buf = 0x0358,
                   bcd_out = 0x0368, crc_buf = 0x0380, crc_out = 0x03C0, fib_buf = 0x03C2,
                   swi_out = 0x03F2, swi_cc = 0x03F3, done = 0x03F4;

// Unsigned wraparound makes the sequence the same on every host. Bits 16 to 23 are returned
// because the low bits of such a generator repeat quickly; seed 1 gives state 0x41C67EA6 and so
// 0xC6.
struct Lcg {
    uint32_t state;
    uint8_t next() {
        state = state * 1103515245u + 12345u;
        return static_cast<uint8_t>(state >> 16);
    }
};

// Reads four packed decimal digits, so 0x12 and 0x34 give 1234. Each nibble must be 0 to 9.
int bcd_value(uint8_t high, uint8_t low) {
    return (high >> 4) * 1000 + (high & 15) * 100 + (low >> 4) * 10 + (low & 15);
}

TEST(Program, ComputesWhatTheHostComputes) {
    for (uint32_t seed : {1u, 2u, 77u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        rig::Rig t;
        // The vector points inside the image copied to 0x1000-0x1FFF, so SWI runs the program's
        // own handler.
        t.set_rom_word(swi_vector, 0x1F00);
        // The reset clears RAM and loads PC from the vector, so code, PC and inputs have to be set
        // after it.
        hard_reset(t.m, 1, 1);
        std::memcpy(t.m.ram + 0x1000, core_program, sizeof core_program);
        t.m.regs.pc = 0x1000;

        Lcg rnd{seed};
        uint8_t* ram = t.m.ram;
        for (int i = 0; i < 32; ++i) ram[sort_buf + i] = rnd.next();
        for (int i = 0; i < 32; ++i) ram[mul_buf + i] = rnd.next();
        for (int i = 0; i < 24; ++i) ram[div_buf + i] = rnd.next();
        for (int i = 0; i < 8; ++i) ram[div_buf + 3 * i + 2] |= 1; // no division by zero
        // The largest product: 0xFFFF * 0xFFFF = 0xFFFE0001.
        ram[mul_buf] = ram[mul_buf + 1] = ram[mul_buf + 2] = ram[mul_buf + 3] = 0xFF;
        ram[div_buf] = ram[div_buf + 1] = 0xFF, ram[div_buf + 2] = 0x01;
        // 0xFFFE / 0xFF gives quotient 256 and remainder 254, the largest remainder an 8-bit
        // divisor allows.
        ram[div_buf + 3] = 0xFF, ram[div_buf + 4] = 0xFE, ram[div_buf + 5] = 0xFF;
        for (int i = 0; i < 16; ++i) {
            uint8_t v = rnd.next() % 100;
            ram[bcd_buf + i] = static_cast<uint8_t>((v / 10) << 4 | v % 10);
        }
        ram[bcd_buf] = 0x99, ram[bcd_buf + 1] = 0x99;
        for (int i = 0; i < 64; ++i) ram[crc_buf + i] = rnd.next();

        // What the program should leave, computed from the same inputs.
        std::vector<uint8_t> sorted(ram + sort_buf, ram + sort_buf + 32);
        std::sort(sorted.begin(), sorted.end());
        // Results replace the operands in the same buffers, so the expected values must be worked
        // out before the run.
        uint32_t products[8];
        for (int i = 0; i < 8; ++i) {
            const uint8_t* p = ram + mul_buf + 4 * i;
            // The casts keep the multiplication unsigned; 0xFFFE0001 would overflow a signed int.
            products[i] = uint32_t(p[0] << 8 | p[1]) * uint32_t(p[2] << 8 | p[3]);
        }
        unsigned quotients[8], remainders[8];
        for (int i = 0; i < 8; ++i) {
            const uint8_t* p = ram + div_buf + 3 * i;
            unsigned dividend = p[0] << 8 | p[1];
            quotients[i] = dividend / p[2];
            remainders[i] = dividend % p[2];
        }
        int bcd_sum = 0;
        for (int i = 0; i < 8; ++i)
            bcd_sum += bcd_value(ram[bcd_buf + 2 * i], ram[bcd_buf + 2 * i + 1]);
        uint16_t crc = 0xFFFF;
        for (int i = 0; i < 64; ++i) {
            crc ^= static_cast<uint16_t>(ram[crc_buf + i] << 8);
            // Bit 15 is tested before the shift, and the cast drops the bit pushed out: 0xFFFF
            // becomes 0x1EFDF, kept as 0xEFDF.
            for (int b = 0; b < 8; ++b)
                crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
        }

        // The limit of 100 slices turns a hung program into a failure at the next check instead of
        // an endless loop.
        for (int slice = 0; slice < 100 && ram[done] != 0xA5; ++slice) run_slice(t.m, 78000, true);
        ASSERT_EQ(ram[done], 0xA5);
        // An undefined opcode ends only its slice and the next one resumes past it, so reaching
        // the done mark does not rule one out.
        EXPECT_FALSE(t.m.last_illegal_opcode.has_value());

        EXPECT_EQ(std::vector<uint8_t>(ram + sort_buf, ram + sort_buf + 32), sorted);
        for (int i = 0; i < 8; ++i) {
            const uint8_t* p = ram + mul_buf + 4 * i;
            EXPECT_EQ(uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3], products[i]) << i;
            const uint8_t* q = ram + div_buf + 3 * i;
            EXPECT_EQ(unsigned(q[0] << 8 | q[1]), quotients[i]) << i;
            EXPECT_EQ(q[2], remainders[i]) << i;
        }
        // Eight addends of at most 9999 can total 79992, hence a three-byte result with six
        // digits.
        int got_bcd = (ram[bcd_out] >> 4) * 100000 + (ram[bcd_out] & 15) * 10000 +
                      bcd_value(ram[bcd_out + 1], ram[bcd_out + 2]);
        EXPECT_EQ(got_bcd, bcd_sum);
        EXPECT_EQ(t.word_at(crc_out), crc);
        uint16_t a = 0, b = 1;
        for (int i = 0; i < 24; ++i) {
            EXPECT_EQ(t.word_at(static_cast<uint16_t>(fib_buf + 2 * i)), a) << i;
            uint16_t c = static_cast<uint16_t>(a + b);
            a = b;
            b = c;
        }
        EXPECT_EQ(ram[swi_out], 0x46);
        EXPECT_EQ(ram[swi_cc] & cc_i, cc_i); // RTI brought back the CC of the reset
    }
}

} // namespace
