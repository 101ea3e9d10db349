// The debugger's workbench: what it offers beyond the described run control, as plain logic
// the dialog shows. Symbols (the built-in images' labels and the user's own), a list of
// breakpoints with conditions, step out and run to a line, the last writer of every byte, a
// cycle stopwatch and a trace to a text file.
//
// How it is driven: `workbench_open` when the debugger opens (it starts the machine's access
// log) and `workbench_close` when it closes (the log stops, so the machine runs at full speed
// again). The run control calls `workbench_before_step` and `workbench_after_step` around every
// instruction it runs; `workbench_after_step` tells whether a breakpoint of the list, a step
// out or a run to a line ends the run. Every memory read made here is a peek: no view or check
// takes a byte from the tape or changes a device.
#pragma once

#include "core/machine.h"
#include "debugger/breakpoints.h"
#include "debugger/history.h"
#include "debugger/symbols.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// Which built-in images are mapped (a user's dump has no built-in symbols).
struct MappedImages {
    bool basic14 = false;
    bool basic8 = false;
    bool monitor = false;
};

struct TraceFile {
    std::FILE* file = nullptr;
    int64_t remaining = 0; // lines still to write; the trace closes at 0
    uint64_t written = 0;
    std::string path;
    std::string pending; // the instruction about to run, before its registers are known
};

enum class WorkbenchStop {
    none,
    breakpoint, // `stop_index` names it
    step_out,   // the subroutine returned
    run_to,     // the chosen line was reached
};

struct Workbench {
    SymbolTable builtin;           // labels of the mapped built-in images
    SymbolTable user;              // loaded or added by the user
    SymbolTable symbols;           // both; the user's names win
    std::string user_symbols_path; // where the user's symbols are kept (NAME.sym), or empty
    std::vector<Breakpoint> breakpoints;
    std::unique_ptr<AccessLog> log;

    // Runs that end by themselves: -1 when not asked for.
    int32_t run_to_address = -1;
    int32_t step_out_stack = -1; // S when the step out began

    WorkbenchStop last_stop = WorkbenchStop::none;
    int stop_index = -1;

    uint64_t stopwatch_start = 0; // the machine's cycle count at the last reset
    TraceFile trace;
    History history;                     // for going backwards; active once its hooks are set
    bool stop_on_invalid_opcode = false; // how the run control runs its steps
};

// A byte of memory as the debugger's checks see it, read without side effects.
uint8_t debugger_peek(const Machine& m, uint16_t address);

// Starts the access log and loads the symbols of the mapped built-in images.
void workbench_open(Workbench& w, Machine& m, MappedImages images);
// Stops the access log and closes a trace in progress.
void workbench_close(Workbench& w, Machine& m);
// Rebuilds `symbols` from `builtin` and `user`.
void workbench_merge_symbols(Workbench& w);

// Around each instruction the run control runs.
void workbench_before_step(Workbench& w, Machine& m);
WorkbenchStop workbench_after_step(Workbench& w, Machine& m, uint16_t pc_before, uint8_t opcode);

// A step out from the current subroutine: runs until an RTS or RTI takes the stack above
// where it is now.
void workbench_start_step_out(Workbench& w, const Machine& m);
void workbench_start_run_to(Workbench& w, uint16_t address);
void workbench_cancel_runs(Workbench& w);

// A disassembly line ("c009 bdf800    JSR   $f800    ") with its branch, jump or memory
// operand replaced by a label where one names that address exactly.
std::string label_operands(const SymbolTable& symbols, const std::string& line);
// Lines for a listing: before each line whose address has a label, a "NAME:" line. `lines`
// start with their address in hex, as the disassembler writes them.
std::vector<std::string> with_label_lines(const SymbolTable& symbols,
                                          const std::vector<std::string>& lines);

// "written by $C9E2 PUTCHR+3 at cycle 123456", or "not written since the debugger opened".
// `language` 0 French, 1 English, as in the settings (also for the texts below).
std::string written_by_text(const Workbench& w, uint16_t address, int language = 1);
// The PC of the last writer of `address`, or -1.
int32_t last_writer(const Workbench& w, uint16_t address);

// Cycles since the stopwatch's reset and what they take at `clock_khz`:
// "12,345 cycles  12.345 ms".
std::string stopwatch_text(const Workbench& w, const Machine& m, int clock_khz, int language = 1);
void stopwatch_reset(Workbench& w, const Machine& m);

// Opens `path` for a trace of the next `count` instructions (count <= 0: until the next stop).
// Returns false, with the system's reason in `error`, when the file cannot be written.
bool trace_start(Workbench& w, const std::string& path, int64_t count, std::string& error);
void trace_stop(Workbench& w);

// Symbol files. The user's symbols for a binary loaded from PATH live in PATH with the
// extension replaced by ".sym".
std::string symbols_path_for(const std::string& binary_path);
// Reads a symbol file into `user` (and `symbols`); false when the file cannot be read.
bool load_user_symbols(Workbench& w, const std::string& path, SymbolReadReport& report,
                       std::string& error);
// Writes the user's symbols to `user_symbols_path` (temporary file, then renamed over it).
bool save_user_symbols(const Workbench& w, std::string& error);

// One trace line: the instruction (disassembled before it ran) and the registers after it.
std::string trace_line(const std::string& disassembly, const Registers& after);

struct DebuggerState;
// Whether a breakpoint of the list or the described break address would stop after the
// instruction just run (nothing is counted): what running backwards looks for.
bool workbench_would_stop(const Workbench& w, const DebuggerState& d, const Machine& m);
// Going backwards (see history.h): false when the history does not reach that far or has no
// way of keeping states.
bool debugger_step_back(DebuggerState& d, Workbench& w, Machine& m);
bool debugger_step_back_over(DebuggerState& d, Workbench& w, Machine& m);
bool debugger_run_back(DebuggerState& d, Workbench& w, Machine& m);
// "back 1,234,567 instructions, 4,567,890 cycles (2,345 KB)"
std::string history_text(const Workbench& w, const Machine& m, int language = 1);

// Step out and run to a line: the free run of the run control, ended by the workbench.
void debugger_step_out(DebuggerState& d, Workbench& w, const Machine& m);
void debugger_run_to(DebuggerState& d, Workbench& w, uint16_t address);
// The address of a listing row as `with_label_lines` makes them (a "NAME:" row stands for the
// row after it), or -1.
int32_t listing_row_address(const std::vector<std::string>& rows, size_t row);

// The built-in images the machine has mapped now (compared byte for byte with the ones built
// into the program, so a user's dump never counts as one).
MappedImages mapped_builtin_images(const Machine& m);

// The I/O page decoded, read without side effects: the keyboard latch ("key $41 'A' waiting"
// or "no key waiting") and the last code sent to the screen.
std::string io_page_text(const Machine& m, int language = 1);
