// The BASIC's floating-point package, run on the emulated 6803: arithmetic against host
// doubles on the very same operands, the exact cases BASIC programs rely on, conversions to
// and from text and integers, the functions, error exits, and the package's use of memory.
#include "tests/rom/float/fp_rig.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using fprig::pack;
using fprig::Packed;
using fprig::representable;

// One unit in the last place of a 32-bit mantissa, at the magnitude of v.
double ulp(double v) {
    // frexp splits v into f * 2^e with f from 0.5 up to 1, so the last of 32 mantissa bits weighs
    // 2^(e-32). For v = 1, e is 1 and the unit is 2^-31. A zero gives e = 0, hence 2^-32, so a
    // tolerance built on this stays above zero even there.
    int e = 0;
    std::frexp(v, &e);
    return std::ldexp(1.0, e - 32);
}

// GoogleTest builds a new fixture object for each test, so every TEST_F has its own rig and
// nothing left in FAC, ARG or the random seed passes from one test to the next.
class Fp : public ::testing::Test {
  protected:
    fprig::Rig rig{ROMFLOAT_LISTING};

    // A fatal failure in SetUp keeps the test body from running. Without this check a listing that
    // was not read would show up as a long run of unrelated arithmetic failures.
    void SetUp() override { ASSERT_NE(rig.at("fp_add"), 0) << "symbols not read"; }

    // Checks op(a, b) against the correctly rounded result on the packed operands.
    void expect_close(const char* op, double a, double b, double exact, double ulps = 1.0) {
        // The caller has to compute `exact` from operands that are already representable in the
        // packed format. Otherwise the rounding done while packing a and b would be counted as an
        // error of the routine.
        double got = rig.binary(op, a, b);
        EXPECT_LE(std::fabs(got - exact), ulps * ulp(exact))
            << op << " " << a << ", " << b << ": got " << got << " want " << exact << " "
            << rig.failure;
    }
};

// --- Moving numbers --------------------------------------------------------------------------

TEST_F(Fp, LoadAndStoreKeepEveryBitAndTheSign) {
    // Each value goes in from $0300 and out to $0308, so a store that does nothing cannot pass by
    // finding the source bytes in place.
    const double values[] = {1, -1, 0.5, 3.14159265358979, -123456789, 1e38, -1e-38, 1e-20};
    for (double v : values) {
        Packed p = pack(v);
        for (int i = 0; i < 5; ++i) rig.ram(static_cast<uint16_t>(0x300 + i)) = p.b[i];
        rig.m->regs.x = 0x300;
        ASSERT_TRUE(rig.call("fp_load_fac")) << rig.failure;
        EXPECT_EQ(rig.get_fac(), representable(v)) << v;
        // Unpacked, the sign has a byte of its own, $FF or $00, while the packed form keeps it in
        // the top bit of the first mantissa byte. Comparing values alone would not show a sign
        // byte holding something between the two.
        EXPECT_EQ(rig.ram(fprig::fac_sign), v < 0 ? 0xFF : 0x00) << v;
        rig.m->regs.x = 0x308;
        ASSERT_TRUE(rig.call("fp_store_fac"));
        Packed back;
        for (int i = 0; i < 5; ++i) back.b[i] = rig.ram(static_cast<uint16_t>(0x308 + i));
        EXPECT_EQ(back, p) << v;
        EXPECT_EQ(rig.m->regs.x, 0x308) << "X kept";
    }
}

TEST_F(Fp, ZeroIsStoredAsFiveZeroBytesWhateverItsMantissa) {
    // An exponent byte of zero is all that makes FAC zero; mantissa and sign may hold anything.
    // The test plants $AB and $FF there, and fills the target with $55 so that each of the five
    // zeros must really have been written.
    rig.set_fac(0);
    rig.ram(fprig::fac + 1) = 0xAB;
    rig.ram(fprig::fac_sign) = 0xFF;
    for (int i = 0; i < 5; ++i) rig.ram(static_cast<uint16_t>(0x300 + i)) = 0x55;
    rig.m->regs.x = 0x300;
    ASSERT_TRUE(rig.call("fp_store_fac"));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(rig.ram(static_cast<uint16_t>(0x300 + i)), 0) << i;
}

// --- The four operations ---------------------------------------------------------------------

TEST_F(Fp, ExactResultsStayExact) {
    // `a` is the left operand, as 10 - 3 = 7 shows. The cases have results that fit 32 mantissa
    // bits, so equality is asked for, not closeness: 65535 * 65535 = 4294836225 just fits, and
    // 4294967295 + 1 carries out of a full mantissa into the exponent.
    struct Case {
        const char* op;
        double a, b, want;
    } cases[] = {
        {"fp_add", 2, 2, 4},
        {"fp_add", 0.1 + 0, 0, representable(0.1)},
        {"fp_add", 0, -7, -7},
        {"fp_add", 5, -5, 0},
        {"fp_add", -3, 1, -2},
        {"fp_add", 999999999, 1, 1000000000},
        {"fp_add", 2147483647, 1, 2147483648.0},
        {"fp_add", 4294967295.0, 1, 4294967296.0},
        {"fp_sub", 10, 3, 7},
        {"fp_sub", 3, 10, -7},
        {"fp_sub", -1, -1, 0},
        {"fp_sub", 0, 5, -5},
        {"fp_sub", 1, 0.25, 0.75},
        {"fp_mul", 12345, 6789, 83810205},
        {"fp_mul", -3, 7, -21},
        {"fp_mul", -0.5, -0.5, 0.25},
        {"fp_mul", 65535, 65535, 4294836225.0},
        {"fp_mul", 0, 123, 0},
        {"fp_mul", 123, 0, 0},
        {"fp_div", 1, 4, 0.25},
        {"fp_div", 83810205, 6789, 12345},
        {"fp_div", -21, 7, -3},
        {"fp_div", 0, 3, 0},
        {"fp_div", 1e9, 1e9, 1},
        {"fp_div", 4294836225.0, 65535, 65535},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rig.binary(c.op, c.a, c.b), c.want) << c.op << " " << c.a << ", " << c.b;
        // The extension byte holds the guard bits below the mantissa. It must be zero once the
        // result is rounded, or the next operation on FAC would start from a value slightly
        // different from the one a store would keep.
        EXPECT_EQ(rig.ram(fprig::fac_ext), 0) << c.op << ": extension left set";
    }
}

TEST_F(Fp, RoundedResultsAgainstTheHost) {
    struct Case {
        const char* op;
        double a, b;
    } cases[] = {
        {"fp_add", 1, 1e-9},
        {"fp_add", 1e10, 3.3},
        {"fp_add", 1.5, -1.4999999},
        {"fp_sub", 1, 0.9999999},
        {"fp_sub", 1e-30, 1e-31},
        {"fp_add", 3.3e20, -3.3e20 * 0.999},
        {"fp_mul", 1.1, 1.1},
        {"fp_mul", 3.14159265, 2.71828183},
        {"fp_mul", 1e19, 1e19},
        {"fp_mul", 0.999999999, 0.999999999},
        {"fp_div", 1, 3},
        {"fp_div", 2, 3},
        {"fp_div", 1, 10},
        {"fp_div", 22, 7},
        {"fp_div", 1e-19, 1e19},
        {"fp_div", 0.5, 0.99999999},
        {"fp_div", 0.99999999, 0.5},
    };
    for (const auto& c : cases) {
        // Packing comes first, so the host works on the very operands the routine gets. 1.1, for
        // instance, is not exact in 32 bits, and its packing error would be larger than the
        // tolerance below.
        double a = representable(c.a), b = representable(c.b);
        double exact = 0;
        std::string op = c.op;
        if (op == "fp_add") exact = a + b;
        if (op == "fp_sub") exact = a - b;
        if (op == "fp_mul") exact = a * b;
        if (op == "fp_div") exact = a / b;
        // Half a unit is the most a correct rounding can be off. The extra 1e-6 covers the host: a
        // double has 53 bits, so its own rounding is at most 2^-22, about 2.4e-7, of a 32-bit
        // unit.
        expect_close(c.op, a, b, exact, 0.5 + 1e-6);
    }
}

TEST_F(Fp, RandomOperandsAgainstTheHost) {
    // Each run draws new operands. The seed is printed, and repeated in each failure, so that a
    // failing run can be repeated by putting that number here.
    unsigned seed = std::random_device{}();
    std::printf("romfloat random seed %u\n", seed);
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> mant(0.5, 1.0);
    // Exponents within 40 of zero keep products and quotients between about 2^-82 and 2^81, well
    // inside the format's range, so no overflow or underflow has to be told apart from a wrong
    // result.
    std::uniform_int_distribution<int> expo(-40, 40);
    std::uniform_int_distribution<int> coin(0, 1);
    auto number = [&] {
        double v = std::ldexp(mant(gen), expo(gen));
        return representable(coin(gen) ? -v : v);
    };
    const char* ops[] = {"fp_add", "fp_sub", "fp_mul", "fp_div"};
    int failures = 0;
    for (int i = 0; i < 1500 && failures < 10; ++i) {
        double a = number(), b = number();
        for (int k = 0; k < 4; ++k) {
            // The order of this chain must match `ops`: k picks both the routine and the host's
            // formula.
            double exact = k == 0 ? a + b : k == 1 ? a - b : k == 2 ? a * b : a / b;
            double got = rig.binary(ops[k], a, b);
            // half a unit for the rounding, a little more for bits dropped while aligning
            if (!(std::fabs(got - exact) <= 0.5001 * ulp(exact))) {
                // The condition is a negated <= and not a plain >, so that a NaN, for which every
                // comparison is false, counts as a failure too.
                ++failures;
                ADD_FAILURE() << ops[k] << " " << a << ", " << b << ": got " << got << " want "
                              << exact << " (seed " << seed << ")";
            }
        }
    }
}

// Mantissas that stress the division's quotient-byte estimate (a remainder whose top byte
// equals the divisor's, the largest and smallest divisors) and the multiply's carries.
TEST_F(Fp, EdgeMantissasRoundCorrectly) {
    // Each mantissa has its top bit set and so is already normalised. The scaling below puts a in
    // 0.5 to 1 and b in 4 to 8, which packs without loss and keeps the exponents far from both
    // limits: only the mantissa work is under test.
    const uint32_t mantissas[] = {0x80000000u, 0x80000001u, 0xFFFFFFFFu, 0xFFFFFFFEu, 0x80FFFFFFu,
                                  0xFF000000u, 0xFF00FFFFu, 0x8000FFFFu, 0xC0000000u, 0xAAAAAAAAu,
                                  0xFFFF0000u, 0x81000000u, 0xFEFFFFFFu};
    for (uint32_t x : mantissas) {
        for (uint32_t y : mantissas) {
            double a = std::ldexp(static_cast<double>(x), -32);
            double b = std::ldexp(static_cast<double>(y), -29);
            expect_close("fp_div", a, b, a / b, 0.5 + 1e-6);
            expect_close("fp_mul", a, b, a * b, 0.5 + 1e-6);
        }
    }
}

// --- Bit for bit against the package's own rules ---------------------------------------------
//
// The host does + and * as the package describes them, on 40 bits (the mantissa and the
// extension byte): the product's top 40 bits; the smaller addend shifted right, with the bits
// that leave it marked in the lowest bit; then one normalisation, and rounding on the top bit
// of the extension. Every byte of the result must be the same, whatever way the routine takes.

struct Model {
    int e = 0;      // excess $80; 0 is zero
    uint64_t m = 0; // 40 bits, the top one set unless zero
    bool neg = false;
};

// The mantissa's top bit is a one in every nonzero number, so the packed form stores the sign in
// its place and it is put back here. 1.0 is 81 00 00 00 00 and becomes e = $81, m = $8000000000.
// Because the bit is set unconditionally, callers must deal with a zero exponent byte first.
Model unpacked(const Packed& p) {
    Model x;
    x.e = p.b[0];
    x.neg = (p.b[1] & 0x80) != 0;
    x.m = (uint64_t{p.b[1] | 0x80u} << 32) | (uint64_t{p.b[2]} << 24) | (uint64_t{p.b[3]} << 16) |
          (uint64_t{p.b[4]} << 8);
    return x;
}

// Normalises, rounds and packs; false on overflow.
bool finish(int e, uint64_t m, bool neg, Packed* out) {
    *out = Packed{};
    // A difference that cancels completely comes out as five zero bytes, whatever `e` and `neg`
    // say. The return is also needed by the loop below, which would not end for m = 0.
    if (m == 0) return true;
    while (!(m & (uint64_t{1} << 39))) {
        m <<= 1;
        --e;
    }
    // The range is tested before rounding, so a number just under the smallest one becomes zero
    // even if rounding would have lifted it into range. An underflow is a success with result
    // zero; only an overflow returns false.
    if (e <= 0) return true;
    if (e > 255) return false;
    uint64_t mant = m >> 8;
    // Rounding looks at the top extension bit alone, so an exact half goes up in magnitude. If the
    // mantissa was all ones, $FFFFFFFF + 1 no longer fits 32 bits: it becomes $80000000 with the
    // exponent one higher, and that step can itself overflow.
    if (m & 0x80) {
        if (++mant == (uint64_t{1} << 32)) {
            mant = uint64_t{1} << 31;
            if (++e > 255) return false;
        }
    }
    out->b[0] = static_cast<uint8_t>(e);
    out->b[1] = static_cast<uint8_t>(((mant >> 24) & 0x7F) | (neg ? 0x80 : 0));
    out->b[2] = static_cast<uint8_t>(mant >> 16);
    out->b[3] = static_cast<uint8_t>(mant >> 8);
    out->b[4] = static_cast<uint8_t>(mant);
    return true;
}

bool model_mul(const Packed& a, const Packed& f, Packed* out) {
    *out = Packed{};
    // A zero factor is settled before unpacking, since `unpacked` would give it a leading one.
    if (a.b[0] == 0 || f.b[0] == 0) return true;
    Model x = unpacked(a), y = unpacked(f);
    // The extension bytes of freshly unpacked operands are zero and are shifted away, leaving 32
    // by 32 bits. Of the 64-bit product the low 24 bits are dropped without a mark. 1.5 * 1.5:
    // $C0000000 squared is $9000000000000000, kept as $9000000000 with exponent $81 + $81 - $80 =
    // $82, which is 0.5625 * 4 = 2.25.
    uint64_t product = (x.m >> 8) * (y.m >> 8);
    return finish(x.e + y.e - 0x80, product >> 24, x.neg != y.neg, out);
}

bool model_add(const Packed& a, const Packed& f, Packed* out) {
    // With one operand zero the other is returned byte for byte, with no normalising or rounding
    // on the way.
    if (a.b[0] == 0) return (*out = f, true);
    if (f.b[0] == 0) return (*out = a, true);
    Model big = unpacked(a), small = unpacked(f);
    // Only exponents are compared. With equal exponents `big` may hold the smaller mantissa, which
    // the last branch of the subtraction takes care of.
    if (small.e > big.e) std::swap(big, small);
    int shift = big.e - small.e;
    // Beyond 34 places the smaller addend cannot change the rounded result. Shifted by 35 it is at
    // most $1F in the extension: added, it stays below the half at $80; taken from $8000000000 it
    // leaves $7FFFFFFFE1, which normalises to $FFFFFFFFC2 and rounds up to where it began.
    if (shift > 34) return finish(big.e, big.m, big.neg, out);
    // The mask picks the bits that the shift pushes out. They are kept as a single one in the
    // lowest bit, so that a subtraction still sees that something was taken away. With a shift of
    // zero the mask is empty and nothing is marked.
    uint64_t lost = small.m & ((uint64_t{1} << shift) - 1);
    uint64_t m = (small.m >> shift) | (lost ? 1 : 0);
    int e = big.e;
    bool neg = big.neg;
    if (big.neg == small.neg) {
        m += big.m;
        // The sum of two 40-bit mantissas can need a 41st bit. 1 + 1 gives $10000000000, halved to
        // $8000000000 with the exponent going from $81 to $82. The bit shifted out here is not
        // marked.
        if (m >> 40) {
            m >>= 1;
            ++e;
        }
    } else if (big.m >= m) {
        m = big.m - m;
    } else {
        // Reached only with equal exponents, since any shift makes the smaller addend less than a
        // normalised mantissa. The result then takes the sign of the operand that turned out
        // larger.
        m -= big.m;
        neg = small.neg;
    }
    return finish(e, m, neg, out);
}

// Packed operands that reach the routines' special ways: one, two or three significant bytes,
// all ones, a lowest byte product whose carry matters, exponents at both ends.
class PackedOperands {
  public:
    explicit PackedOperands(unsigned seed) : gen(seed) {}
    Packed next() {
        // Setting the top bit makes every mantissa normalised. The switch then clears low bytes in
        // three cases of eight and picks an extreme value in a fourth, because plain random bits
        // would hardly ever give such operands.
        uint32_t mant = static_cast<uint32_t>(gen()) | 0x80000000u;
        switch (gen() % 8) {
        case 0: mant &= 0xFF000000u; break;
        case 1: mant &= 0xFFFF0000u; break;
        case 2: mant &= 0xFFFFFF00u; break;
        case 3: mant = gen() % 2 ? 0xFFFFFFFFu : 0x80000000u; break;
        default: break;
        }
        // Exponents run from 108 to 147, so two operands differ by up to 39 and additions meet
        // shifts on both sides of the limit of 34. One operand in sixteen moves instead to 1 to 8
        // or 248 to 255, where results underflow or overflow. The exponent is never zero, so no
        // operand is a zero.
        int e = 0x80 + static_cast<int>(gen() % 40) - 20;
        if (gen() % 16 == 0)
            e = gen() % 2 ? 1 + static_cast<int>(gen() % 8) : 255 - static_cast<int>(gen() % 8);
        return with(e, mant, gen() % 2);
    }
    // `mant` must have its top bit set: that bit is replaced by the sign, and a mantissa without
    // it would come back from unpacking as a different number.
    static Packed with(int e, uint32_t mant, bool neg) {
        Packed p;
        p.b[0] = static_cast<uint8_t>(e);
        p.b[1] = static_cast<uint8_t>(((mant >> 24) & 0x7F) | (neg ? 0x80 : 0));
        p.b[2] = static_cast<uint8_t>(mant >> 16);
        p.b[3] = static_cast<uint8_t>(mant >> 8);
        p.b[4] = static_cast<uint8_t>(mant);
        return p;
    }
    std::mt19937 gen;
};

std::string hex(const Packed& p) {
    char t[16];
    std::snprintf(t, sizeof t, "%02X%02X%02X%02X%02X", p.b[0], p.b[1], p.b[2], p.b[3], p.b[4]);
    return t;
}

TEST_F(Fp, AddAndMultiplyBitForBitAsTheirRulesSay) {
    unsigned seed = std::random_device{}();
    std::printf("romfloat model seed %u\n", seed);
    PackedOperands ops(seed);
    std::vector<std::pair<Packed, Packed>> pairs;
    for (int i = 0; i < 3000; ++i) pairs.emplace_back(ops.next(), ops.next());
    // mantissa pairs whose lowest byte product decides a carry into the kept bytes
    std::mt19937 gen(seed);
    while (pairs.size() < 3400) {
        uint32_t f = static_cast<uint32_t>(gen()) | 0x800000FFu,
                 a = static_cast<uint32_t>(gen()) | 0x800000FFu;
        // The product without its lowest byte product. That missing part lies in bits 0 to 15 and
        // can carry into bit 16. If bits 16 to 23 are all ones the carry runs on into bit 24, the
        // lowest of the 40 bits kept, so a routine that skips the lowest byte product gives a
        // different extension byte.
        uint64_t low = uint64_t{f} * a - uint64_t{f & 0xFF} * (a & 0xFF);
        if (((low >> 16) & 0xFF) == 0xFF)
            pairs.emplace_back(PackedOperands::with(0x81, f, false),
                               PackedOperands::with(0x80, a, gen() % 2));
    }
    // squares whose lowest byte product decides a carry
    while (pairs.size() < 3600) {
        // The same search with both factors equal. Here the low byte is only forced to $F0 or
        // more, which leaves sixteen possible low bytes for the squaring routine to meet.
        uint32_t f = static_cast<uint32_t>(gen()) | 0x800000F0u;
        uint64_t low = uint64_t{f} * f - uint64_t{f & 0xFF} * (f & 0xFF);
        if (((low >> 16) & 0xFF) == 0xFF) {
            Packed p = PackedOperands::with(0x80 + static_cast<int>(gen() % 8), f, gen() % 2);
            pairs.emplace_back(p, p);
        }
    }
    int failures = 0;
    for (const auto& [a, f] : pairs) {
        // the square of FAC (by way of the polynomials) as the product of FAC and ARG
        Packed square;
        bool square_ok = model_mul(f, f, &square);
        // FAC is loaded again before each call, here and for the two operations below, because
        // every routine leaves its result in it.
        rig.set(fprig::fac, f);
        ASSERT_TRUE(rig.call("fpi_square")) << rig.failure;
        if (!(square_ok ? rig.error == fprig::none && rig.get_packed(fprig::fac) == square &&
                              rig.ram(fprig::fac_ext) == 0
                        : rig.error == fprig::overflow) &&
            ++failures <= 10)
            ADD_FAILURE() << "square of " << hex(f) << ": got " << hex(rig.get_packed(fprig::fac))
                          << " (seed " << seed << ")";
        // Where the model reports an overflow only the error exit is compared, not what is left in
        // FAC. Otherwise the five bytes, the cleared extension and the absence of an error must
        // all agree. Messages stop after ten failures, but the remaining pairs still run.
        for (const char* op : {"fp_add", "fp_mul"}) {
            Packed want;
            bool ok = std::string(op) == "fp_add" ? model_add(a, f, &want) : model_mul(a, f, &want);
            rig.set(fprig::arg, a);
            rig.set(fprig::fac, f);
            ASSERT_TRUE(rig.call(op)) << rig.failure;
            bool same = ok ? rig.error == fprig::none && rig.get_packed(fprig::fac) == want &&
                                 rig.ram(fprig::fac_ext) == 0
                           : rig.error == fprig::overflow;
            if (!same && ++failures <= 10)
                ADD_FAILURE() << op << " " << hex(a) << ", " << hex(f) << ": got "
                              << hex(rig.get_packed(fprig::fac)) << " error " << rig.error
                              << ", want " << (ok ? hex(want) : "overflow") << " (seed " << seed
                              << ")";
        }
    }
}

// The functions and powers on a fixed list of arguments, every result byte (and every error
// exit) folded into one checksum. The expected value is the one the package gave before its
// multiply, add, polynomials and the reduction of SIN and COS were made faster, on this very
// list: a faster way must give every bit as before.
TEST_F(Fp, FunctionsGiveTheSameBitsAsBefore) {
    // The list has 900 values from the loop over k and 1500 generated ones. Its contents and order
    // are part of the expected checksum, so adding, removing or moving an argument changes the
    // constant at the end.
    std::vector<Packed> args;
    for (int k = 1; k <= 300; ++k)
        for (double v : {double(k), -double(k), k / 16.0}) args.push_back(pack(v));
    uint32_t x = 12345;
    for (int i = 0; i < 1500; ++i) {
        // Unsigned 32-bit arithmetic wraps the same way on every host, so these arguments are
        // fixed, unlike those of the tests that draw a seed.
        x = x * 1664525u + 1013904223u;
        // x >> 25 is 0 to 127, and the remainder by $48 brings it to 0 to 71, so exponent bytes
        // run from $60 to $A7: magnitudes from 2^-33 to just under 2^39. Many of these are out of
        // range for the exponential and the powers, which brings error exits into the sum.
        args.push_back(PackedOperands::with(0x60 + static_cast<int>(x >> 25) % 0x48,
                                            x | 0x80000000u, (x >> 3) & 1));
    }
    uint64_t sum = 14695981039346656037ull; // FNV-1a
    auto fold = [&](uint8_t byte) { sum = (sum ^ byte) * 1099511628211ull; };
    auto result = [&] {
        // The error code goes in first, and on its own if there is an error: what a routine leaves
        // in FAC when it takes an error exit is not held to stay the same.
        fold(static_cast<uint8_t>(rig.error));
        if (rig.error != fprig::none) return;
        for (uint8_t byte : rig.get_packed(fprig::fac).b) fold(byte);
        fold(rig.ram(fprig::fac_ext));
    };
    const char* functions[] = {"fp_sin", "fp_cos", "fp_tan", "fp_atn",
                               "fp_log", "fp_exp", "fp_sqr", "fp_int"};
    const double powers[] = {2, 3, 5, 10, 255, 256, -2, 0.5, 2.5};
    for (const Packed& a : args) {
        for (const char* f : functions) {
            rig.set(fprig::fac, a);
            ASSERT_TRUE(rig.call(f)) << rig.failure;
            result();
        }
        for (double y : powers) {
            // The base goes into ARG and the exponent into FAC. Both are set for every power,
            // since the call before has used them. With the eight functions this makes 17 calls
            // for each of the 2400 arguments.
            rig.set(fprig::arg, a);
            rig.set_fac(y);
            ASSERT_TRUE(rig.call("fp_pow")) << rig.failure;
            result();
        }
    }
    // A mismatch says that some bit changed, not in which call. The message prints the new sum,
    // which is what belongs here when results are changed on purpose.
    EXPECT_EQ(sum, 0x95ae2fb5407e99ecull) << std::hex << "checksum 0x" << sum;
}

TEST_F(Fp, OverflowUnderflowAndDivisionByZero) {
    rig.binary("fp_mul", 1e30, 1e30);
    EXPECT_EQ(rig.error, fprig::overflow);
    // The format ends just below 2^127, about 1.7014E38. Both operands fit, but their sum of
    // 3.4E38 does not, so this overflow comes from the carry of an addition and not from adding
    // exponents.
    rig.binary("fp_add", 1.7e38, 1.7e38);
    EXPECT_EQ(rig.error, fprig::overflow);
    rig.binary("fp_div", 1e30, 1e-30);
    EXPECT_EQ(rig.error, fprig::overflow);
    rig.binary("fp_div", 5, 0);
    EXPECT_EQ(rig.error, fprig::div_zero);
    rig.binary("fp_div", 0, 0);
    // With both operands zero the divisor decides: the answer is a division by zero and not the
    // zero that 0 / 3 gives.
    EXPECT_EQ(rig.error, fprig::div_zero);
    // underflow gives zero, silently
    EXPECT_EQ(rig.binary("fp_mul", 1e-30, 1e-30), 0);
    EXPECT_EQ(rig.ram(fprig::fac_sign), 0);
    EXPECT_EQ(rig.binary("fp_div", -1e-30, 1e30), 0);
    // The difference is about 1E-40, while the smallest number is 2^-128, about 2.9E-39. Two
    // operands in range can thus underflow by subtraction alone.
    EXPECT_EQ(rig.binary("fp_sub", 1e-38, 0.99e-38), 0) << "below the smallest number";
}

// --- Comparison and sign ---------------------------------------------------------------------

TEST_F(Fp, CompareArgWithFac) {
    // `want` is the sign of a - f, with a in ARG and f in FAC, returned in A as a signed byte. For
    // two negative numbers the order of the magnitudes is reversed: -2 against -1 gives -1. 0.5
    // and 0.50000001 share an exponent and differ by only about 43 units of the last place.
    struct Case {
        double a, f;
        int want;
    } cases[] = {
        {1, 2, -1},        {2, 1, 1},   {2, 2, 0},     {0, 0, 0},         {0, 1, -1},
        {0, -1, 1},        {-1, 0, -1}, {1, 0, 1},     {-2, -1, -1},      {-1, -2, 1},
        {-1, 1, -1},       {1, -1, 1},  {1e-30, 0, 1}, {1.0000001, 1, 1}, {0.5, 0.50000001, -1},
        {-3e20, -3e20, 0},
    };
    for (const auto& c : cases) {
        rig.set_arg(c.a);
        rig.set_fac(c.f);
        ASSERT_TRUE(rig.call("fp_cmp"));
        int got = static_cast<int8_t>(rig.m->regs.a);
        EXPECT_EQ(got, c.want) << c.a << " vs " << c.f;
        EXPECT_EQ((rig.m->regs.cc & cc_z) != 0, c.want == 0) << c.a << " vs " << c.f;
        EXPECT_EQ((rig.m->regs.cc & cc_n) != 0, c.want < 0) << c.a << " vs " << c.f;
        // TSTA clears carry and overflow. The 6803's signed branches test N together with V, so a
        // caller can branch straight after the call only if V is clear as well.
        EXPECT_EQ(rig.m->regs.cc & (cc_c | cc_v), 0) << c.a << " vs " << c.f << ": not as TSTA";
        EXPECT_EQ(rig.get_fac(), representable(c.f)) << "FAC kept";
    }
}

TEST_F(Fp, SignTestNegateAbsAndSgn) {
    // 1e-30 is there because a number that small must still count as positive and not as zero.
    for (double v : {-2.5, 0.0, 1e-30}) {
        rig.set_fac(v);
        ASSERT_TRUE(rig.call("fp_test"));
        EXPECT_EQ(static_cast<int8_t>(rig.m->regs.a), v < 0 ? -1 : v > 0 ? 1 : 0) << v;
        EXPECT_EQ(rig.unary("fp_neg", v), -representable(v));
        EXPECT_EQ(rig.unary("fp_abs", v), std::fabs(representable(v)));
        EXPECT_EQ(rig.unary("fp_sgn", v), v < 0 ? -1 : v > 0 ? 1 : 0);
    }
    rig.unary("fp_neg", 0);
    // On the host -0.0 equals 0.0, so the comparisons above cannot see a negative zero. The sign
    // byte has to be read directly.
    EXPECT_EQ(rig.ram(fprig::fac_sign), 0) << "no negative zero";
}

// --- Integers --------------------------------------------------------------------------------

TEST_F(Fp, IntRoundsDown) {
    // Rounding goes towards minus infinity and not towards zero: -2.5 gives -3, and even -1e-30
    // gives -1. From 2^32 up the mantissa has no room for a fraction, so 1e10 comes back
    // unchanged.
    struct Case {
        double v, want;
    } cases[] = {
        {2.5, 2},
        {-2.5, -3},
        {-0.5, -1},
        {0.3, 0},
        {-3, -3},
        {7, 7},
        {0, 0},
        {1e10, 1e10},
        {123456789.75, 123456789},
        {-1e-30, -1},
        {-255.5, -256},
        {-1.5, -2},
        {-1, -1},
        {0.999, 0},
        {-12345.0625, -12346},
        {-65535.5, -65536},
        {2147483647.5, 2147483647},
        {-2147483647.5, -2147483648.0},
        {4294967295.0, 4294967295.0},
    };
    for (const auto& c : cases) EXPECT_EQ(rig.unary("fp_int", c.v), c.want) << c.v;
}

TEST_F(Fp, ToInt16TakesTheFloorAndTheUnsignedUpperHalf) {
    // The floor is taken before the range is judged: -32767.5 becomes -32768 and is accepted,
    // -32768.5 becomes -32769 and is refused. Accepted values run from -32768 to 65535, so two
    // numbers can share one result: both -1 and 65535 give $FFFF.
    struct Case {
        double v;
        int want; // -1: illegal quantity
    } cases[] = {
        {0, 0},
        {1, 1},
        {1.9, 1},
        {-1, 0xFFFF},
        {-0.5, 0xFFFF},
        {32767, 0x7FFF},
        {32768, 0x8000},
        {65535, 0xFFFF},
        {65535.9, 0xFFFF},
        {-32768, 0x8000},
        {-32767.5, 0x8000},
        {-32768.5, -1},
        {-32769, -1},
        {65536, -1},
        {1e10, -1},
        {-1e10, -1},
        {1234.5, 1234},
        {1e-30, 0},
        {-1e-30, 0xFFFF},
        {0.999, 0},
    };
    for (const auto& c : cases) {
        rig.set_fac(c.v);
        ASSERT_TRUE(rig.call("fp_to_int16")) << rig.failure;
        // After an illegal quantity D holds no result, so the remaining checks are skipped.
        if (c.want < 0) {
            EXPECT_EQ(rig.error, fprig::illegal) << c.v;
            continue;
        }
        EXPECT_EQ(rig.error, fprig::none) << c.v;
        EXPECT_EQ(reg_d(rig.m->regs), c.want) << c.v;
        EXPECT_EQ(rig.get_fac(), representable(c.v)) << "FAC kept";
    }
}

TEST_F(Fp, ToUint8) {
    // Here too the floor comes first: 255.99 is accepted as 255, while -0.1 becomes -1 and is
    // refused. There is no wrapping of negatives as in the 16-bit conversion. The result is in B.
    struct Case {
        double v;
        int want;
    } cases[] = {{0, 0}, {255, 255}, {255.99, 255}, {0.5, 0}, {256, -1}, {-1, -1}, {-0.1, -1}};
    for (const auto& c : cases) {
        rig.set_fac(c.v);
        ASSERT_TRUE(rig.call("fp_to_uint8"));
        if (c.want < 0) {
            EXPECT_EQ(rig.error, fprig::illegal) << c.v;
        } else {
            EXPECT_EQ(rig.error, fprig::none) << c.v;
            EXPECT_EQ(rig.m->regs.b, c.want) << c.v;
        }
    }
}

TEST_F(Fp, FromIntegers) {
    // `d` is loaded into A and B together, A being the high byte. fp_from_a must look at A alone:
    // $C800 gives 200, and $00FF gives 0 although B is $FF.
    struct Case {
        const char* routine;
        uint16_t d;
        double want;
    } cases[] = {
        {"fp_from_int16", 0, 0},           {"fp_from_int16", 1, 1},
        {"fp_from_int16", 0xFFFF, -1},     {"fp_from_int16", 0x8000, -32768},
        {"fp_from_int16", 0x7FFF, 32767},  {"fp_from_uint16", 0xFFFF, 65535},
        {"fp_from_uint16", 0x8000, 32768}, {"fp_from_uint16", 0, 0},
        {"fp_from_a", 0xC800, 200},        {"fp_from_a", 0x00FF, 0},
    };
    for (const auto& c : cases) {
        // A nonzero number left in FAC makes sure that the cases expecting 0 are really converted
        // and do not pass on an untouched accumulator.
        rig.set_fac(99);
        set_reg_d(rig.m->regs, c.d);
        ASSERT_TRUE(rig.call(c.routine));
        EXPECT_EQ(rig.get_fac(), c.want) << c.routine << " " << c.d;
    }
}

// --- Text ------------------------------------------------------------------------------------

TEST_F(Fp, PrintsTheClassicWay) {
    // The first character is a blank or a minus sign. At most nine digits follow, without trailing
    // zeros or a zero before the point. Values from .01 up to 999999999 are written plainly,
    // others with an exponent of two digits: .01 stays, .001 becomes 1E-03. Rounding comes before
    // that choice of digits, so 9999999999 prints as 1E+10.
    struct Case {
        double v;
        const char* text;
    } cases[] = {
        {0, " 0"},
        {1, " 1"},
        {-1, "-1"},
        {123456789, " 123456789"},
        {999999999, " 999999999"},
        {1e9, " 1E+09"},
        {-2.5e12, "-2.5E+12"},
        {0.01, " .01"},
        {0.5, " .5"},
        {-0.5, "-.5"},
        {1.0 / 3, " .333333333"},
        {2.0 / 3, " .666666667"},
        {1.5e-10, " 1.5E-10"},
        {0.001, " 1E-03"},
        {0.0123456789, " .0123456789"},
        {3.14159265358979, " 3.14159265"},
        {100, " 100"},
        {1234.5, " 1234.5"},
        {-32768, "-32768"},
        {65535, " 65535"},
        {1e38, " 1E+38"},
        {1.70141183e38, " 1.70141183E+38"},
        {3e-39, " 3E-39"},
        {9999999999.0, " 1E+10"},
        {0.1, " .1"},
        {1e-5, " 1E-05"},
        {12345678.9, " 12345678.9"},
        {4294967295.0, " 4.2949673E+09"},
        // close to a rounding boundary of the ninth digit: the scaled value keeps its guard
        // bits until the digits are taken
        {72.30903553963, " 72.3090355"},
        {9.974663273985e16, " 9.97466327E+16"},
        {724960142.5, " 724960143"},
    };
    for (const auto& c : cases) EXPECT_EQ(rig.print(c.v), c.text) << c.v;
}

TEST_F(Fp, ParsesNumbers) {
    struct Case {
        // Blanks are skipped even between digits, and a second point ends the number. An E is
        // consumed with its sign even when no digits follow, so "12E-" is 12 with four characters
        // used. Too small a number is zero without an error, as "1E-50" shows.
        const char* text;
        double want;
        int used;          // characters consumed
        double ulps = 0.5; // more than ten digits, or powers beyond 10^13: a second rounding
    } cases[] = {
        {"123456789", 123456789, 9},
        {"0", 0, 1},
        {".5", 0.5, 2},
        {"-.5", -0.5, 3},
        {"+7", 7, 2},
        {"1E+09", 1e9, 5},
        {"1e9", 1, 1}, // only upper case E is an exponent
        {"-2.5E+12", -2.5e12, 8},
        {"2.5E12", 2.5e12, 6},
        {"1 2 3 . 5", 123.5, 9},
        {"  42:", 42, 4},
        {"12E", 12, 3},
        {"12E-", 12, 4},
        {"3.14.15", 3.14, 4},
        {"65535)", 65535, 5},
        {"1E-50", 0, 5},
        {"0000000000000000000000000000000000000000001", 1, 43},
        {"100000000000000000000000000000000000000", 1e38, 39, 2},
        {".0000000000000000000000000000000000000000000000000012E50", 0.12, 56},
        {"4294967295", 4294967295.0, 10},
        {"123456789012345678", 123456789012345678.0, 18, 1},
        {"3.14159265358979323846", 3.14159265358979323846, 22, 1},
        {"-0.000012345678901234", -0.000012345678901234, 21, 1},
        {"1.70141183E38", 1.70141183e38, 13, 2},
    };
    for (const auto& c : cases) {
        rig.poke_text(0x300, c.text);
        rig.m->regs.x = 0x300;
        ASSERT_TRUE(rig.call("fp_from_string")) << c.text << " " << rig.failure;
        EXPECT_EQ(rig.error, fprig::none) << c.text;
        // The expected value is rounded to the packed format first, so the tolerance covers only
        // what the conversion itself loses.
        double want = representable(c.want);
        EXPECT_LE(std::fabs(rig.get_fac() - want), c.ulps * ulp(want)) << c.text;
        // X is left on the first character that is not part of the number, which is where the
        // caller goes on reading: for "65535)" on the bracket.
        EXPECT_EQ(rig.m->regs.x, 0x300 + c.used) << c.text;
        EXPECT_EQ(rig.m->regs.cc & cc_c, 0) << c.text;
    }
}

TEST_F(Fp, ParsingNoDigitSetsCarryAndKeepsX) {
    // A sign, a point or an E alone is not a number. X must come back to the start even though
    // some of these characters were already looked at, so that the caller can read the text as
    // something else. FAC starts as 5 to show that it is cleared.
    for (const char* text : {"", ".", "-", "+.", "E5", "-E", "A1"}) {
        rig.set_fac(5);
        rig.poke_text(0x300, text);
        rig.m->regs.x = 0x300;
        ASSERT_TRUE(rig.call("fp_from_string"));
        EXPECT_NE(rig.m->regs.cc & cc_c, 0) << text;
        EXPECT_EQ(rig.m->regs.x, 0x300) << text;
        EXPECT_EQ(rig.get_fac(), 0) << text;
    }
}

TEST_F(Fp, ParsingTooLargeIsAnOverflow) {
    // The limit is about 1.70141183E38, so 2E38 is too large although 1E38 is not. The row of
    // nines has no exponent: it overflows through its digits alone.
    for (const char* text : {"1E39", "2E38", "99999999999999999999999999999999999999999"}) {
        rig.poke_text(0x300, text);
        rig.m->regs.x = 0x300;
        ASSERT_TRUE(rig.call("fp_from_string"));
        EXPECT_EQ(rig.error, fprig::overflow) << text;
    }
}

TEST_F(Fp, PrintedNumbersReadBackToThemselves) {
    // The fixed seed gives the same sequence on each run. Mantissas of 1 to 10 with exponents of
    // -37 to 37 stay between 1E-37 and 1E38, inside the range of the format.
    std::mt19937 gen(12345);
    std::uniform_real_distribution<double> mant(1.0, 10.0);
    std::uniform_int_distribution<int> expo(-37, 37);
    for (int i = 0; i < 150; ++i) {
        double v = representable(mant(gen) * std::pow(10.0, expo(gen)));
        std::string text = rig.print(v);
        // nine digits: off by at most half a unit of the ninth digit (and the roundings)
        rig.poke_text(0x300, text);
        rig.m->regs.x = 0x300;
        ASSERT_TRUE(rig.call("fp_from_string")) << text;
        double back = rig.get_fac();
        // The weight of the ninth significant digit. For 1234.5 the logarithm's floor is 3, so the
        // digit is worth 10^-5: four digits before the point and five after it.
        double digit9 = std::pow(10.0, std::floor(std::log10(std::fabs(v))) - 8);
        EXPECT_LE(std::fabs(back - v), 0.5 * digit9 + 3 * ulp(v)) << v << " printed " << text;
        // and the text read back prints as the same text
        EXPECT_EQ(rig.print(back), text) << v;
    }
}
// --- Functions -------------------------------------------------------------------------------

// Each function against the host on the packed argument: within `rel` of the result, or of
// `scale` where the result is near zero (SIN(PI) is as good as PI's own rounding).
struct FnCase {
    const char* routine;
    double x;
    // One unit in the last place is between 2.3e-10 and 4.7e-10 of the value, so the default
    // allows an error of about four to nine units.
    double rel = 2e-9;
};

double host(const std::string& routine, double x) {
    if (routine == "fp_sqr") return std::sqrt(x);
    if (routine == "fp_sin") return std::sin(x);
    if (routine == "fp_cos") return std::cos(x);
    if (routine == "fp_tan") return std::tan(x);
    if (routine == "fp_atn") return std::atan(x);
    if (routine == "fp_log") return std::log(x);
    if (routine == "fp_exp") return std::exp(x);
    // A routine name that is not in the list gives NaN. The comparison with it fails, so a
    // misspelt case is reported and not passed over.
    return std::nan("");
}

TEST_F(Fp, FunctionsAgainstTheHost) {
    const FnCase cases[] = {
        {"fp_sqr", 2},
        {"fp_sqr", 0.5},
        {"fp_sqr", 1e-30},
        {"fp_sqr", 1.7e38},
        {"fp_sqr", 123456789},
        {"fp_sqr", 3},
        {"fp_sin", 0.5},
        {"fp_sin", 1},
        {"fp_sin", -2},
        {"fp_sin", 3},
        {"fp_sin", 1e-5},
        {"fp_sin", -0.002},
        {"fp_tan", -0.0020931439},
        {"fp_sin", 100},
        {"fp_sin", 1.5707963},
        {"fp_sin", 4.5},
        {"fp_sin", -6},
        {"fp_cos", 0},
        {"fp_cos", 1},
        {"fp_cos", -2.5},
        {"fp_cos", 3.14159265},
        {"fp_cos", 10},
        {"fp_tan", 0.5},
        {"fp_tan", -1},
        {"fp_tan", 1.5, 1e-8},
        {"fp_tan", 0.001},
        {"fp_atn", 0.1},
        {"fp_atn", 0.25},
        {"fp_atn", 0.3},
        {"fp_atn", 0.9},
        {"fp_atn", 1},
        {"fp_atn", 1.1},
        {"fp_atn", -3},
        {"fp_atn", 1e10},
        {"fp_atn", -1e-12},
        {"fp_log", 2},
        {"fp_log", 0.5},
        {"fp_log", 10},
        {"fp_log", 0.70710678},
        {"fp_log", 1.4142135},
        {"fp_log", 1e-38},
        {"fp_log", 1.7e38},
        {"fp_log", 1.0001},
        {"fp_log", 0.9999},
        {"fp_exp", 1},
        {"fp_exp", -1},
        {"fp_exp", 0.5},
        {"fp_exp", 10},
        {"fp_exp", -10},
        {"fp_exp", 88},
        {"fp_exp", -88},
        {"fp_exp", 1e-6},
        {"fp_exp", 0.3465},
        {"fp_exp", 20.5},
    };
    for (const auto& c : cases) {
        double x = representable(c.x);
        double want = host(c.routine, x);
        double got = rig.unary(c.routine, x);
        // Reducing a large angle by multiples of PI leaves an error that grows with x, so for sine
        // and cosine the scale is at least |x| / 10. For SIN(100), about -0.506, the scale is 10
        // and the tolerance 2e-8. The tangent has no such allowance; 1.5, close to its pole, has a
        // wider `rel` of its own.
        double scale = std::max(std::fabs(want), std::string(c.routine) == "fp_sin" ||
                                                         std::string(c.routine) == "fp_cos"
                                                     ? std::fabs(x) * 1e-1
                                                     : 0.0);
        EXPECT_LE(std::fabs(got - want), c.rel * scale + 1e-300)
            << c.routine << "(" << x << "): got " << got << " want " << want << " " << rig.failure
            << " error " << rig.error;
    }
}

TEST_F(Fp, ExactFunctionValues) {
    // These must come out without any error, although the functions are approximations elsewhere:
    // a program may well test SQR(81)=9.
    struct Case {
        const char* routine;
        double x, want;
    } cases[] = {
        {"fp_sqr", 16, 4},     {"fp_sqr", 0, 0},  {"fp_sqr", 1, 1},      {"fp_sqr", 0.25, 0.5},
        {"fp_sqr", 1e6, 1000}, {"fp_sqr", 81, 9}, {"fp_sqr", 2.25, 1.5}, {"fp_log", 1, 0},
        {"fp_exp", 0, 1},      {"fp_sin", 0, 0},  {"fp_atn", 0, 0},      {"fp_tan", 0, 0},
        {"fp_cos", 0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rig.unary(c.routine, c.x), c.want) << c.routine << " " << c.x;
}

TEST_F(Fp, Powers) {
    // A negative base is accepted with a whole exponent, and an odd one keeps the sign: (-2)^3 is
    // -8. 2^-140 lies below the smallest number, 2^-128, and gives zero without an error.
    struct Case {
        double x, y, want;
        bool exact;
    } cases[] = {
        {2, 10, 1024, true},
        {-2, 3, -8, true},
        {2, -2, 0.25, true},
        {10, 9, 1e9, true},
        {3, 0, 1, true},
        {0, 5, 0, true},
        {-3, 2, 9, true},
        {-2, 31, -2147483648.0, true},
        {-1, 1001, -1, false},
        {-1.5, 201, -std::pow(1.5, 201), false},
        {3, 20, 3486784401.0, true},
        {1.5, 2, 2.25, true},
        {7, 1, 7, true},
        {2, 0.5, std::sqrt(2.0), false},
        {10, -0.5, 1 / std::sqrt(10.0), false},
        {8, 1.0 / 3, 2, false},
        {1.0001, 10000, std::pow(1.0001, 10000), false},
        {2, -126, std::pow(2.0, -126), false},
        {2, -40, std::pow(2.0, -40), true},
        {2, -140, 0, true},
        {0.5, -126, std::pow(2.0, 126), true},
        {2, 100, std::pow(2.0, 100), true},
        {0.5, 126, std::pow(0.5, 126), true},
        {2.5, 3.5, std::pow(2.5, 3.5), false},
    };
    for (const auto& c : cases) {
        // The inexact cases are measured against the power of the packed operands, and `want` only
        // scales the tolerance. Packing 1.0001 may shift it by 2e-10 of its value, which the
        // exponent 10000 magnifies to about 2e-6, far more than the 1e-8 allowed.
        double x = representable(c.x), y = representable(c.y);
        double got = rig.binary("fp_pow", x, y);
        if (c.exact)
            EXPECT_EQ(got, c.want) << x << " ^ " << y << " " << rig.failure;
        else
            EXPECT_LE(std::fabs(got - std::pow(x, y)), 1e-8 * std::fabs(c.want))
                << x << " ^ " << y << ": got " << got;
    }
}

TEST_F(Fp, FunctionErrors) {
    struct Case {
        const char* routine;
        double x;
        int error;
    } cases[] = {
        {"fp_log", 0, fprig::illegal},     {"fp_log", -1, fprig::illegal},
        {"fp_sqr", -1, fprig::illegal},    {"fp_exp", 89, fprig::overflow},
        {"fp_exp", 1000, fprig::overflow},
    };
    for (const auto& c : cases) {
        rig.set_fac(c.x);
        ASSERT_TRUE(rig.call(c.routine)) << rig.failure;
        EXPECT_EQ(rig.error, c.error) << c.routine << " " << c.x;
    }
    // e^-89 is about 2.2E-39, just below the smallest number of 2.9E-39. Too small a result is
    // zero and not an error, while too large a one, from 89 on, is an overflow.
    EXPECT_EQ(rig.unary("fp_exp", -89), 0) << "underflow";
    EXPECT_EQ(rig.unary("fp_exp", -1000), 0);
    // One third is not a whole number, so a negative base has no real power here and the quantity
    // is illegal. Zero to a negative power is reported as the division by zero that it amounts to.
    rig.binary("fp_pow", -8, 1.0 / 3);
    EXPECT_EQ(rig.error, fprig::illegal);
    rig.binary("fp_pow", 0, -1);
    EXPECT_EQ(rig.error, fprig::div_zero);
    rig.binary("fp_pow", 10, 39);
    EXPECT_EQ(rig.error, fprig::overflow);
    EXPECT_EQ(rig.binary("fp_pow", 10, -39), 0);
}

TEST_F(Fp, RandomNumbers) {
    // FAC > 0: the next number, always in 0 <= r < 1
    std::vector<double> first;
    double sum = 0;
    for (int i = 0; i < 400; ++i) {
        double r = rig.unary("fp_rnd", 1);
        // One itself must be excluded: INT(N*RND(1)) is expected to stay below N.
        ASSERT_TRUE(r >= 0 && r < 1) << r;
        if (i < 5) first.push_back(r);
        sum += r;
    }
    // The mean of 400 evenly spread numbers has a standard deviation of about 0.289 / 20 = 0.0144,
    // so 0.05 allows some three and a half of them.
    EXPECT_NEAR(sum / 400, 0.5, 0.05);
    EXPECT_NE(first[0], first[1]);
    // FAC = 0: the last number again
    double last = rig.unary("fp_rnd", 0.5);
    // Asked twice, because reading the last number again must not move the sequence on.
    EXPECT_EQ(rig.unary("fp_rnd", 0), last);
    EXPECT_EQ(rig.unary("fp_rnd", 0), last);
    // FAC < 0: the same seed gives the same sequence; another seed another one
    auto sequence = [&](double seed) {
        // The call with the negative number returns the first value itself; three further calls
        // with a positive argument then follow the sequence from there.
        std::vector<double> s{rig.unary("fp_rnd", seed)};
        for (int i = 0; i < 3; ++i) s.push_back(rig.unary("fp_rnd", 1));
        return s;
    };
    auto a = sequence(-3);
    EXPECT_EQ(sequence(-3), a);
    EXPECT_NE(sequence(-4), a);
    // the interpreter's tick counter moves the seed
    rig.unary("fp_rnd", -3);
    // The generator has just been set back to the seed -3, so without this call the next number
    // would be a[1]. Getting another one shows that D was mixed into the seed.
    set_reg_d(rig.m->regs, 0x1234);
    ASSERT_TRUE(rig.call("fp_rnd_seed_from_d"));
    EXPECT_NE(rig.unary("fp_rnd", 1), a[1]);
}

// --- The package's use of the machine --------------------------------------------------------

// Every routine keeps to its zero page ($40-$8F) and a shallow stack, and returns with the
// stack pointer where it was.
TEST_F(Fp, KeepsToItsMemoryAndStack) {
    const char* routines[] = {"fp_add", "fp_sub", "fp_mul",       "fp_div", "fp_pow", "fp_int",
                              "fp_sqr", "fp_sin", "fp_cos",       "fp_tan", "fp_atn", "fp_log",
                              "fp_exp", "fp_rnd", "fp_to_string", "fp_cmp"};
    for (const char* routine : routines) {
        // All memory below $4000 is filled with one pattern, so any byte that differs after the
        // call was written. This has to come before the operands are set, as it wipes ARG and FAC
        // too.
        for (int a = 0; a < 0x4000; ++a) rig.ram(static_cast<uint16_t>(a)) = 0xA5;
        rig.set_arg(2.75);
        rig.set_fac(-1.25);
        // Square root and logarithm refuse a negative FAC, and an error exit would end the call
        // before the usual work on memory was done. fp_pow gets the positive value as well, here
        // as its exponent.
        if (std::string(routine) == "fp_pow" || std::string(routine) == "fp_sqr" ||
            std::string(routine) == "fp_log")
            rig.set_fac(1.25);
        ASSERT_TRUE(rig.call(routine)) << rig.failure;
        EXPECT_EQ(rig.error, fprig::none) << routine;
        EXPECT_EQ(rig.m->regs.s, fprig::stack_top) << routine;
        // Starts one above the top of the stack, which stands for an untouched stack and a depth
        // of zero. Addresses are scanned upwards, so the first changed byte found in the stack
        // area is the deepest one.
        int deepest = fprig::stack_top + 1;
        for (int a = 0; a < 0x4000; ++a) {
            // Besides $40-$8F, the four bytes at $0210-$0213 may be written. A change anywhere
            // else outside the stack area counts as damage to the caller's memory.
            bool own = (a >= 0x40 && a < 0x90) || (a >= 0x0210 && a < 0x0214);
            // A 6803 push stores at the address in S and then lowers S, so the byte at stack_top
            // itself belongs to the stack. The area is measured for depth and so is left out of
            // the check below.
            if (a > 0x0100 && a <= fprig::stack_top) {
                if (rig.ram(static_cast<uint16_t>(a)) != 0xA5 && a < deepest) deepest = a;
                continue;
            }
            if (!own) {
                EXPECT_EQ(rig.ram(static_cast<uint16_t>(a)), 0xA5)
                    << routine << " wrote $" << std::hex << a;
            }
        }
        // the harness's own return address takes two bytes of the stack
        EXPECT_LE(fprig::stack_top - deepest + 1, 34) << routine;
    }
}

} // namespace
