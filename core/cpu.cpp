// The 6803 instruction set, the run loop and the resets.
//
// One instruction is `ExecOf::step`: a switch on the opcode byte whose cases fetch their own
// operands (direct, indexed, extended or immediate) and apply the condition-code rules below.
// `cpu_step` runs it once on a working copy of the registers; `run_slice` keeps that copy in
// locals for a whole stretch of instructions between two periodic events, so the hot loop is
// the switch, the memory map's inline RAM/ROM branch and one subtraction.
//
// All memory traffic goes through the memory map with its watch hook: operands are read once,
// stores and read-modify-write results are written once, and CLR writes without reading. RAM
// and ROM are decoded inline, as one run of bytes (the ROM window, then RAM); the watched
// address, the I/O page and the holes take one call to the memory map's own mem_read and
// mem_write, and so does everything while an access log is kept. Two shortcuts keep the
// common case to one comparison, both set up afresh for each stretch: an instruction that
// starts in a span of RAM or ROM free of the watched byte fetches its opcode and operands with
// no check at all, and data reads and writes first try a span of RAM free of it.
#include "core/cpu.h"

#include "core/opcode_table.h"

#include <cassert>
#include <cstddef>
#include <cstdint>

namespace {

constexpr int32_t subframe_cycles = 3200;
constexpr int32_t subframes_per_frame = 16;
constexpr int32_t cursor_blink_cycles = 300000;

// The interpreter's small pieces are always folded into the instruction switch, so that the
// registers stay in host registers.
#define CORE_INLINE [[gnu::always_inline]] inline

// --- Condition-code rules ----------------------------------------------------------------------

CORE_INLINE uint8_t flag_if(bool condition, uint8_t mask) {
    return condition ? mask : 0;
}

// Z alone, as INX and DEX set it.
CORE_INLINE uint8_t with_z(uint8_t cc, bool zero) {
    return static_cast<uint8_t>((cc & ~cc_z) | flag_if(zero, cc_z));
}

// N and Z of every byte value.
constexpr struct NzTable {
    uint8_t flags[256] = {};
    constexpr NzTable() {
        for (int v = 0; v < 256; ++v)
            flags[v] = static_cast<uint8_t>((v & 0x80 ? cc_n : 0) | (v ? 0 : cc_z));
    }
} nz_table;

CORE_INLINE void set_nz8(uint8_t& cc, uint8_t r) {
    cc = static_cast<uint8_t>((cc & ~(cc_n | cc_z)) | nz_table.flags[r]);
}

CORE_INLINE void set_nz16(uint8_t& cc, uint16_t r) {
    cc = static_cast<uint8_t>((cc & ~(cc_n | cc_z)) | (r & 0x8000 ? cc_n : 0) | (r ? 0 : cc_z));
}

// Loads, stores and transfers: N and Z from the value, V cleared, C kept.
CORE_INLINE uint8_t op_ld8(uint8_t& cc, uint8_t v) {
    cc &= static_cast<uint8_t>(~cc_v);
    set_nz8(cc, v);
    return v;
}

CORE_INLINE uint16_t op_ld16(uint8_t& cc, uint16_t v) {
    cc &= static_cast<uint8_t>(~cc_v);
    set_nz16(cc, v);
    return v;
}

CORE_INLINE uint8_t op_add8(uint8_t& cc, uint8_t a, uint8_t m, unsigned carry) {
    unsigned r = a + m + carry;
    unsigned v = ~(a ^ m) & (a ^ r) & 0x80;
    cc = static_cast<uint8_t>((cc & ~(cc_h | cc_n | cc_z | cc_v | cc_c)) |
                              flag_if((a ^ m ^ r) & 0x10, cc_h) | flag_if(r & 0x80, cc_n) |
                              flag_if((r & 0xFF) == 0, cc_z) | flag_if(v, cc_v) |
                              flag_if(r & 0x100, cc_c));
    return static_cast<uint8_t>(r);
}

CORE_INLINE uint8_t op_sub8(uint8_t& cc, uint8_t a, uint8_t m, unsigned borrow) {
    unsigned r = a - m - borrow;
    unsigned v = (a ^ m) & (a ^ r) & 0x80;
    cc = static_cast<uint8_t>((cc & ~(cc_n | cc_z | cc_v | cc_c)) | flag_if(r & 0x80, cc_n) |
                              flag_if((r & 0xFF) == 0, cc_z) | flag_if(v, cc_v) |
                              flag_if(r & 0x100, cc_c));
    return static_cast<uint8_t>(r);
}

CORE_INLINE uint16_t op_add16(uint8_t& cc, uint16_t a, uint16_t m) {
    uint32_t r = uint32_t{a} + m;
    uint32_t v = ~(uint32_t{a} ^ m) & (a ^ r) & 0x8000;
    cc = static_cast<uint8_t>((cc & ~(cc_n | cc_z | cc_v | cc_c)) | flag_if(r & 0x8000, cc_n) |
                              flag_if((r & 0xFFFF) == 0, cc_z) | flag_if(v, cc_v) |
                              flag_if(r & 0x10000, cc_c));
    return static_cast<uint16_t>(r);
}

CORE_INLINE uint16_t op_sub16(uint8_t& cc, uint16_t a, uint16_t m) {
    uint32_t r = uint32_t{a} - m;
    uint32_t v = (uint32_t{a} ^ m) & (a ^ r) & 0x8000;
    cc = static_cast<uint8_t>((cc & ~(cc_n | cc_z | cc_v | cc_c)) | flag_if(r & 0x8000, cc_n) |
                              flag_if((r & 0xFFFF) == 0, cc_z) | flag_if(v, cc_v) |
                              flag_if(r & 0x10000, cc_c));
    return static_cast<uint16_t>(r);
}

// AND, BIT, EOR, ORA share the load rule.
CORE_INLINE uint8_t op_logic(uint8_t& cc, uint8_t r) {
    return op_ld8(cc, r);
}

// Shifts and rotates: C from the bit shifted out, V = N XOR C afterwards.
CORE_INLINE uint8_t shift_flags(uint8_t& cc, uint8_t r, bool carry) {
    bool n = r & 0x80;
    cc = static_cast<uint8_t>((cc & ~(cc_n | cc_z | cc_v | cc_c)) | flag_if(n, cc_n) |
                              flag_if(r == 0, cc_z) | flag_if(n != carry, cc_v) |
                              flag_if(carry, cc_c));
    return r;
}

CORE_INLINE uint8_t op_neg(uint8_t& cc, uint8_t a) {
    uint8_t r = static_cast<uint8_t>(0 - a);
    cc = static_cast<uint8_t>((cc & ~(cc_n | cc_z | cc_v | cc_c)) | flag_if(r & 0x80, cc_n) |
                              flag_if(r == 0, cc_z) | flag_if(r == 0x80, cc_v) |
                              flag_if(r != 0, cc_c));
    return r;
}

CORE_INLINE uint8_t op_com(uint8_t& cc, uint8_t a) {
    uint8_t r = static_cast<uint8_t>(~a);
    cc = static_cast<uint8_t>((cc & ~(cc_v)) | cc_c);
    set_nz8(cc, r);
    return r;
}

CORE_INLINE uint8_t op_lsr(uint8_t& cc, uint8_t a) {
    return shift_flags(cc, static_cast<uint8_t>(a >> 1), a & 1);
}
CORE_INLINE uint8_t op_ror(uint8_t& cc, uint8_t a) {
    return shift_flags(cc, static_cast<uint8_t>(a >> 1 | (cc & cc_c) << 7), a & 1);
}
CORE_INLINE uint8_t op_asr(uint8_t& cc, uint8_t a) {
    return shift_flags(cc, static_cast<uint8_t>(a >> 1 | (a & 0x80)), a & 1);
}
CORE_INLINE uint8_t op_asl(uint8_t& cc, uint8_t a) {
    return shift_flags(cc, static_cast<uint8_t>(a << 1), a & 0x80);
}
CORE_INLINE uint8_t op_rol(uint8_t& cc, uint8_t a) {
    return shift_flags(cc, static_cast<uint8_t>(a << 1 | (cc & cc_c)), a & 0x80);
}

CORE_INLINE uint8_t op_dec(uint8_t& cc, uint8_t a) {
    uint8_t r = static_cast<uint8_t>(a - 1);
    cc = static_cast<uint8_t>((cc & ~cc_v) | flag_if(a == 0x80, cc_v));
    set_nz8(cc, r);
    return r;
}

CORE_INLINE uint8_t op_inc(uint8_t& cc, uint8_t a) {
    uint8_t r = static_cast<uint8_t>(a + 1);
    cc = static_cast<uint8_t>((cc & ~cc_v) | flag_if(a == 0x7F, cc_v));
    set_nz8(cc, r);
    return r;
}

CORE_INLINE void op_tst(uint8_t& cc, uint8_t a) {
    cc &= static_cast<uint8_t>(~(cc_v | cc_c));
    set_nz8(cc, a);
}

CORE_INLINE uint8_t op_clr(uint8_t& cc) {
    cc = static_cast<uint8_t>((cc & ~(cc_n | cc_v | cc_c)) | cc_z);
    return 0;
}

CORE_INLINE uint8_t op_daa(uint8_t& cc, uint8_t a) {
    unsigned t = a;
    if ((cc & cc_h) || (a & 0x0F) > 9) t += 0x06;
    if ((cc & cc_c) || t > 0x9F) t += 0x60;
    uint8_t r = static_cast<uint8_t>(t);
    bool c = (cc & cc_c) || (t & 0x100);
    bool n = r & 0x80;
    cc = static_cast<uint8_t>((cc & ~(cc_n | cc_z | cc_v | cc_c)) | flag_if(n, cc_n) |
                              flag_if(r == 0, cc_z) | flag_if(n != c, cc_v) | flag_if(c, cc_c));
    return r;
}

// The memory map's less travelled side, kept out of line: the watched address, the I/O page,
// and the unmapped range between RAM and ROM.
[[gnu::noinline, gnu::cold]] uint8_t mem_read_slow(Machine& m, uint16_t address) {
    return mem_read(m, address);
}
[[gnu::noinline, gnu::cold]] void mem_write_slow(Machine& m, uint16_t address, uint8_t value) {
    mem_write(m, address, value);
}

// The ROM window and RAM as one run of bytes, $C000-$FFFF then $0000-$FFFF, taken as the
// Machine record's own bytes (the two fields lie side by side).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
constexpr size_t window_offset = offsetof(Machine, rom_window);
static_assert(offsetof(Machine, ram) == window_offset + rom_window_bytes);
#pragma GCC diagnostic pop
static_assert(rom_window_base + rom_window_bytes == 0x10000);

CORE_INLINE uint8_t* window_and_ram(Machine& m) {
    return reinterpret_cast<uint8_t*>(&m) + window_offset;
}

// The processor working on a copy of the registers. Kept as a local by its users so that the
// compiler can hold every field in a host register. `Logged` is the variant run while an access
// log is kept: every access then takes the memory map's out-of-line path.
template <bool Logged> struct ExecOf {
    Machine& m;
    Registers r;
    uint16_t ea;
    uint8_t opcode = 0; // of the undefined instruction met (of every one in a Debug build)
    // Copies of the memory map's fixed settings, which nothing changes during a stretch.
    const uint16_t watch = m.watch_address;
    const int32_t ram_top = Logged ? 0 : m.ram_top < 0x8000 ? m.ram_top : 0x8000;
    // ROM and RAM seen as one run of bytes: the ROM window, then RAM right after it. An address
    // moved up by the window's size (modulo 64 KB) indexes it: $C000-$FFFF to 0-$3FFF, RAM from
    // $4000 on, and I/O page and unmapped range beyond `mapped_top`. One comparison then tells
    // RAM and ROM alike from the rest, for opcode, operand and data reads.
    static constexpr uint16_t rotation = uint16_t(0x10000 - rom_window_base);
    const int32_t mapped_top = rotation + ram_top;

    // Data reads and writes first try a span of RAM that holds no watched byte, with one
    // comparison: an address plus `data_shift` (modulo 64 KB) is its place in the span, which
    // starts at `data_base` and has `data_bytes` bytes. Where the watch splits RAM in two, the
    // larger side. The rest of RAM and ROM is read inline after two comparisons; the watched
    // address, the I/O page and the unmapped range take the memory map's out-of-line path.
    uint16_t data_shift = 0;
    uint16_t data_bytes = 0;
    uint8_t* data_base = window_and_ram(m);
    void choose_data_span() {
        if (Logged) return;
        int32_t first = rotation, end = mapped_top;
        int32_t w = static_cast<uint16_t>(watch + rotation);
        if (w >= first && w < end) {
            if (end - (w + 1) > w - first)
                first = w + 1;
            else
                end = w;
        }
        data_shift = static_cast<uint16_t>(rotation - first);
        data_bytes = static_cast<uint16_t>(end > first ? end - first : 0);
        data_base = window_and_ram(m) + first;
    }

    // The memory map (see mem_read and mem_write): RAM and ROM inline, the rest out of line.
    CORE_INLINE uint8_t rd(uint16_t a) {
        if constexpr (!Logged) {
            auto place = static_cast<uint16_t>(a + data_shift);
            if (place < data_bytes) [[likely]]
                return data_base[place];
            auto rotated = static_cast<uint16_t>(a + rotation);
            if (a != watch && rotated < mapped_top) return window_and_ram(m)[rotated];
        }
        return mem_read_slow(m, a);
    }
    CORE_INLINE void wr(uint16_t a, uint8_t v) {
        if constexpr (!Logged) {
            auto place = static_cast<uint16_t>(a + data_shift);
            if (place < data_bytes) [[likely]] {
                data_base[place] = v;
                return;
            }
            if (a < ram_top && a != watch) {
                m.ram[a] = v;
                return;
            }
        }
        mem_write_slow(m, a, v);
    }
    CORE_INLINE uint16_t rd16(uint16_t a) {
        uint8_t high = rd(a);
        return static_cast<uint16_t>(high << 8 | rd(static_cast<uint16_t>(a + 1)));
    }
    CORE_INLINE void wr16(uint16_t a, uint16_t v) {
        wr(a, static_cast<uint8_t>(v >> 8));
        wr(static_cast<uint16_t>(a + 1), static_cast<uint8_t>(v));
    }

    // Instruction fetches. `Fast` fetches read the bytes with no check at all: step<true> runs
    // only for an instruction that fetch_unchecked allows.
    template <bool Fast> CORE_INLINE uint8_t fetch8() {
        if constexpr (Fast) return window_and_ram(m)[static_cast<uint16_t>(r.pc++ + rotation)];
        return rd(r.pc++);
    }
    template <bool Fast> CORE_INLINE uint16_t fetch16() {
        uint8_t high = fetch8<Fast>();
        return static_cast<uint16_t>(high << 8 | fetch8<Fast>());
    }
    template <bool Fast> CORE_INLINE uint16_t direct() { return ea = fetch8<Fast>(); }
    template <bool Fast> CORE_INLINE uint16_t indexed() {
        return ea = static_cast<uint16_t>(r.x + fetch8<Fast>());
    }
    template <bool Fast> CORE_INLINE uint16_t extended() { return ea = fetch16<Fast>(); }

    // Where instructions may be fetched unchecked: a span of RAM or ROM, in the rotated
    // addresses, that holds no watched byte. Where the watch splits the mapped bytes in two, the
    // side holding PC when the stretch starts; elsewhere instructions take the checked path.
    uint16_t fast_first = 0;  // rotated address of the span's first byte
    uint16_t fast_starts = 0; // how many addresses from there may start an instruction
    void choose_fast_span() {
        if (Logged) return;
        int32_t first = 0, end = mapped_top;
        int32_t w = static_cast<uint16_t>(watch + rotation);
        if (w < mapped_top) {
            if (static_cast<uint16_t>(r.pc + rotation) > w)
                first = w + 1;
            else
                end = w;
        }
        // An instruction takes at most 3 bytes: it may start up to 3 bytes before the end.
        fast_first = static_cast<uint16_t>(first);
        fast_starts = static_cast<uint16_t>(end - first > 2 ? end - first - 2 : 0);
    }
    void choose_spans() {
        choose_fast_span();
        choose_data_span();
    }
    CORE_INLINE bool fetch_unchecked() const {
        return static_cast<uint16_t>(static_cast<uint16_t>(r.pc + rotation) - fast_first) <
               fast_starts;
    }
    // One instruction, through the unchecked fetches where they are allowed.
    CORE_INLINE int step_any() {
        if constexpr (Logged) return step<false>();
        return fetch_unchecked() ? step<true>() : step<false>();
    }

    CORE_INLINE void push8(uint8_t v) { wr(r.s--, v); }
    CORE_INLINE uint8_t pull8() { return rd(++r.s); }
    CORE_INLINE void push16(uint16_t v) {
        push8(static_cast<uint8_t>(v));
        push8(static_cast<uint8_t>(v >> 8));
    }
    CORE_INLINE uint16_t pull16() {
        uint8_t high = pull8();
        return static_cast<uint16_t>(high << 8 | pull8());
    }
    CORE_INLINE void push_frame() {
        push16(r.pc);
        push16(r.x);
        push8(r.a);
        push8(r.b);
        push8(r.cc);
    }

    CORE_INLINE uint16_t d() const { return reg_d(r); }
    CORE_INLINE void set_d(uint16_t v) { set_reg_d(r, v); }

    template <bool Fast> CORE_INLINE void branch(bool taken) {
        auto offset = static_cast<int8_t>(fetch8<Fast>());
        if (taken) r.pc = static_cast<uint16_t>(r.pc + offset);
    }

    // A key wait: `TST` of an I/O byte that reads without side effects (extended), then a
    // `BPL` or `BMI` back to it, while the byte keeps it looping. Nothing but the host between
    // two calls (a key, say) or a device at a periodic event can change that byte, and no
    // device runs within a stretch: until the stretch ends the loop goes round and round, 9
    // cycles a turn, and each turn leaves the same registers behind (PC at the TST, the flags
    // of the TST, `ea` its operand). Returns the I/O address when PC stands at such a loop's
    // TST, none of its code bytes nor that address being watched, else -1.
    int32_t idle_loop_at(uint16_t at) const {
        auto code = static_cast<uint16_t>(at + rotation);
        if (code + 5 > mapped_top) return -1; // the code must lie in RAM or ROM
        if (static_cast<uint16_t>(watch - at) < 5) return -1;
        const uint8_t* b = window_and_ram(m) + code;
        if (b[0] != 0x7D || (b[3] != 0x2A && b[3] != 0x2B) || b[4] != 0xFB) return -1;
        int32_t io = b[1] << 8 | b[2];
        bool plain = io >= io_page_base && io < io_page_base + io_page_bytes && io != 0x8009 &&
                     (io != tape_check_address || !m.devices.tape_check);
        if (!plain || io == watch) return -1;
        uint8_t value = idle_byte(io);
        bool loops = b[3] == 0x2A ? !(value & 0x80) : (value & 0x80);
        return loops ? io : -1;
    }
    uint8_t idle_byte(int32_t io) const { return io == 0x8008 ? 3 : m.io_page[io - io_page_base]; }
    static constexpr int32_t idle_turn_cycles = 6 + 3; // TST extended, then the branch

    // Counts whole turns of a key wait off `left`, the cycles left in the stretch, as
    // instruction by instruction would run them, and returns what is left: at least one
    // cycle, so that the stretch still ends on the instructions it would have ended on. PC at
    // the loop's branch is first stepped back to the TST.
    int32_t count_off_idle_loop(int32_t left) {
        if (left <= 2 * idle_turn_cycles) return left;
        auto tst = static_cast<uint16_t>(r.pc - 3);
        if (idle_loop_at(tst) >= 0) {
            // The branch, run here rather than through the instruction switch (whose copy
            // would weigh on the run loop): its bytes are mapped and unwatched, it touches no
            // flag and no `ea`.
            bool minus = r.cc & cc_n;
            bool taken =
                window_and_ram(m)[static_cast<uint16_t>(r.pc + rotation)] == 0x2A ? !minus : minus;
            r.pc = taken ? tst : static_cast<uint16_t>(r.pc + 2);
            left -= 3;
        }
        int32_t io = idle_loop_at(r.pc);
        if (io < 0) return left;
        // The turns leave PC where it is; the flags and `ea` they would leave are set again by
        // the TST that the stretch then runs first (between 1 and 9 cycles are left for it).
        int32_t turns = (left - 1) / idle_turn_cycles;
        return left - turns * idle_turn_cycles;
    }

    // One instruction; returns its cycles, or 0 for an undefined opcode.
    template <bool Fast> [[gnu::always_inline]] inline int step();
};

// Operand families. Each expands to the four addressing forms of one operation on one
// accumulator: immediate, direct, indexed, extended, in the opcode order of the rows.
#define READ_FORMS(op, imm_cycles, BODY)                                                           \
    case op: {                                                                                     \
        uint8_t v = fetch8<Fast>();                                                                \
        BODY;                                                                                      \
        return imm_cycles;                                                                         \
    }                                                                                              \
    case op + 0x10: {                                                                              \
        uint8_t v = rd(direct<Fast>());                                                            \
        BODY;                                                                                      \
        return imm_cycles + 1;                                                                     \
    }                                                                                              \
    case op + 0x20: {                                                                              \
        uint8_t v = rd(indexed<Fast>());                                                           \
        BODY;                                                                                      \
        return imm_cycles + 2;                                                                     \
    }                                                                                              \
    case op + 0x30: {                                                                              \
        uint8_t v = rd(extended<Fast>());                                                          \
        BODY;                                                                                      \
        return imm_cycles + 2;                                                                     \
    }

#define READ16_FORMS(op, imm_cycles, BODY)                                                         \
    case op: {                                                                                     \
        uint16_t v = fetch16<Fast>();                                                              \
        BODY;                                                                                      \
        return imm_cycles;                                                                         \
    }                                                                                              \
    case op + 0x10: {                                                                              \
        uint16_t v = rd16(direct<Fast>());                                                         \
        BODY;                                                                                      \
        return imm_cycles + 1;                                                                     \
    }                                                                                              \
    case op + 0x20: {                                                                              \
        uint16_t v = rd16(indexed<Fast>());                                                        \
        BODY;                                                                                      \
        return imm_cycles + 2;                                                                     \
    }                                                                                              \
    case op + 0x30: {                                                                              \
        uint16_t v = rd16(extended<Fast>());                                                       \
        BODY;                                                                                      \
        return imm_cycles + 2;                                                                     \
    }

// Stores: direct, indexed, extended (the immediate slot is an undefined opcode).
#define STORE_FORMS(op, dir_cycles, STORE)                                                         \
    case op + 0x10: STORE(direct<Fast>()); return dir_cycles;                                      \
    case op + 0x20: STORE(indexed<Fast>()); return dir_cycles + 1;                                 \
    case op + 0x30: STORE(extended<Fast>()); return dir_cycles + 1;

// Read-modify-write: A, B, indexed, extended.
#define RMW_FORMS(op, OP)                                                                          \
    case op: r.a = OP(r.cc, r.a); return 2;                                                        \
    case op + 0x10: r.b = OP(r.cc, r.b); return 2;                                                 \
    case op + 0x20: {                                                                              \
        uint16_t address = indexed<Fast>();                                                        \
        wr(address, OP(r.cc, rd(address)));                                                        \
        return 6;                                                                                  \
    }                                                                                              \
    case op + 0x30: {                                                                              \
        uint16_t address = extended<Fast>();                                                       \
        wr(address, OP(r.cc, rd(address)));                                                        \
        return 6;                                                                                  \
    }

#define ACC_PAIR(op, BODY_A, BODY_B) READ_FORMS(op, 2, BODY_A) READ_FORMS(op + 0x40, 2, BODY_B)

// The instruction switch is laid out by hand, one line per opcode where it fits, each with its
// mnemonic, in the order of the opcode table (core/opcode_table.h).
// clang-format off
template <bool Logged> template <bool Fast> int ExecOf<Logged>::step() {
    uint8_t& cc = r.cc;
    const uint8_t op = fetch8<Fast>();
#ifndef NDEBUG
    opcode = op; // for the check of every instruction's cycles against the opcode table
#endif
    switch (op) {
    // --- Inherent ------------------------------------------------------------------------------
    case 0x01: return 2;                                                         // NOP
    case 0x04: {                                                                 // LSRD
        uint16_t v = d();
        uint16_t res = static_cast<uint16_t>(v >> 1);
        bool c = v & 1;
        cc = static_cast<uint8_t>((cc & ~(cc_n | cc_z | cc_v | cc_c)) | flag_if(res == 0, cc_z) |
                                  flag_if(c, cc_v) | flag_if(c, cc_c));
        set_d(res);
        return 3;
    }
    case 0x05: {                                                                 // ASLD
        uint16_t v = d();
        uint16_t res = static_cast<uint16_t>(v << 1);
        bool c = v & 0x8000;
        bool n = res & 0x8000;
        cc = static_cast<uint8_t>((cc & ~(cc_n | cc_z | cc_v | cc_c)) | flag_if(n, cc_n) |
                                  flag_if(res == 0, cc_z) | flag_if(n != c, cc_v) |
                                  flag_if(c, cc_c));
        set_d(res);
        return 3;
    }
    case 0x06: cc = static_cast<uint8_t>(r.a | cc_fixed); return 2;              // TAP
    case 0x07: r.a = cc; return 2;                                               // TPA
    case 0x08: ++r.x; cc = with_z(cc, r.x == 0); return 3;                      // INX
    case 0x09: --r.x; cc = with_z(cc, r.x == 0); return 3;                      // DEX
    case 0x0A: cc &= static_cast<uint8_t>(~cc_v); return 2;                      // CLV
    case 0x0B: cc |= cc_v; return 2;                                             // SEV
    case 0x0C: cc &= static_cast<uint8_t>(~cc_c); return 2;                      // CLC
    case 0x0D: cc |= cc_c; return 2;                                             // SEC
    case 0x0E: cc &= static_cast<uint8_t>(~cc_i); return 2;                      // CLI
    case 0x0F: cc |= cc_i; return 2;                                             // SEI
    case 0x10: r.a = op_sub8(cc, r.a, r.b, 0); return 2;                         // SBA
    case 0x11: op_sub8(cc, r.a, r.b, 0); return 2;                               // CBA
    case 0x16: r.b = op_ld8(cc, r.a); return 2;                                  // TAB
    case 0x17: r.a = op_ld8(cc, r.b); return 2;                                  // TBA
    case 0x19: r.a = op_daa(cc, r.a); return 2;                                  // DAA
    case 0x1B: r.a = op_add8(cc, r.a, r.b, 0); return 2;                         // ABA

    // --- Branches ------------------------------------------------------------------------------
    case 0x20: branch<Fast>(true); return 3;                                           // BRA
    case 0x21: branch<Fast>(false); return 3;                                          // BRN
    case 0x22: branch<Fast>(!(cc & (cc_c | cc_z))); return 3;                          // BHI
    case 0x23: branch<Fast>(cc & (cc_c | cc_z)); return 3;                             // BLS
    case 0x24: branch<Fast>(!(cc & cc_c)); return 3;                                   // BCC
    case 0x25: branch<Fast>(cc & cc_c); return 3;                                      // BCS
    case 0x26: branch<Fast>(!(cc & cc_z)); return 3;                                   // BNE
    case 0x27: branch<Fast>(cc & cc_z); return 3;                                      // BEQ
    case 0x28: branch<Fast>(!(cc & cc_v)); return 3;                                   // BVC
    case 0x29: branch<Fast>(cc & cc_v); return 3;                                      // BVS
    case 0x2A: branch<Fast>(!(cc & cc_n)); return 3;                                   // BPL
    case 0x2B: branch<Fast>(cc & cc_n); return 3;                                      // BMI
    case 0x2C: branch<Fast>(!(cc & cc_n) == !(cc & cc_v)); return 3;                   // BGE
    case 0x2D: branch<Fast>(!(cc & cc_n) != !(cc & cc_v)); return 3;                   // BLT
    case 0x2E: branch<Fast>(!(cc & cc_z) && !(cc & cc_n) == !(cc & cc_v)); return 3;   // BGT
    case 0x2F: branch<Fast>((cc & cc_z) || !(cc & cc_n) != !(cc & cc_v)); return 3;    // BLE

    // --- Stack and index -----------------------------------------------------------------------
    case 0x30: r.x = static_cast<uint16_t>(r.s + 1); return 3;                   // TSX
    case 0x31: ++r.s; return 3;                                                  // INS
    case 0x32: r.a = pull8(); return 4;                                          // PULA
    case 0x33: r.b = pull8(); return 4;                                          // PULB
    case 0x34: --r.s; return 3;                                                  // DES
    case 0x35: r.s = static_cast<uint16_t>(r.x - 1); return 3;                   // TXS
    case 0x36: push8(r.a); return 3;                                             // PSHA
    case 0x37: push8(r.b); return 3;                                             // PSHB
    case 0x38: r.x = pull16(); return 5;                                         // PULX
    case 0x39: r.pc = pull16(); return 5;                                        // RTS
    case 0x3A: r.x = static_cast<uint16_t>(r.x + r.b); return 3;                 // ABX
    case 0x3B:                                                                   // RTI
        cc = static_cast<uint8_t>(pull8() | cc_fixed);
        r.b = pull8();
        r.a = pull8();
        r.x = pull16();
        r.pc = pull16();
        return 10;
    case 0x3C: push16(r.x); return 4;                                            // PSHX
    case 0x3D:                                                                   // MUL
        set_d(static_cast<uint16_t>(r.a * r.b));
        cc = static_cast<uint8_t>((cc & ~cc_c) | flag_if(r.b & 0x80, cc_c));
        return 10;
    case 0x3E: return 9;                          // WAI: no waiting state, execution goes on
    case 0x3F: push_frame(); cc |= cc_i; r.pc = rd16(swi_vector); return 12;     // SWI

    // --- Read-modify-write: A, B, indexed, extended -------------------------------------------
    RMW_FORMS(0x40, op_neg)                                                      // NEG
    RMW_FORMS(0x43, op_com)                                                      // COM
    RMW_FORMS(0x44, op_lsr)                                                      // LSR
    RMW_FORMS(0x46, op_ror)                                                      // ROR
    RMW_FORMS(0x47, op_asr)                                                      // ASR
    RMW_FORMS(0x48, op_asl)                                                      // ASL
    RMW_FORMS(0x49, op_rol)                                                      // ROL
    RMW_FORMS(0x4A, op_dec)                                                      // DEC
    RMW_FORMS(0x4C, op_inc)                                                      // INC
    case 0x4D: op_tst(cc, r.a); return 2;                                        // TSTA
    case 0x5D: op_tst(cc, r.b); return 2;                                        // TSTB
    case 0x6D: op_tst(cc, rd(indexed<Fast>())); return 6;                              // TST indexed
    case 0x7D: op_tst(cc, rd(extended<Fast>())); return 6;                             // TST extended
    case 0x4F: r.a = op_clr(cc); return 2;                                       // CLRA
    case 0x5F: r.b = op_clr(cc); return 2;                                       // CLRB
    case 0x6F: wr(indexed<Fast>(), op_clr(cc)); return 6;                              // CLR indexed
    case 0x7F: wr(extended<Fast>(), op_clr(cc)); return 6;                             // CLR extended
    case 0x6E: r.pc = indexed<Fast>(); return 3;                                       // JMP indexed
    case 0x7E: r.pc = extended<Fast>(); return 3;                                      // JMP extended

    // --- Accumulator and memory: immediate, direct, indexed, extended, for A then B -----------
    ACC_PAIR(0x80, r.a = op_sub8(cc, r.a, v, 0), r.b = op_sub8(cc, r.b, v, 0))       // SUB
    ACC_PAIR(0x81, op_sub8(cc, r.a, v, 0), op_sub8(cc, r.b, v, 0))                   // CMP
    ACC_PAIR(0x82, r.a = op_sub8(cc, r.a, v, cc & cc_c),
                   r.b = op_sub8(cc, r.b, v, cc & cc_c))                             // SBC
    ACC_PAIR(0x84, r.a = op_logic(cc, r.a & v), r.b = op_logic(cc, r.b & v))         // AND
    ACC_PAIR(0x85, op_logic(cc, r.a & v), op_logic(cc, r.b & v))                     // BIT
    ACC_PAIR(0x86, r.a = op_ld8(cc, v), r.b = op_ld8(cc, v))                         // LDA
    ACC_PAIR(0x88, r.a = op_logic(cc, r.a ^ v), r.b = op_logic(cc, r.b ^ v))         // EOR
    ACC_PAIR(0x89, r.a = op_add8(cc, r.a, v, cc & cc_c),
                   r.b = op_add8(cc, r.b, v, cc & cc_c))                             // ADC
    ACC_PAIR(0x8A, r.a = op_logic(cc, r.a | v), r.b = op_logic(cc, r.b | v))         // ORA
    ACC_PAIR(0x8B, r.a = op_add8(cc, r.a, v, 0), r.b = op_add8(cc, r.b, v, 0))       // ADD

    // --- Stores: direct, indexed, extended ----------------------------------------------------
#define STORE_A(address) wr(address, op_ld8(cc, r.a))
#define STORE_B(address) wr(address, op_ld8(cc, r.b))
#define STORE_S(address) wr16(address, op_ld16(cc, r.s))
#define STORE_D(address) wr16(address, op_ld16(cc, d()))
#define STORE_X(address) wr16(address, op_ld16(cc, r.x))
    STORE_FORMS(0x87, 3, STORE_A)                                                // STAA
    STORE_FORMS(0xC7, 3, STORE_B)                                                // STAB
    STORE_FORMS(0x8F, 4, STORE_S)                                                // STS
    STORE_FORMS(0xCD, 4, STORE_D)                                                // STD
    STORE_FORMS(0xCF, 4, STORE_X)                                                // STX

    // --- 16-bit operands: immediate, direct, indexed, extended --------------------------------
    READ16_FORMS(0x83, 4, set_d(op_sub16(cc, d(), v)))                           // SUBD
    READ16_FORMS(0x8C, 4, op_sub16(cc, r.x, v))                                  // CPX
    READ16_FORMS(0x8E, 3, r.s = op_ld16(cc, v))                                  // LDS
    READ16_FORMS(0xC3, 4, set_d(op_add16(cc, d(), v)))                           // ADDD
    READ16_FORMS(0xCC, 3, set_d(op_ld16(cc, v)))                                 // LDD
    READ16_FORMS(0xCE, 3, r.x = op_ld16(cc, v))                                  // LDX

    // --- Calls ---------------------------------------------------------------------------------
    case 0x8D: {                                                                 // BSR
        auto offset = static_cast<int8_t>(fetch8<Fast>());
        push16(r.pc);
        r.pc = static_cast<uint16_t>(r.pc + offset);
        return 6;
    }
    case 0x9D: { uint16_t to = direct<Fast>(); push16(r.pc); r.pc = to; return 5; }   // JSR direct
    case 0xAD: { uint16_t to = indexed<Fast>(); push16(r.pc); r.pc = to; return 6; }  // JSR indexed
    case 0xBD: { uint16_t to = extended<Fast>(); push16(r.pc); r.pc = to; return 6; } // JSR extended

    // --- Undefined -----------------------------------------------------------------------------
    // The indexed and extended rows still take their operand bytes, as the table's lengths say.
    default:
        opcode = op;
        if (opcode_info(op).length == 2) indexed<Fast>();
        else if (opcode_info(op).length == 3) extended<Fast>();
        return 0;
    }
}
// clang-format on

#undef READ_FORMS
#undef READ16_FORMS
#undef STORE_FORMS
#undef RMW_FORMS
#undef ACC_PAIR
#undef STORE_A
#undef STORE_B
#undef STORE_S
#undef STORE_D
#undef STORE_X

void call(void (*device)(void*), void* context) {
    if (device) device(context);
}

void frame_event(Machine& m) {
    call(m.devices.present_frame, m.devices.context);
    call(m.devices.refresh_status_bar, m.devices.context);
    raise_irq(m);
}

void report_illegal(Machine& m, IllegalOpcode report, bool stop_on_invalid_opcode) {
    m.last_illegal_opcode = report;
    if (!stop_on_invalid_opcode) return;
    if (m.devices.set_pause) m.devices.set_pause(m.devices.context, 1);
    if (m.devices.post_warning) m.devices.post_warning(m.devices.context, Message::illegal_opcode);
}

void start_logged_instruction(Machine& m) {
    m.access_log->count = 0;
    m.access_log->pc = m.regs.pc;
    m.access_log->cycle = m.cycle_count;
}

template <bool Logged> StepResult step_once(Machine& m) {
    ExecOf<Logged> e{m, m.regs, m.ea};
    uint16_t address = e.r.pc;
    int cycles = e.template step<false>();
    m.regs = e.r;
    m.ea = e.ea;
    assert(cycles == opcode_info(e.opcode).cycles);
    if (cycles == 0) return {0, IllegalOpcode{e.opcode, address}};
    return {cycles, std::nullopt};
}

} // namespace

StepResult cpu_step(Machine& m) {
    if (m.access_log) [[unlikely]] {
        start_logged_instruction(m);
        return step_once<true>(m);
    }
    return step_once<false>(m);
}

namespace {

template <bool Logged> void run_slice_of(Machine& m, int budget, bool stop_on_invalid_opcode) {
    int64_t spent = 0; // wide enough for a budget close to INT_MAX plus the overshoot
    while (spent < budget) {
        // Run a stretch of instructions that cannot bring an event due before its last one:
        // an event comes when an accumulator gets strictly greater than its period.
        int64_t stretch = int64_t{budget} - spent;
        int64_t to_blink = int64_t{m.blink_period} - m.blink_accumulator + 1;
        int64_t to_subframe = int64_t{subframe_cycles} - m.subframe_accumulator + 1;
        if (to_blink < stretch) stretch = to_blink;
        if (to_subframe < stretch) stretch = to_subframe;
        if (stretch < 1) stretch = 1;
        if (Logged) {
            // One instruction a stretch, each logged on its own.
            stretch = 1;
            start_logged_instruction(m);
        }

        ExecOf<Logged> e{m, m.regs, m.ea};
        e.choose_spans();
        // Counted down: what is left of the stretch (at most the budget, an int).
        auto left = static_cast<int32_t>(stretch);
        if constexpr (!Logged) {
            int32_t before = left;
            left = e.count_off_idle_loop(left);
            m.idle_cycles_counted_off += static_cast<uint64_t>(before - left);
        }
        do {
            uint16_t address = e.r.pc;
            int cycles = e.step_any();
            assert(cycles == opcode_info(e.opcode).cycles);
            if (cycles == 0) {
                int32_t run = static_cast<int32_t>(stretch) - left;
                m.regs = e.r;
                m.ea = e.ea;
                m.blink_accumulator += run;
                m.subframe_accumulator += run;
                m.cycle_count += static_cast<uint64_t>(run);
                report_illegal(m, IllegalOpcode{e.opcode, address}, stop_on_invalid_opcode);
                return;
            }
            left -= cycles;
        } while (left > 0);
        int32_t run = static_cast<int32_t>(stretch) - left;
        m.regs = e.r;
        m.ea = e.ea;
        spent += run;
        m.cycle_count += static_cast<uint64_t>(run);

        m.blink_accumulator += run;
        if (m.blink_accumulator > m.blink_period) {
            m.blink_accumulator -= m.blink_period;
            // Only a period below one cycle (before the first reset) leaves it above: keep
            // blinking on every instruction without letting the count grow.
            if (m.blink_accumulator > m.blink_period) m.blink_accumulator = 1;
            call(m.devices.terminal_blink, m.devices.context);
        }
        m.subframe_accumulator += run;
        if (m.subframe_accumulator > subframe_cycles) {
            m.subframe_accumulator -= subframe_cycles;
            if (++m.subframe_counter > subframes_per_frame - 1) {
                m.subframe_counter = 0;
                frame_event(m);
            }
        }
    }
}

} // namespace

void run_slice(Machine& m, int budget, bool stop_on_invalid_opcode) {
    if (m.access_log) [[unlikely]]
        run_slice_of<true>(m, budget, stop_on_invalid_opcode);
    else
        run_slice_of<false>(m, budget, stop_on_invalid_opcode);
}

namespace {

template <bool Logged> void enter_irq(Machine& m) {
    ExecOf<Logged> e{m, m.regs, m.ea};
    e.push_frame();
    e.r.pc = e.rd16(irq_vector);
    e.r.cc |= cc_i;
    m.regs = e.r;
}

} // namespace

RunUntilResult run_until_pc(Machine& m, int32_t stop_pc, int64_t budget) {
    RunUntilResult out;
    if (m.access_log) [[unlikely]] {
        // Each instruction logged on its own, as cpu_step does.
        while (m.regs.pc != stop_pc && out.cycles < budget) {
            StepResult step = cpu_step(m);
            if (step.illegal) {
                out.illegal = step.illegal;
                break;
            }
            out.cycles += step.cycles;
        }
        out.reached = !out.illegal && m.regs.pc == stop_pc;
        return out;
    }
    ExecOf<false> e{m, m.regs, m.ea};
    e.choose_spans();
    while (e.r.pc != stop_pc && out.cycles < budget) {
        uint16_t address = e.r.pc;
        int cycles = e.step_any();
        assert(cycles == opcode_info(e.opcode).cycles);
        if (cycles == 0) {
            out.illegal = IllegalOpcode{e.opcode, address};
            break;
        }
        out.cycles += cycles;
    }
    out.reached = !out.illegal && e.r.pc == stop_pc;
    m.regs = e.r;
    m.ea = e.ea;
    return out;
}

void raise_irq(Machine& m) {
    if (m.regs.cc & cc_i) return;
    if (m.access_log) [[unlikely]]
        enter_irq<true>(m);
    else
        enter_irq<false>(m);
}

void program_reset(Machine& m) {
    m.blink_accumulator = 0;
    m.blink_period = cursor_blink_cycles;
    call(m.devices.terminal_reset, m.devices.context);
    m.regs.cc = 0xD0;
    m.regs.pc = mem_read16(m, reset_vector);
}

void hard_reset(Machine& m, int basic_variant, int ram_option) {
    MachineDevices& d = m.devices;
    bool was_paused = d.paused && d.paused(d.context);
    if (d.set_pause) d.set_pause(d.context, 1);
    select_configuration(m, basic_variant, ram_option);
    clear_memory(m);
    call(d.tape_mount, d.context);
    program_reset(m);
    call(d.refresh_status_bar, d.context);
    if (d.set_pause) d.set_pause(d.context, was_paused ? 1 : 0);
}
