// Debugger run control and the dump group (see debugger.h).
#include "debugger/debugger.h"

#include "core/cpu.h"
#include "debugger/disassembler.h"
#include "debugger/workbench.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Any `digits` other than 4 gives the two-digit form. The width is a minimum: it pads with zeros
// but does not cut a larger value.
std::string hex(unsigned value, int digits) {
    char text[8];
    std::snprintf(text, sizeof text, digits == 4 ? "%04x" : "%02x", value);
    return text;
}

std::string upper(const char* line) {
    std::string text = line;
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

void present_frame(Machine& m) {
    if (m.devices.present_frame) m.devices.present_frame(m.devices.context);
}

// The callers treat this as one instruction and compare the PC before and after it.
void step(Machine& m, const Settings& s) {
    run_slice(m, 1, s.stop_on_invalid_opcode != 0);
}

// Disassembly lines, upper case, from `address` while below `limit`.
void fill_listing(std::vector<std::string>& list, Machine& m, int32_t address, int32_t limit) {
    char line[line_buffer_size];
    list.clear();
    while (address < limit) {
        address = disassemble_line(m, line, address);
        list.push_back(upper(line));
    }
}

// Common end of a run. `start` is where the listing begins, which need not be the current PC,
// while the registers shown are always the current ones.
void stop_at(DebuggerState& d, Machine& m, uint16_t start) {
    d.running = false;
    debugger_fill_pc_list(d, m, start);
    present_frame(m);
    debugger_refresh_registers(d, m);
}

} // namespace

// Cuts the text to `digits` characters, then reads hex up to the first character that does not
// fit: with 4 digits "12345" gives $1234 and "12G4" gives $12. Empty or unreadable text gives 0.
// The mask keeps the result within the box's width; for 2 digits it is $FF. Eight digits need the
// separate case because a shift by 32 is undefined for a 32-bit unsigned.
unsigned parse_hex_box(std::string_view text, int digits) {
    std::string head(text.substr(0, static_cast<size_t>(digits)));
    long value = std::strtol(head.c_str(), nullptr, 16);
    unsigned mask = digits >= 8 ? ~0u : (1u << (4 * digits)) - 1;
    return static_cast<unsigned>(value) & mask;
}

// Bit 5 goes to text position 1, bit 4 to position 3, and so on down to bit 0 at position 11. A CC
// of $05 has bits 2 and 0 set and gives " 0 0 0 1 0 1".
std::string flag_digits(uint8_t cc) {
    std::string text = " 0 0 0 0 0 0";
    for (int k = 0; k < 6; ++k)
        if (cc & (0x20 >> k)) text[1 + 2 * k] = '1';
    return text;
}

void debugger_open(DebuggerState& d, Machine& m, const Settings& s) {
    // The pause state must be read before the next line forces a pause, or closing would always
    // leave the machine paused.
    d.saved_pause = m.devices.paused && m.devices.paused(m.devices.context);
    if (m.devices.set_pause) m.devices.set_pause(m.devices.context, 1);
    d.run_mode = RunMode::next_step;
    d.running = false;
    d.break_on_exec = d.break_on_read = d.break_on_write = false;
    debugger_refresh_registers(d, m);
    debugger_fill_pc_list(d, m, m.regs.pc);
    debugger_show_break_address(d, s);
    debugger_refresh_dump_group(d, m, s);
}

// Restores the pause state found on opening, so a machine that was already paused stays paused.
void debugger_close(DebuggerState& d, Machine& m) {
    d.running = false;
    if (m.devices.set_pause) m.devices.set_pause(m.devices.context, d.saved_pause ? 1 : 0);
}

void debugger_refresh_registers(DebuggerState& d, Machine& m) {
    const Registers& r = m.regs;
    d.registers = {hex(r.pc, 4), hex(r.a, 2), hex(r.b, 2), hex(r.x, 4), hex(r.s, 4), hex(r.cc, 2)};
    d.flag_digits = flag_digits(r.cc);
    debugger_refresh_io_ports(d, m);
}

void debugger_refresh_io_ports(DebuggerState& d, Machine& m) {
    char line[line_buffer_size];
    d.io_ports.clear();
    for (int32_t address : {0x8000, 0x8010}) {
        format_dump_line(m, line, address);
        d.io_ports.push_back(line);
    }
}

// Besides the listing this sets `step_over_address` from the first line, so the list must start at
// the PC for a step over to use the right address.
void debugger_fill_pc_list(DebuggerState& d, Machine& m, uint16_t start) {
    char line[line_buffer_size];
    d.pc_list.clear();
    int32_t address = start;
    for (int k = 0; k < debugger_pc_list_lines; ++k) {
        int32_t next = disassemble_line(m, line, address);
        if (k == 0) {
            // A call (JSR, BSR) returns to the next instruction. The shifts that carry the
            // same letters (LSR, ASR and their forms) simply stop after themselves.
            d.step_over_address = -1;
            // For a three-byte JSR at $C000 this is $C003. The mask wraps an instruction that ends
            // at the top of memory round to $0000; -1 is left to mean "not a call".
            if (std::string_view(line).find("SR") != std::string_view::npos)
                d.step_over_address = next & 0xFFFF;
        }
        d.pc_list.push_back(upper(line));
        address = next;
    }
}

void debugger_show_break_address(DebuggerState& d, const Settings& s) {
    d.break_box = hex(s.debug_break_address, 4);
}

// Every box is read into the processor before the refresh, which rewrites the boxes from the
// registers and would otherwise discard what was typed. The list then starts from the new PC.
void debugger_confirm(DebuggerState& d, Machine& m) {
    Registers& r = m.regs;
    r.x = static_cast<uint16_t>(parse_hex_box(d.registers.x, 4));
    r.s = static_cast<uint16_t>(parse_hex_box(d.registers.s, 4));
    r.pc = static_cast<uint16_t>(parse_hex_box(d.registers.pc, 4));
    r.a = static_cast<uint8_t>(parse_hex_box(d.registers.a, 2));
    r.b = static_cast<uint8_t>(parse_hex_box(d.registers.b, 2));
    // Bits 7 and 6 of a 6803's CC always read 1, whatever is typed.
    r.cc = static_cast<uint8_t>(parse_hex_box(d.registers.cc, 2) | cc_fixed);
    debugger_refresh_registers(d, m);
    debugger_fill_pc_list(d, m, r.pc);
}

// Writes nothing to the processor: the typed text is simply replaced by the current register
// values.
void debugger_cancel(DebuggerState& d, Machine& m) {
    debugger_refresh_registers(d, m);
}

// Takes the break address from its box, stores it in the settings and arms the watch with it, then
// acts by run mode. Step over and go only set `running`; the instructions themselves are run by
// later calls of debugger_tick.
void debugger_exec(DebuggerState& d, Machine& m, Settings& s) {
    uint16_t address = static_cast<uint16_t>(parse_hex_box(d.break_box, 4));
    s.debug_break_address = address;
    m.watch_address = address;
    m.watch_hit = 0;
    debugger_show_break_address(d, s);
    // Refreshed before the switch because step over reads `step_over_address`, which this call
    // works out for the current PC.
    debugger_fill_pc_list(d, m, m.regs.pc);
    switch (d.run_mode) {
    case RunMode::next_step: debugger_single_step(d, m, s); break;
    case RunMode::step_over:
        if (d.step_over_address < 0) {
            debugger_single_step(d, m, s);
        } else {
            // The run ends where the call returns; the "At" box keeps the break address.
            m.watch_address = static_cast<uint16_t>(d.step_over_address);
            debugger_show_break_address(d, s);
            d.running = true;
        }
        break;
    case RunMode::go: d.running = true; break;
    }
}

// Runs one instruction whatever the break settings. The workbench's verdict is not needed here, as
// the machine halts after the step anyway.
void debugger_single_step(DebuggerState& d, Machine& m, const Settings& s) {
    d.running = false;
    uint16_t before = m.regs.pc;
    // Fetched before the step, since afterwards the PC has moved and the instruction may have
    // overwritten its own opcode.
    uint8_t opcode = debugger_peek(m, before);
    if (d.workbench) workbench_before_step(*d.workbench, m);
    step(m, s);
    if (d.workbench) workbench_after_step(*d.workbench, m, before, opcode);
    debugger_refresh_registers(d, m);
    debugger_fill_pc_list(d, m, m.regs.pc);
    present_frame(m);
}

// Runs up to debugger_tick_steps instructions and returns how many were run, 0 when not running.
// After each one the single break address is tested first, then the workbench's stop; the first
// that applies ends the run and the tick.
int debugger_tick(DebuggerState& d, Machine& m, const Settings& s) {
    if (!d.running) return 0;
    for (int k = 1; k <= debugger_tick_steps; ++k) {
        uint16_t before = m.regs.pc;
        uint8_t opcode = d.workbench ? debugger_peek(m, before) : 0;
        if (d.workbench) workbench_before_step(*d.workbench, m);
        // Cleared before every step, so a value of 1 (read) or 2 (write) found below comes from
        // this instruction and not an earlier one.
        m.watch_hit = 0;
        step(m, s);
        WorkbenchStop extra = d.workbench ? workbench_after_step(*d.workbench, m, before, opcode)
                                          : WorkbenchStop::none;
        if (m.regs.pc == m.watch_address) {
            m.watch_hit = 3;
            if (d.break_on_exec) {
                stop_at(d, m, m.watch_address);
                return k;
            }
            // Not a stop: a read or write of the address by this same step is ignored.
            m.watch_hit = 0;
        } else if ((m.watch_hit == 1 && d.break_on_read) ||
                   (m.watch_hit == 2 && d.break_on_write)) {
            // The list starts at the instruction that made the access; the registers show
            // the state after it.
            stop_at(d, m, before);
            return k;
        } else {
            m.watch_hit = 0;
        }
        // Reached only if the break address did not stop the run. `stop_index` is used only when
        // the stop is a breakpoint, which the && below ensures by testing that first.
        if (extra != WorkbenchStop::none) {
            // A read or write breakpoint lists from the instruction that made the access.
            bool access =
                extra == WorkbenchStop::breakpoint &&
                d.workbench->breakpoints[static_cast<size_t>(d.workbench->stop_index)].kind !=
                    BreakKind::execute;
            stop_at(d, m, access ? before : m.regs.pc);
            return k;
        }
    }
    // A full tick updates the registers but not the instruction list, which is rebuilt when the
    // run stops.
    debugger_refresh_registers(d, m);
    return debugger_tick_steps;
}

// Rebuilding the list also renews `step_over_address`, which is out of date after a run.
void debugger_stop(DebuggerState& d, Machine& m) {
    d.running = false;
    debugger_fill_pc_list(d, m, m.regs.pc);
}

// Fills both boxes and both lists from the stored dump address, overwriting typed text. Callers
// that want that text must read it first.
void debugger_refresh_dump_group(DebuggerState& d, Machine& m, const Settings& s) {
    uint16_t start = s.debug_dump_address;
    d.dump_value_box = hex(mem_peek(m, start), 2);
    d.dump_address_box = hex(start, 4);
    int32_t limit = start + debugger_listing_bytes;
    // The limit is exclusive and capped, so no line starts at $FFFF; with that as the start
    // address both lists are empty.
    if (limit > 0xFFFF) limit = 0xFFFF;

    fill_listing(d.dump_listing, m, start, limit);

    char line[line_buffer_size];
    d.dump_hex_list.clear();
    for (int32_t address = start; address < limit; address += dump_line_bytes) {
        format_dump_line(m, line, address);
        d.dump_hex_list.push_back(line);
    }
}

void debugger_refresh(DebuggerState& d, Machine& m, Settings& s) {
    s.debug_dump_address = static_cast<uint16_t>(parse_hex_box(d.dump_address_box, 4));
    debugger_refresh_dump_group(d, m, s);
}

// Both boxes are read before the refresh rewrites them. The address then moves on by one, so
// successive calls fill consecutive bytes.
void debugger_modify(DebuggerState& d, Machine& m, Settings& s) {
    s.debug_dump_address = static_cast<uint16_t>(parse_hex_box(d.dump_address_box, 4));
    uint8_t value = static_cast<uint8_t>(parse_hex_box(d.dump_value_box, 2));
    mem_write(m, s.debug_dump_address, value);
    // The cast wraps the address, so after $FFFF comes $0000.
    s.debug_dump_address = static_cast<uint16_t>(s.debug_dump_address + 1);
    debugger_refresh_dump_group(d, m, s);
}

// Copies a file into memory from the dump address and counts what became of its bytes. Empty
// paths, and paths that are not regular files, leave `loaded` false; the dump group is refreshed
// in every case.
BinaryLoad load_binary_file(DebuggerState& d, Machine& m, const Settings& s,
                            const std::string& path) {
    BinaryLoad result;
    std::error_code error;
    if (!path.empty() && std::filesystem::is_regular_file(path, error)) {
        std::ifstream file(path, std::ios::binary);
        if (file) {
            result.loaded = true;
            uint64_t size = std::filesystem::file_size(path, error);
            if (error) size = 0;
            result.bytes = size;
            uint32_t address = static_cast<uint16_t>(s.debug_dump_address);
            // From $FFFE there is room for 2 bytes, so a 5-byte file has 2 read and 3 reported as
            // beyond the top.
            uint64_t room = 0x10000 - address; // bytes up to and including $FFFF
            char chunk[4096];
            while (room > 0) {
                file.read(chunk, std::streamsize(std::min<uint64_t>(sizeof chunk, room)));
                std::streamsize n = file.gcount();
                if (n <= 0) break;
                for (std::streamsize k = 0; k < n; ++k, ++address) {
                    // Only RAM below $8000 is written, directly and not through mem_write. Other
                    // bytes still advance the address, so the rest of the file keeps its place: 4
                    // bytes at $7FFE, with RAM up to $8000, give 2 loaded and 2 skipped.
                    if (address < 0x8000 && address < uint32_t(m.ram_top)) {
                        m.ram[address] = static_cast<uint8_t>(chunk[k]);
                        ++result.to_ram;
                    } else {
                        ++result.skipped;
                    }
                }
                room -= uint64_t(n);
            }
            uint64_t taken = result.to_ram + result.skipped;
            // The guard prevents an unsigned wrap when the size is unknown and was set to 0, or is
            // less than what was read.
            result.beyond_top = size > taken ? size - taken : 0;
            // Bytes copied before the error stay in RAM, and the counts still describe them.
            if (file.bad()) result.loaded = false; // a read error midway: say so
        }
    }
    debugger_refresh_dump_group(d, m, s);
    return result;
}

// Language 0 is French, any other value English. The skipped and beyond-top parts appear only when
// their counts are not zero, as in "2 bytes loaded into RAM from $7ffe; 2 skipped (I/O page, ROM
// or no memory)".
std::string binary_load_report(const BinaryLoad& load, uint16_t from, int language) {
    bool fr = language == 0;
    char text[256];
    std::snprintf(text, sizeof text,
                  fr ? "%llu octets chargés en RAM depuis $%04x"
                     : "%llu bytes loaded into RAM from $%04x",
                  static_cast<unsigned long long>(load.to_ram), from);
    std::string report = text;
    if (load.skipped > 0) {
        std::snprintf(text, sizeof text,
                      fr ? " ; %llu ignorés (page d'E/S, ROM ou pas de mémoire)"
                         : "; %llu skipped (I/O page, ROM or no memory)",
                      static_cast<unsigned long long>(load.skipped));
        report += text;
    }
    if (load.beyond_top > 0) {
        std::snprintf(text, sizeof text,
                      fr ? " ; %llu au-delà de $ffff non chargés"
                         : "; %llu beyond $ffff not loaded",
                      static_cast<unsigned long long>(load.beyond_top));
        report += text;
    }
    return report;
}

bool list_offers_copy(DebuggerControl control) {
    return control == DebuggerControl::pc_list ||
           control == DebuggerControl::dump_disassembly_list ||
           control == DebuggerControl::dump_hex_list;
}

// Joins the selected lines in list order, each ended by CR LF, with tabs turned into spaces. If
// the two vectors differ in length, the extra entries of the longer one are ignored.
std::string copy_selection(const std::vector<std::string>& lines,
                           const std::vector<bool>& selected) {
    std::string text;
    for (size_t k = 0; k < lines.size() && k < selected.size(); ++k) {
        if (!selected[k]) continue;
        const std::string& line = lines[k];
        // Lines are copied whole or not at all. The first that does not fit ends the copy, so a
        // shorter line further down is not taken in its place.
        if (line.size() + text.size() > static_cast<size_t>(clipboard_text_limit)) break;
        for (char c : line) text.push_back(c == '\t' ? ' ' : c);
        text += "\r\n";
    }
    return text;
}
