// A machine on the bench for the floating-point package: the 14 KB image holds only the
// harness (tests/rom/float/harness.asm) and the package, so each routine can be called by name
// with FAC, ARG and the registers set from the host, and its result, error exit and cycle
// count read back. Names come from the symbol table of the assembler's listing.
//
// Host numbers convert to and from the package's format exactly (32-bit mantissa, excess-$80
// exponent), so expected values are computed on the very operands the routines see.
#pragma once

#include "core/cpu.h"
#include "tests/support/system_rig.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

extern const unsigned char romfloat_harness_image[14336];

namespace fprig {

constexpr uint16_t fac = 0x40, fac_ext = 0x45, fac_sign = 0x46;
constexpr uint16_t arg = 0x47, arg_ext = 0x4C, arg_sign = 0x4D;
constexpr uint16_t buffer = 0x70;
constexpr uint16_t slot = 0x0210;       // jmp routine
constexpr uint16_t error_code = 0x0213; // 1 overflow, 2 division by zero, 3 illegal quantity
constexpr uint16_t stack_top = 0x01FF;

enum Error { none = 0, overflow = 1, div_zero = 2, illegal = 3 };

// A packed number: exponent, then the mantissa with the sign in its top bit.
struct Packed {
    uint8_t b[5] = {};
    bool operator==(const Packed&) const = default;
};

// Rounds v to the package's format (nearest, ties away from zero). ok is false when v is out
// of range; numbers below the smallest one become 0.
inline Packed pack(double v, bool* ok = nullptr) {
    Packed p;
    if (ok) *ok = true;
    if (v == 0) return p;
    int e = 0;
    double f = std::frexp(std::fabs(v), &e); // 0.5 <= f < 1
    uint64_t mant = static_cast<uint64_t>(std::llround(std::ldexp(f, 32)));
    if (mant == (uint64_t{1} << 32)) {
        mant >>= 1;
        ++e;
    }
    if (e + 128 <= 0) return p;
    if (e + 128 > 255) {
        if (ok) *ok = false;
        return p;
    }
    p.b[0] = static_cast<uint8_t>(e + 128);
    p.b[1] = static_cast<uint8_t>(((mant >> 24) & 0x7F) | (v < 0 ? 0x80 : 0));
    p.b[2] = static_cast<uint8_t>(mant >> 16);
    p.b[3] = static_cast<uint8_t>(mant >> 8);
    p.b[4] = static_cast<uint8_t>(mant);
    return p;
}

inline double unpack(const Packed& p) {
    if (p.b[0] == 0) return 0;
    uint32_t mant =
        static_cast<uint32_t>((p.b[1] | 0x80) << 24 | p.b[2] << 16 | p.b[3] << 8 | p.b[4]);
    double v = std::ldexp(static_cast<double>(mant), p.b[0] - 128 - 32);
    return (p.b[1] & 0x80) ? -v : v;
}

// The value nearest to v that the package can hold.
inline double representable(double v) {
    return unpack(pack(v));
}

// The harness as the 14 KB image of a System (tests/support/system_rig.h). A call is timed
// instruction by instruction with cpu_step, outside the run loop, so that no frame interrupt
// falls into it.
struct Rig {
    static SystemRoms images() {
        SystemRoms roms;
        roms.basic14.assign(romfloat_harness_image, romfloat_harness_image + 14336);
        return roms;
    }
    SystemRig bench{BasicVariant::basic14, RamOption::kb32, images()};
    Machine* m = &bench.m;
    std::map<std::string, uint16_t> symbols;
    long cycles = 0; // of the last call, the harness's jsr/jmp/rts included
    int error = none;
    std::string failure; // set when a call did not come back

    explicit Rig(const char* listing) { read_symbols(listing); }

    // crasm's symbol table: lines such as "^D3F3   Abs FPI_POW10" (names in upper case).
    void read_symbols(const char* listing) {
        std::ifstream in(listing);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream s(line.size() > 1 ? line.substr(1) : "");
            std::string address, kind, name;
            if (!(s >> address >> kind >> name) || kind != "Abs" || address.size() != 4) continue;
            symbols[name] = static_cast<uint16_t>(std::stoul(address, nullptr, 16));
        }
    }

    uint16_t at(const std::string& name) const {
        std::string upper;
        for (char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        auto it = symbols.find(upper);
        return it == symbols.end() ? 0 : it->second;
    }

    uint8_t& ram(uint16_t address) { return m->ram[address]; }

    // Runs the routine until it returns (or takes an error exit); false when it runs away.
    bool call(const std::string& name, long budget = 3'000'000) {
        uint16_t target = at(name);
        failure.clear();
        if (target == 0) {
            failure = "no symbol " + name;
            return false;
        }
        ram(slot) = 0x7E;
        ram(slot + 1) = static_cast<uint8_t>(target >> 8);
        ram(slot + 2) = static_cast<uint8_t>(target);
        ram(error_code) = 0;
        m->regs.s = stack_top;
        m->regs.pc = at("start");
        const uint16_t done = at("done");
        cycles = 0;
        while (m->regs.pc != done || cycles == 0) {
            StepResult r = cpu_step(*m);
            if (r.illegal) {
                failure = name + ": illegal opcode";
                return false;
            }
            cycles += r.cycles;
            if (cycles > budget) {
                failure = name + ": no return";
                return false;
            }
        }
        error = ram(error_code);
        return true;
    }

    // Accumulators, written and read directly in the zero page.
    void set(uint16_t base, double v) { set(base, pack(v)); }
    void set(uint16_t base, const Packed& p) {
        ram(base) = p.b[0];
        ram(base + 1) = p.b[1] | 0x80;
        for (int i = 2; i < 5; ++i) ram(static_cast<uint16_t>(base + i)) = p.b[i];
        ram(static_cast<uint16_t>(base + 5)) = 0;                          // extension
        ram(static_cast<uint16_t>(base + 6)) = (p.b[1] & 0x80) ? 0xFF : 0; // sign
        if (p.b[0] == 0) ram(static_cast<uint16_t>(base + 6)) = 0;
    }
    void set_fac(double v) { set(fac, v); }
    void set_arg(double v) { set(arg, v); }

    double get(uint16_t base) { return unpack(get_packed(base)); }
    // FAC or ARG packed as fp_store_fac would store it (a zero as five zero bytes).
    Packed get_packed(uint16_t base) {
        Packed p;
        if (ram(base) == 0) return p;
        p.b[0] = ram(base);
        p.b[1] = static_cast<uint8_t>((ram(base + 1) & 0x7F) |
                                      (ram(static_cast<uint16_t>(base + 6)) & 0x80));
        for (int i = 2; i < 5; ++i) p.b[i] = ram(static_cast<uint16_t>(base + i));
        return p;
    }
    double get_fac() { return get(fac); }

    // ARG op FAC through the named routine; NaN when the call failed or took an error exit.
    double binary(const std::string& name, double a, double f) {
        set_arg(a);
        set_fac(f);
        if (!call(name) || error != none) return std::nan("");
        return get_fac();
    }
    double unary(const std::string& name, double f) {
        set_fac(f);
        if (!call(name) || error != none) return std::nan("");
        return get_fac();
    }

    void poke_text(uint16_t address, const std::string& text) {
        for (size_t i = 0; i < text.size(); ++i)
            ram(static_cast<uint16_t>(address + i)) = static_cast<uint8_t>(text[i]);
        ram(static_cast<uint16_t>(address + text.size())) = 0;
    }

    // FAC printed by fp_to_string; "?" when the call failed.
    std::string print(double v) {
        set_fac(v);
        if (!call("fp_to_string") || error != none || m->regs.x != buffer) return "?";
        std::string s;
        for (uint16_t a = buffer; ram(a) != 0 && a < buffer + 32; ++a)
            s += static_cast<char>(ram(a));
        return s;
    }
};

} // namespace fprig
