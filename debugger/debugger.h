// The debugger's logic: register view and edit, the I/O ports lines, the disassembly at PC,
// run control with execution, read and write breakpoints on one address, and the memory dump
// group (dump and disassembly lists, byte patch, binary load, clipboard text).
//
// What is modelled: everything the debugger dialog decides. The dialog itself (widgets,
// fonts, the 100 ms timer, the confirmation box, the file chooser and the clipboard) is the
// toolkit's; it holds no logic of its own. It copies what the user typed or ticked into the
// editable fields of `DebuggerState`, calls one operation, and shows the view fields again:
// box texts, list lines, the radio button of `run_mode`. After every list fill it selects the
// list's first line. Boxes are shown with lower-case digits; typed digits may be either case. While
// `running` is set it calls `debugger_tick` every `debugger_tick_period_ms`; when an operation
// clears `running` it stops the timer.
//
// What is left out: the message texts (the dialog takes them from the message table by the
// numbers below) and the choice of file for a binary load.
//
// The machine is looked at through `mem_peek`, which has no side effects (showing the I/O
// ports or a listing over them takes no byte from a mounted tape), changed through
// `mem_write` (Modify is an explicit write, with the port's side effects) and run through
// `run_slice`. The pause state is
// reached through the machine's device seam (`paused`, `set_pause`), the screen through
// `present_frame`.
#pragma once

#include "core/machine.h"
#include "data/messages/message_names.h"
#include "settings/settings.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr int debugger_pc_list_lines = 20;
constexpr int debugger_tick_steps = 5000; // instructions at most per tick
constexpr int debugger_tick_period_ms = 100;
constexpr int debugger_listing_bytes = 4096; // the dump group shows at most this much memory
constexpr int clipboard_text_limit = 99995;  // characters gathered, CR LF included
// The I/O ports and dump lists line their tab-separated fields up with one tab stop distance
// of 10 dialog units (a horizontal dialog unit is a quarter of the average character width).
constexpr int debugger_tab_stop_dialog_units = 10;

enum class RunMode : int {
    go = 1,        // run until the break address is executed, read or written, or Stop
    next_step = 2, // one instruction
    step_over = 3, // a subroutine call runs until the instruction after it
};

// The dialog's control ids, kept as the dialog's resource numbers them.
enum class DebuggerControl : int {
    dialog = 0, // the dialog itself
    registers_group = 910,
    x_box = 911,
    s_box = 913,
    pc_box = 915,
    a_box = 916,
    b_box = 917,
    cc_box = 919,
    confirm = 920,
    cancel = 921,
    flag_digits = 922,
    io_group = 925,
    io_list = 926,
    pc_group = 927,
    pc_list = 928,
    execution_group = 930,
    break_type_label = 931,
    break_box = 932,
    exec_check = 933,
    read_check = 934,
    write_check = 935,
    go_radio = 936,
    next_step_radio = 937,
    step_over_radio = 938,
    at_label = 939,
    dump_group = 940,
    dump_disassembly_list = 941,
    dump_hex_list = 942,
    address_label = 943,
    address_box = 944,
    value_label = 945,
    value_box = 946,
    refresh = 947,
    modify = 948,
    load = 952,
    hint = 953,
    exec = 958,
    stop = 959,
};

// Labels set from the message table when the dialog opens (the dialog's own: the caption).
struct DebuggerLabel {
    DebuggerControl control;
    Message message;
};
constexpr DebuggerLabel debugger_labels[] = {
    {DebuggerControl::dialog, Message::debugger_caption},
    {DebuggerControl::registers_group, Message::debugger_registers},
    {DebuggerControl::confirm, Message::debugger_confirm},
    {DebuggerControl::cancel, Message::debugger_cancel},
    {DebuggerControl::io_group, Message::debugger_io_ports},
    {DebuggerControl::pc_group, Message::debugger_pc_list},
    {DebuggerControl::execution_group, Message::debugger_execution},
    {DebuggerControl::break_type_label, Message::debugger_break_type},
    {DebuggerControl::exec, Message::debugger_exec},
    {DebuggerControl::stop, Message::debugger_stop},
    {DebuggerControl::at_label, Message::debugger_at},
    {DebuggerControl::go_radio, Message::debugger_go},
    {DebuggerControl::next_step_radio, Message::debugger_next_step},
    {DebuggerControl::step_over_radio, Message::debugger_step_over},
    {DebuggerControl::dump_group, Message::debugger_dump},
    {DebuggerControl::address_label, Message::debugger_address},
    {DebuggerControl::value_label, Message::debugger_value},
    {DebuggerControl::refresh, Message::debugger_refresh},
    {DebuggerControl::modify, Message::debugger_modify},
    {DebuggerControl::load, Message::debugger_load},
    {DebuggerControl::hint, Message::debugger_hint},
};
// Labels that read the same in both languages.
constexpr const char* debugger_flags_label = "CC flags : H I N Z V C";

// The question asked before a copy to the clipboard.
constexpr Message copy_confirm_message = Message::copy_to_clipboard;
constexpr Message copy_confirm_caption = Message::confirm_caption;

// The texts of the six register boxes, as shown or as typed.
struct RegisterBoxes {
    std::string pc, a, b, x, s, cc;
};

struct Workbench;

struct DebuggerState {
    // The workbench's breakpoints, step out, run to, trace and access log, tested around every
    // instruction the run control runs; null: only the described break address.
    Workbench* workbench = nullptr;

    bool saved_pause = false; // the pause state when the dialog opened
    // The radio group: shown from here by every operation that shows the run mode, and
    // written here by the dialog when the user picks another button.
    RunMode run_mode = RunMode::next_step;
    int32_t step_over_address = -1; // -1, or where a call at the head of the PC list returns
    bool running = false;           // the free-running tick is alive

    // Editable controls: the dialog stores what the user typed or ticked.
    RegisterBoxes registers;
    std::string break_box; // "At": the break address, 4 hex digits
    bool break_on_exec = false;
    bool break_on_read = false;
    bool break_on_write = false;
    std::string dump_address_box; // 4 hex digits
    std::string dump_value_box;   // 2 hex digits

    // Views.
    std::string flag_digits;                // under "H I N Z V C"
    std::vector<std::string> io_ports;      // the dump lines of $8000 and $8010
    std::vector<std::string> pc_list;       // 20 disassembly lines, upper case
    std::vector<std::string> dump_listing;  // disassembly from the dump address, upper case
    std::vector<std::string> dump_hex_list; // dump lines from the dump address
};

// Box text to number, the way the register, address and value boxes are read: only the
// first `digits` characters count, parsed as base 16 by the standard conversion (leading
// blanks skipped, stops at the first non-digit, no digit gives 0), reduced to 4 * digits bits.
// "12345" with 4 digits gives $1234; "G" gives 0.
unsigned parse_hex_box(std::string_view text, int digits);

// " 0 0 0 0 0 0" with a 1 at position 1, 3, 5, 7, 9, 11 for H, I, N, Z, V, C.
std::string flag_digits(uint8_t cc);

// Opening, before the shell marks the dialog as open (so the pause takes effect): remembers
// the pause state, pauses, selects Next step, clears the break check boxes and fills every
// view. Closing, after the shell has marked it closed: stops running and restores the pause.
void debugger_open(DebuggerState& d, Machine& m, const Settings& s);
void debugger_close(DebuggerState& d, Machine& m);

// Register boxes, flag digits and the I/O ports lines from the machine.
void debugger_refresh_registers(DebuggerState& d, Machine& m);
void debugger_refresh_io_ports(DebuggerState& d, Machine& m);
// The PC list, 20 lines from `start`; sets `step_over_address` from the first line.
void debugger_fill_pc_list(DebuggerState& d, Machine& m, uint16_t start);
// The "At" box from the settings' break address.
void debugger_show_break_address(DebuggerState& d, const Settings& s);

// Confirm: the register boxes into the registers, then registers and PC list shown again.
void debugger_confirm(DebuggerState& d, Machine& m);
// Cancel: the register boxes show the registers again, discarding what was typed.
void debugger_cancel(DebuggerState& d, Machine& m);
// Exec: takes the break address from the "At" box and acts on `run_mode`: one step, or a
// free run (Go, or Step over a call), during which `running` is set.
void debugger_exec(DebuggerState& d, Machine& m, Settings& s);
// One instruction, then registers, PC list and screen shown.
void debugger_single_step(DebuggerState& d, Machine& m, const Settings& s);
// The free run: up to 5000 instructions, each followed by the breakpoint tests. On a stop
// `running` is cleared and the PC list is refilled (from the break address on an execution
// stop, from the accessing instruction on a read or write stop). Returns the instructions run.
int debugger_tick(DebuggerState& d, Machine& m, const Settings& s);
// Stop: ends the free run and lists from PC.
void debugger_stop(DebuggerState& d, Machine& m);

// The dump group from the settings' dump address: value and address boxes, then both lists
// up to the dump address + 4096 (never beyond $FFFF).
void debugger_refresh_dump_group(DebuggerState& d, Machine& m, const Settings& s);
// Refresh: the dump address from its box, then the dump group.
void debugger_refresh(DebuggerState& d, Machine& m, Settings& s);
// Modify: the value box's byte written at the address box's address, which then advances.
void debugger_modify(DebuggerState& d, Machine& m, Settings& s);

struct BinaryLoad {
    bool loaded = false;     // false: no file chosen, or it could not be read
    uint64_t bytes = 0;      // bytes of the file
    uint64_t to_ram = 0;     // stored in RAM
    uint64_t skipped = 0;    // fell on the I/O page, ROM or no memory, and were left out
    uint64_t beyond_top = 0; // would have gone past $FFFF: not loaded
};
// Stores the file's bytes in RAM from the dump address upward, then refreshes the dump group
// in every case. A load writes RAM only: bytes that fall on the I/O page, on ROM or where
// there is no memory are skipped (a file must not strobe the devices or write to the tape),
// and it stops at $FFFF instead of wrapping round onto what it has just loaded. Modify stays
// the way to write to a port. An empty path stands for a cancelled choice. Only regular files
// are read: a device or a pipe could never end.
BinaryLoad load_binary_file(DebuggerState& d, Machine& m, const Settings& s,
                            const std::string& path);

// What a load did, for the user: "1234 bytes loaded into RAM from $0500; 10 skipped (I/O
// page, ROM or no memory); 66000 beyond $FFFF not loaded", in French or English.
std::string binary_load_report(const BinaryLoad& load, uint16_t from, int language);

// Whether a double-click on this list offers a copy (the I/O ports list does not).
bool list_offers_copy(DebuggerControl control);
// The clipboard text for a list's selected lines: tabs become single spaces, each line ends
// with CR LF, and lines stop being added at the first one that would take the text beyond
// 99,995 characters. `selected[k]` tells whether line k is selected (missing: not selected).
std::string copy_selection(const std::vector<std::string>& lines,
                           const std::vector<bool>& selected);
