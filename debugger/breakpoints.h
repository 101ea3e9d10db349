// The debugger's list of breakpoints: any number of them, each on one address or a range, of
// one of four kinds, with an optional condition, an ignore count and an enable switch.
//
// An execution breakpoint stops when the next instruction to run starts inside its range; a
// read, write or access breakpoint stops after an instruction that read, wrote, or did either
// to a byte of its range (opcode and operand fetches, stack pushes and pulls included). A hit
// first needs the condition to hold (on the registers after the instruction, memory read
// without side effects); then it counts, and it stops only once more hits than the ignore count
// have been counted. The described single break address of the dialog (its "At" box and Exec,
// Read and Write boxes) is run by the run control as before and comes on top of this list.
#pragma once

#include "core/machine.h"
#include "debugger/condition.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class SymbolTable;

enum class BreakKind : uint8_t { execute, read, write, access };

struct AddressRange {
    uint16_t first = 0;
    uint16_t last = 0; // inclusive, >= first
    bool contains(uint16_t a) const { return a >= first && a <= last; }
};

struct Breakpoint {
    BreakKind kind = BreakKind::execute;
    AddressRange range;
    Condition condition;
    int ignore_count = 0; // hits passed over before one stops
    int hits = 0;         // hits counted so far (conditions that held)
    bool enabled = true;
};

// "ADDR", "ADDR-ADDR" or "ADDR..ADDR", each address a symbol (with an optional +/- hex
// offset) or hex, see parse_address_text. "NAME-10" is one address ($10 below NAME): write
// "NAME..OTHER" for a range from a symbol. nullopt for anything else, or a range that ends
// before it starts.
std::optional<AddressRange> parse_address_range(std::string_view text, const SymbolTable* symbols);

// The text a range is shown as: "$C9DB" or "$0100-$0147".
std::string format_address_range(const AddressRange& r);

const char* break_kind_name(BreakKind kind); // "exec", "read", "write", "access"

// After one instruction: `next_pc` is the PC it left, `accesses` its memory traffic. Counts the
// hits of every enabled breakpoint and returns the index of the first one that stops, or -1.
int check_breakpoints(std::vector<Breakpoint>& list, uint16_t next_pc,
                      const std::vector<MemoryAccess>& accesses, const Registers& after,
                      const std::function<uint8_t(uint16_t)>& peek);
