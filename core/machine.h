// The Marbeck III machine core: one `Machine` record holding RAM, the I/O page, the ROM mapping,
// the 6803 registers and the run-loop counters, plus the memory map every access goes through.
//
// What is modelled: a 6803 with RAM from $0000 (16 KB or 32 KB), a 32-byte I/O page at
// $8000-$801F and ROM at the top of the address space in one of two configurations. What is
// not: the 6803's on-chip ports, timer, serial interface and on-chip RAM ($0000-$00FF is plain
// RAM), and NMI. The frame event is the only interrupt source.
//
// Driving it: fill `roms`, wire `devices`, call `hard_reset`, then `run_slice` with a cycle
// budget as often as the host likes. The core never fails: unmapped reads give 0 and stray
// writes are dropped; an undefined opcode ends the slice and is kept in `last_illegal_opcode`.
//
// The devices (terminal, tape, keyboard map, display, status bar, pause and warnings) are
// reached through `MachineDevices`, a record of plain function pointers and one context
// pointer. Only the I/O page and the run loop's periodic events call through it; ordinary RAM
// and ROM accesses are a branch on the top address bits and an array read.
#pragma once

#include "data/messages/message_names.h"

#include <cstdint>
#include <optional>

constexpr int ram_bytes = 65536;
constexpr int io_page_bytes = 32;
constexpr uint16_t io_page_base = 0x8000;

// The I/O page ($8000-$801F): $8004/$8005 character output, $8006/$8007 keyboard data and
// status, $8008 cassette status (always reads 3), $8009 cassette data, and $800A the tape
// check, read only: bit 0 set while no tape is mounted, bit 1 set once a byte written to
// $8009 was refused (write-protected or full tape, or no tape) since the last read of $800A,
// which clears it (mem_peek does not). Writes to $800A are only stored. The other bytes
// are plain latches.
constexpr uint16_t tape_check_address = 0x800A;
constexpr uint8_t tape_check_no_tape = 0x01;
constexpr uint8_t tape_check_refused = 0x02;

constexpr int basic8_rom_bytes = 8192;   // $C000-$DFFF, rom_config 0
constexpr int monitor_rom_bytes = 2048;  // $F800-$FFFF, rom_config 0
constexpr int basic14_rom_bytes = 14336; // $C800-$FFFF, rom_config 1

constexpr uint16_t rom_window_base = 0xC000; // $C000-$FFFF may hold ROM
constexpr int rom_window_bytes = 0x4000;

constexpr uint16_t irq_vector = 0xFFF8;
constexpr uint16_t swi_vector = 0xFFFA;
constexpr uint16_t nmi_vector = 0xFFFC;
constexpr uint16_t reset_vector = 0xFFFE;

// Condition-code masks.
enum : uint8_t {
    cc_c = 0x01,
    cc_v = 0x02,
    cc_z = 0x04,
    cc_n = 0x08,
    cc_i = 0x10,
    cc_h = 0x20,
    cc_fixed = 0xC0, // bits 7 and 6: no flag, set by reset, TAP and RTI
};

struct Registers {
    uint8_t a = 0;
    uint8_t b = 0;
    uint16_t x = 0;
    uint16_t s = 0; // points to the next free byte
    uint16_t pc = 0;
    uint8_t cc = 0;
};

inline uint16_t reg_d(const Registers& r) {
    return static_cast<uint16_t>(r.a << 8 | r.b);
}
inline void set_reg_d(Registers& r, uint16_t d) {
    r.a = static_cast<uint8_t>(d >> 8);
    r.b = static_cast<uint8_t>(d);
}

// An undefined operation code met by the processor: the opcode and the address it came from.
struct IllegalOpcode {
    uint8_t opcode = 0;
    uint16_t address = 0;
};

// The seam to everything outside the core. Any entry may be null: the call is then skipped
// (a null tape_read_byte reads 0, a null paused reads "not paused").
struct MachineDevices {
    void* context = nullptr;
    void (*terminal_put_char)(void* context, uint8_t code) = nullptr;
    uint8_t (*tape_read_byte)(void* context) = nullptr;
    // The byte tape_read_byte would return next, without taking it (for inspection).
    uint8_t (*tape_peek_byte)(void* context) = nullptr;
    void (*tape_write_byte)(void* context, uint8_t value) = nullptr;
    // The tape check byte at $800A (tape_check_address); with none, $800A is a plain latch.
    // tape_check_peek gives the same without forgetting a refused byte (for inspection).
    uint8_t (*tape_check)(void* context) = nullptr;
    uint8_t (*tape_check_peek)(void* context) = nullptr;
    void (*build_key_map)(void* context) = nullptr;
    void (*terminal_blink)(void* context) = nullptr;
    void (*terminal_reset)(void* context) = nullptr;
    void (*present_frame)(void* context) = nullptr;
    void (*refresh_status_bar)(void* context) = nullptr;
    bool (*paused)(void* context) = nullptr;
    void (*set_pause)(void* context, int on) = nullptr;
    void (*post_warning)(void* context, Message message) = nullptr;
    void (*tape_mount)(void* context) = nullptr; // non-interactive remount at hard reset
};

// One memory access of an instruction.
struct MemoryAccess {
    uint16_t address;
    bool write;
    bool operator==(const MemoryAccess&) const = default;
};

// The memory traffic of the instructions run while a debugger watches the machine: every
// access of the current instruction (opcode and operand fetches, stack traffic, I/O), and for
// each address the last instruction that wrote it. It costs nothing while `Machine::access_log`
// is null; while it is set every access takes the memory map's out-of-line path and the run loop
// goes one instruction at a time, setting `pc` and `cycle` and clearing `count` before each one
// (an interrupt entered after an instruction is logged with it).
struct AccessLog {
    static constexpr int capacity = 32; // more than any instruction with an interrupt makes
    MemoryAccess accesses[capacity] = {};
    int count = 0;
    uint16_t pc = 0;    // the instruction being run
    uint64_t cycle = 0; // the cycle count when it started
    // The last writer of each address, while recorded: its PC and starting cycle.
    bool written[ram_bytes] = {};
    uint16_t writer_pc[ram_bytes] = {};
    uint64_t writer_cycle[ram_bytes] = {};
};

// ROM images by configuration; a null image reads as 0. The bytes are not owned: they are
// copied into the machine's ROM window by select_configuration.
struct RomImages {
    const uint8_t* basic8 = nullptr;  // basic8_rom_bytes
    const uint8_t* monitor = nullptr; // monitor_rom_bytes
    const uint8_t* basic14 = nullptr; // basic14_rom_bytes
};

struct Machine {
    // What $C000-$FFFF reads: the images of the configuration, copied in by
    // select_configuration, with 0 where nothing is mapped. An image changed afterwards is seen
    // only after the next select_configuration. It lies right before `ram`, so that the
    // processor reads ROM and RAM as one run of bytes (see core/cpu.cpp).
    uint8_t rom_window[rom_window_bytes] = {};
    uint8_t ram[ram_bytes] = {};
    uint8_t io_page[io_page_bytes] = {};
    int32_t ram_top = 0;    // first address above RAM: $4000 or $8000
    int32_t rom_config = 0; // 0: 8 KB BASIC + monitor, 1: 14 KB BASIC, other: no ROM
    uint16_t watch_address = 0;
    int32_t watch_hit = 0;           // 0 none, 1 read, 2 write, 3 execution (set by the debugger)
    AccessLog* access_log = nullptr; // not owned; read when a run of instructions starts

    Registers regs;
    uint16_t ea = 0; // effective address of the instruction being executed

    // Run-loop counters.
    int32_t subframe_accumulator = 0;
    int32_t subframe_counter = 0;
    int32_t blink_accumulator = 0;
    int32_t blink_period = 0;
    std::optional<IllegalOpcode> last_illegal_opcode;
    uint64_t cycle_count = 0; // cycles run by run_slice since program start, for tools
    // Of those, the cycles of the firmware's key wait that run_slice counted off at once
    // rather than ran instruction by instruction (see core/cpu.h), for tools and tests; not
    // part of the machine's state.
    uint64_t idle_cycles_counted_off = 0;

    RomImages roms;
    MachineDevices devices;
};

// --- Memory map -------------------------------------------------------------------------------

uint8_t io_read(Machine& m, uint16_t address);
void io_write(Machine& m, uint16_t address, uint8_t value);

inline void log_access(AccessLog& log, uint16_t address, bool write) {
    if (log.count < AccessLog::capacity) log.accesses[log.count++] = {address, write};
    if (write) {
        log.written[address] = true;
        log.writer_pc[address] = log.pc;
        log.writer_cycle[address] = log.cycle;
    }
}

inline uint8_t mem_read(Machine& m, uint16_t address) {
    if (address == m.watch_address) m.watch_hit = 1;
    if (m.access_log) [[unlikely]]
        log_access(*m.access_log, address, false);
    if (address < 0x8000) return address < m.ram_top ? m.ram[address] : 0;
    if (address >= rom_window_base) return m.rom_window[address - rom_window_base];
    if (address < io_page_base + io_page_bytes) return io_read(m, address);
    return 0;
}

inline void mem_write(Machine& m, uint16_t address, uint8_t value) {
    if (address == m.watch_address) m.watch_hit = 2;
    if (m.access_log) [[unlikely]]
        log_access(*m.access_log, address, true);
    if (address < 0x8000) {
        if (address < m.ram_top) m.ram[address] = value;
        return;
    }
    if (address < io_page_base + io_page_bytes) io_write(m, address, value);
}

// What mem_read would return, without any side effect: no tape byte is taken, no device is
// strobed, the watch hook and the access log see nothing. For the debugger's views and
// anything else that only looks at the machine.
uint8_t mem_peek(const Machine& m, uint16_t address);

inline uint16_t mem_read16(Machine& m, uint16_t address) {
    uint8_t high = mem_read(m, address);
    uint8_t low = mem_read(m, static_cast<uint16_t>(address + 1));
    return static_cast<uint16_t>(high << 8 | low);
}

// Sets rom_config from basic_variant and ram_top from ram_option (0: 16 KB, other: 32 KB),
// fills the ROM window from `roms`, then has the keyboard rebuild its key map.
void select_configuration(Machine& m, int basic_variant, int ram_option);

// All RAM to $00, the I/O page to $FF.
void clear_memory(Machine& m);
