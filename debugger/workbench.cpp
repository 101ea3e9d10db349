/*
 * Drives the debugger's extras through one Workbench that its functions share. Opening installs an
 * access log that the machine fills through a raw pointer. Around each instruction, one hook
 * records history and disassembles the instruction for the trace, and the next completes the trace
 * line and decides from the registers, the logged accesses and the breakpoint list whether the run
 * ends. Built-in and user symbols are merged into one table, rebuilt on opening and on loading a
 * symbol file. Going backwards ends forward runs and the trace, then lets the history replay
 * single steps, with a stop test kept separate from the forward one.
 */
#include "debugger/workbench.h"

#include "core/cpu.h"
#include "debugger/debugger.h"
#include "debugger/disassembler.h"
#include "rom/basic8/basic8_rom.h"
#include "rom/firmware.h"
#include "rom/firmware_symbols.h"
#include "rom/monitor/monitor_rom.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// Only these two opcodes can end a step out; another instruction that raises S does not.
constexpr uint8_t op_rts = 0x39;
constexpr uint8_t op_rti = 0x3B;
// The column where the disassembler writes an instruction's operand.
constexpr size_t operand_column = 21;

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    // The cast matters: tolower is undefined for a negative char, which a non-ASCII byte can be.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// `digits` hex digits at `at`, or -1.
int32_t hex_at(const std::string& s, size_t at, int digits) {
    // Text that ends too early gives -1 instead of a shorter number, so callers can probe fixed
    // columns of any line. They ask for at most 4 digits, so a real value (up to 65535) cannot be
    // mistaken for -1.
    if (at + static_cast<size_t>(digits) > s.size()) return -1;
    int32_t v = 0;
    for (int k = 0; k < digits; ++k) {
        int d = hex_digit(s[at + static_cast<size_t>(k)]);
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v;
}

std::string hex4(unsigned v) {
    char buf[8];
    // The mask limits the number to four digits, so `$`, digits and terminator take 6 of the 8
    // bytes.
    std::snprintf(buf, sizeof buf, "$%04X", v & 0xFFFF);
    return buf;
}

// Second half of a trace line: the text was stored before the instruction ran, and the registers
// are added now. An empty pending text means no instruction was captured for this trace, so
// nothing is written.
void finish_trace_line(Workbench& w, const Machine& m) {
    TraceFile& t = w.trace;
    if (!t.file || t.pending.empty()) return;
    std::string line = trace_line(t.pending, m.regs);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), t.file);
    t.pending.clear();
    ++t.written;
    // A remaining count of 0 means no limit, hence the first test. With a count of 1, this line
    // brings it to 0 and closes the file.
    if (t.remaining > 0 && --t.remaining == 0) trace_stop(w);
}

} // namespace

uint8_t debugger_peek(const Machine& m, uint16_t address) {
    return mem_peek(m, address);
}

void workbench_merge_symbols(Workbench& w) {
    // Clearing first drops names that neither source has any more. The user's table must be added
    // last, because the table being added wins when both hold the same name.
    w.symbols.clear();
    w.symbols.add_all(w.builtin);
    w.symbols.add_all(w.user);
}

void workbench_open(Workbench& w, Machine& m, MappedImages images) {
    // A fresh log (made on the heap: it is too large for a temporary on the stack).
    w.log = std::make_unique<AccessLog>();
    // Replacing `w.log` has just freed any earlier log, so the machine's pointer must be set anew
    // before it runs another instruction.
    m.access_log = w.log.get();
    // Only the built-in labels are dropped, since other images may be mapped this time. The user's
    // symbols survive reopening.
    w.builtin.clear();
    if (images.basic14) w.builtin.add_all(builtin_basic14_symbols, builtin_basic14_symbols_count);
    if (images.basic8) w.builtin.add_all(builtin_basic8_symbols, builtin_basic8_symbols_count);
    if (images.monitor) w.builtin.add_all(builtin_monitor_symbols, builtin_monitor_symbols_count);
    workbench_merge_symbols(w);
    workbench_cancel_runs(w);
    w.last_stop = WorkbenchStop::none;
    w.stop_index = -1;
    stopwatch_reset(w, m);
}

void workbench_close(Workbench& w, Machine& m) {
    // Detaches the log only if it is this workbench's own. The log object is kept, so the last
    // writers can still be looked up until the next opening.
    if (m.access_log == w.log.get()) m.access_log = nullptr;
    history_stop(w.history);
    trace_stop(w);
    workbench_cancel_runs(w);
}

void workbench_before_step(Workbench& w, Machine& m) {
    history_before_step(w.history, m);
    if (!w.trace.file) return;
    char line[line_buffer_size];
    // Must happen before the instruction runs: afterwards PC has moved on, and the program may
    // have overwritten its own code.
    disassemble_line(m, line, m.regs.pc);
    w.trace.pending = line;
}

WorkbenchStop workbench_after_step(Workbench& w, Machine& m, uint16_t pc_before, uint8_t opcode) {
    (void)pc_before;
    history_after_step(w.history, m);
    // Comes before the stop tests so that the instruction causing a stop is written before the
    // trace is closed below.
    finish_trace_line(w, m);
    // Later tests overwrite earlier ones: a breakpoint takes precedence over a finished step out,
    // and that over a reached line.
    WorkbenchStop stop = WorkbenchStop::none;
    if (w.run_to_address >= 0 && m.regs.pc == w.run_to_address) stop = WorkbenchStop::run_to;
    // S must rise strictly above its starting value, which passes over nested calls. Started at
    // S=$01F0, a nested call pushes its return address, leaving $01EE, and its RTS brings back
    // $01F0, which does not stop. The subroutine's own RTS gives $01F2, which does.
    if (w.step_out_stack >= 0 && (opcode == op_rts || opcode == op_rti) &&
        m.regs.s > w.step_out_stack)
        stop = WorkbenchStop::step_out;
    std::vector<MemoryAccess> accesses;
    if (w.log) accesses.assign(w.log->accesses, w.log->accesses + w.log->count);
    auto peek = [&m](uint16_t a) { return debugger_peek(m, a); };
    int hit = check_breakpoints(w.breakpoints, m.regs.pc, accesses, m.regs, peek);
    if (hit >= 0) {
        stop = WorkbenchStop::breakpoint;
        w.stop_index = hit;
    }
    if (stop != WorkbenchStop::none) {
        w.last_stop = stop;
        // Whatever ended the run, both targets are dropped, so a breakpoint hit on the way also
        // abandons a pending step out or run to a line.
        workbench_cancel_runs(w);
        // An unlimited trace ends with the run; a counted one stays open and continues with the
        // next run until its lines are used up.
        if (w.trace.file && w.trace.remaining <= 0) trace_stop(w);
    }
    return stop;
}

void workbench_start_step_out(Workbench& w, const Machine& m) {
    w.step_out_stack = m.regs.s;
}

void workbench_start_run_to(Workbench& w, uint16_t address) {
    w.run_to_address = address;
}

void workbench_cancel_runs(Workbench& w) {
    // -1 lies outside the 16-bit range, whereas 0 would be a valid address or stack value.
    w.run_to_address = -1;
    w.step_out_stack = -1;
}

std::string label_operands(const SymbolTable& symbols, const std::string& line) {
    if (symbols.empty() || line.size() <= operand_column) return line;
    size_t at = operand_column;
    int32_t address = -1;
    size_t digits_at = 0;
    int digits = 0;
    // The four digits must end the operand. `$f800` followed by a blank qualifies, but `$1234,X`
    // does not, because of the comma.
    if (line[at] == '$' && hex_at(line, at + 1, 4) >= 0 &&
        (line.size() == at + 5 || line[at + 5] == ' ')) {
        digits_at = at;
        digits = 4;
        address = hex_at(line, at + 1, 4);
    } else if (line[at] == '/' && line.size() > at + 3 && line[at + 1] == '$') {
        // In `/$80` the slash stays and the label replaces `$80`. If the two characters are not
        // hex digits, the address stays negative and the line is returned unchanged below.
        digits_at = at + 1;
        digits = 2;
        address = hex_at(line, at + 2, 2);
    }
    if (address < 0) return line;
    const std::string* label = symbols.label_at(static_cast<uint16_t>(address));
    if (!label) return line;
    std::string out = line.substr(0, digits_at) + *label;
    // The extra 1 skips the `$`. For `$f800` at column 21, the text resumes at column 26.
    out += line.substr(digits_at + 1 + static_cast<size_t>(digits));
    // Trailing blanks of the fixed-width line make room for the longer operand.
    while (out.size() > line.size() && !out.empty() && out.back() == ' ') out.pop_back();
    // A shorter label is padded back to the old width. A longer one first uses up trailing blanks,
    // and the line grows only when those run out.
    if (out.size() < line.size()) out.resize(line.size(), ' ');
    return out;
}

std::vector<std::string> with_label_lines(const SymbolTable& symbols,
                                          const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    out.reserve(lines.size());
    for (const auto& line : lines) {
        // A line that does not start with four hex digits gets no label row, but its operand is
        // still examined. Added rows shift the indexes, so a row number in the result is not an
        // index into `lines`; `listing_row_address` finds the address of a row.
        int32_t address = hex_at(line, 0, 4);
        if (address >= 0) {
            if (const std::string* label = symbols.label_at(static_cast<uint16_t>(address)))
                out.push_back(*label + ":");
        }
        out.push_back(label_operands(symbols, line));
    }
    return out;
}

int32_t last_writer(const Workbench& w, uint16_t address) {
    // The written flag is needed because 0 is also a possible writer address.
    if (!w.log || !w.log->written[address]) return -1;
    return w.log->writer_pc[address];
}

std::string written_by_text(const Workbench& w, uint16_t address, int language) {
    bool fr = language == 0;
    int32_t pc = last_writer(w, address);
    if (pc < 0)
        return fr ? "non écrit depuis l'ouverture de la mise au point"
                  : "not written since the debugger opened";
    std::string text = (fr ? "écrit par " : "written by ") + hex4(static_cast<unsigned>(pc));
    std::string name = w.symbols.describe(static_cast<uint16_t>(pc));
    if (!name.empty()) text += " " + name;
    // `w.log` cannot be null here: `last_writer` would have returned -1.
    text += (fr ? " au cycle " : " at cycle ") + std::to_string(w.log->writer_cycle[address]);
    return text;
}

void stopwatch_reset(Workbench& w, const Machine& m) {
    w.stopwatch_start = m.cycle_count;
}

std::string stopwatch_text(const Workbench& w, const Machine& m, int clock_khz, int language) {
    // If the machine's counter is now below the start value, 0 is shown, since the unsigned
    // subtraction would wrap to a huge number.
    uint64_t cycles = m.cycle_count >= w.stopwatch_start ? m.cycle_count - w.stopwatch_start : 0;
    std::string digits = std::to_string(cycles), grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever a multiple of three digits remains. For 12345 that is at i=2,
        // with 3 digits left, giving 12,345.
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    char buf[64];
    // Cycles divided by kilohertz are milliseconds: 12345 cycles at 1000 kHz take 12.345 ms. A
    // clock of 0 or less shows 0 instead of dividing.
    double ms = clock_khz > 0 ? static_cast<double>(cycles) / clock_khz : 0.0;
    std::snprintf(buf, sizeof buf, " cycles  %.3f ms", ms);
    std::string text = grouped + buf;
    if (language == 0) // 12 345 cycles  12,345 ms
        for (size_t i = 0; i < text.size(); ++i) {
            // Both changes share one pass, so a decimal point turned into a comma is not then
            // turned into a blank.
            if (text[i] == ',')
                text[i] = ' ';
            else if (text[i] == '.')
                text[i] = ',';
        }
    return text;
}

bool trace_start(Workbench& w, const std::string& path, int64_t count, std::string& error) {
    // The old trace is closed first, so restarting on the same path does not truncate a file still
    // being written. If the new file cannot be opened, no trace is left running.
    trace_stop(w);
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        error = std::strerror(errno);
        return false;
    }
    w.trace.file = f;
    w.trace.path = path;
    w.trace.remaining = count > 0 ? count : 0;
    w.trace.written = 0;
    w.trace.pending.clear();
    return true;
}

void trace_stop(Workbench& w) {
    // May be called with no trace open, as several callers do. Path and written count are kept, so
    // they can still be read after the end.
    if (w.trace.file) std::fclose(w.trace.file);
    w.trace.file = nullptr;
    w.trace.pending.clear();
    w.trace.remaining = 0;
}

std::string trace_line(const std::string& disassembly, const Registers& r) {
    std::string line = disassembly;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    // Padding lines up the register columns; a longer disassembly is not cut.
    if (line.size() < disassembly_line_length) line.resize(disassembly_line_length, ' ');
    char flags[7] = "HINZVC";
    const uint8_t masks[6] = {cc_h, cc_i, cc_n, cc_z, cc_v, cc_c};
    // A clear flag's letter becomes a dot: with only Z and C set the text is `...Z.C`.
    for (int k = 0; k < 6; ++k)
        if (!(r.cc & masks[k])) flags[k] = '.';
    char buf[96];
    std::snprintf(buf, sizeof buf, " A=%02X B=%02X X=%04X S=%04X CC=%02X %s", r.a, r.b, r.x, r.s,
                  r.cc, flags);
    return line + buf;
}

std::string symbols_path_for(const std::string& binary_path) {
    // Only a dot inside the file name counts as an extension, and not as its first character.
    // `a/demo.bin` gives `a/demo.sym`, while `a.b/demo` and `a/.demo` simply get `.sym` appended.
    size_t slash = binary_path.find_last_of('/');
    size_t dot = binary_path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
        dot == (slash == std::string::npos ? 0 : slash + 1))
        return binary_path + ".sym";
    return binary_path.substr(0, dot) + ".sym";
}

bool load_user_symbols(Workbench& w, const std::string& path, SymbolReadReport& report,
                       std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = std::strerror(errno);
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    // The names are added to those already in `user`, which is not cleared first. The merged table
    // must then be rebuilt, or lookups would miss them.
    report = read_symbol_text(text.str(), w.user);
    workbench_merge_symbols(w);
    return true;
}

bool save_user_symbols(const Workbench& w, std::string& error) {
    if (w.user_symbols_path.empty()) {
        error = "no file";
        return false;
    }
    // The temporary file sits beside the target, so the rename stays within one directory, and the
    // process id keeps two running programs from sharing it.
    std::string tmp = w.user_symbols_path + ".tmp-" + std::to_string(getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << w.user.to_text();
        // Buffered data may fail only when flushed, so the stream is tested after this. On failure
        // the existing symbol file has not been touched.
        out.flush();
        if (!out) {
            error = std::strerror(errno);
            std::remove(tmp.c_str());
            return false;
        }
    }
    if (std::rename(tmp.c_str(), w.user_symbols_path.c_str()) != 0) {
        error = std::strerror(errno);
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

void debugger_step_out(DebuggerState& d, Workbench& w, const Machine& m) {
    // Must come before the start call, as it resets both targets and would erase the new one. It
    // also keeps an earlier run to a line from ending this one.
    workbench_cancel_runs(w);
    workbench_start_step_out(w, m);
    d.running = true;
}

void debugger_run_to(DebuggerState& d, Workbench& w, uint16_t address) {
    workbench_cancel_runs(w);
    workbench_start_run_to(w, address);
    d.running = true;
}

int32_t listing_row_address(const std::vector<std::string>& rows, size_t row) {
    for (size_t k = row; k < rows.size(); ++k) {
        int32_t address = hex_at(rows[k], 0, 4);
        // The blank after the digits tells a code row from a label row such as `FACE:`, whose name
        // also reads as hex.
        if (address >= 0 && rows[k].size() > 4 && rows[k][4] == ' ') return address;
        // Only a row ending in a colon passes the search on to the next row. Any other row without
        // an address ends it, as does the end of the list.
        if (rows[k].empty() || rows[k].back() != ':') return -1;
    }
    return -1;
}

MappedImages mapped_builtin_images(const Machine& m) {
    MappedImages images;
    // Each configuration is compared only with the images it can hold, at their offsets in the ROM
    // window; other values leave every flag false. BASIC 8 and the monitor are judged separately,
    // so one can match while the other is a user's.
    if (m.rom_config == 1) {
        images.basic14 = std::memcmp(m.rom_window + (0xC800 - rom_window_base), builtin_basic14,
                                     basic14_rom_bytes) == 0;
    } else if (m.rom_config == 0) {
        images.basic8 = std::memcmp(m.rom_window, builtin_basic8, basic8_rom_bytes) == 0;
        images.monitor = std::memcmp(m.rom_window + (0xF800 - rom_window_base), builtin_monitor,
                                     monitor_rom_bytes) == 0;
    }
    return images;
}

std::string io_page_text(const Machine& m, int language) {
    bool fr = language == 0;
    const uint8_t* io = m.io_page;
    char buf[96];
    uint8_t key = io[6];
    // Bit 7 marks a waiting key. Reading the array directly leaves that state as it is.
    if (io[7] & 0x80) {
        // Only printable ASCII is also shown as a character: $41 appears with 'A', but $0D as a
        // number alone.
        if (key >= 0x20 && key < 0x7F)
            std::snprintf(buf, sizeof buf,
                          fr ? "touche $%02X '%c' en attente" : "key $%02X '%c' waiting", key, key);
        else
            std::snprintf(buf, sizeof buf, fr ? "touche $%02X en attente" : "key $%02X waiting",
                          key);
    } else {
        std::snprintf(buf, sizeof buf, fr ? "aucune touche en attente" : "no key waiting");
    }
    std::string text = buf;
    std::snprintf(buf, sizeof buf, fr ? ", dernier code écran $%02X" : ", last screen code $%02X",
                  io[4]);
    return text + buf;
}

namespace {

std::string grouped(uint64_t v) {
    std::string digits = std::to_string(v), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

HistoryStep history_step(const Workbench& w) {
    bool stop = w.stop_on_invalid_opcode;
    // The flag is copied into the callback, which therefore does not depend on the workbench
    // afterwards.
    return [stop](Machine& m) {
        // Cleared before each step so that a hit seen afterwards belongs to that step;
        // `workbench_would_stop` relies on this.
        m.watch_hit = 0;
        run_slice(m, 1, stop);
    };
}

// Common frame for the three backward commands. Forward targets and the trace are ended first,
// because the replay runs instructions again. The registers, listing and screen are refreshed even
// when `f` reports failure.
template <class F> bool going_back(DebuggerState& d, Workbench& w, Machine& m, F f) {
    d.running = false;
    workbench_cancel_runs(w);
    trace_stop(w);
    bool ok = f(history_step(w));
    debugger_refresh_registers(d, m);
    debugger_fill_pc_list(d, m, m.regs.pc);
    if (m.devices.present_frame) m.devices.present_frame(m.devices.context);
    return ok;
}

} // namespace

bool workbench_would_stop(const Workbench& w, const DebuggerState& d, const Machine& m) {
    if (d.break_on_exec && m.regs.pc == m.watch_address) return true;
    // Read and write hits are ignored while PC stands on the watched address itself.
    if (m.regs.pc != m.watch_address &&
        ((m.watch_hit == 1 && d.break_on_read) || (m.watch_hit == 2 && d.break_on_write)))
        return true;
    std::vector<MemoryAccess> accesses;
    if (w.log) accesses.assign(w.log->accesses, w.log->accesses + w.log->count);
    auto peek = [&m](uint16_t a) { return debugger_peek(m, a); };
    for (const Breakpoint& b : w.breakpoints) {
        if (!b.enabled) continue;
        bool hit = false;
        if (b.kind == BreakKind::execute) {
            hit = b.range.contains(m.regs.pc);
        } else {
            // An access breakpoint matches either direction. Otherwise the kind must agree with
            // the access: a write breakpoint needs a write, and the remaining kind a read.
            for (const auto& a : accesses)
                if (b.range.contains(a.address) &&
                    (b.kind == BreakKind::access || (b.kind == BreakKind::write) == a.write))
                    hit = true;
        }
        // The condition is evaluated only once the place matches, using the registers as they are
        // after the instruction.
        if (hit && b.condition.evaluate(m.regs, peek)) return true;
    }
    return false;
}

bool debugger_step_back(DebuggerState& d, Workbench& w, Machine& m) {
    return going_back(
        d, w, m, [&](const HistoryStep& step) { return history_step_back(w.history, m, step); });
}

bool debugger_step_back_over(DebuggerState& d, Workbench& w, Machine& m) {
    return going_back(d, w, m, [&](const HistoryStep& step) {
        return history_step_back_over(w.history, m, step);
    });
}

bool debugger_run_back(DebuggerState& d, Workbench& w, Machine& m) {
    return going_back(d, w, m, [&](const HistoryStep& step) {
        // The test is given the machine state that the history passes in, together with the
        // current breakpoint settings.
        return history_run_back(w.history, m, step,
                                [&](const Machine& mm) { return workbench_would_stop(w, d, mm); });
    });
}

std::string history_text(const Workbench& w, const Machine& m, int language) {
    // Without an active history and a way to save states there is nothing to go back to, so the
    // text is empty.
    if (!w.history.active || !w.history.hooks.save) return "";
    return (language == 0 ? "retour possible sur " : "back ") +
           grouped(history_reach_instructions(w.history)) + " instructions, " +
           grouped(history_reach_cycles(w.history, m)) + " cycles (" +
           grouped(history_bytes(w.history) / 1024) + (language == 0 ? " Ko)" : " KB)");
}
