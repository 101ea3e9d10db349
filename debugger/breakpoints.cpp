/*
 * Parses and prints breakpoint ranges, and decides after each instruction which breakpoints were
 * hit. The caller passes the new PC and the instruction's memory accesses to the check, which
 * matches each enabled breakpoint by kind and range, then asks its condition, then counts. The hit
 * counters live in the list itself, so they carry over from one call to the next.
 */
#include "debugger/breakpoints.h"

#include "debugger/symbols.h"

#include <cctype>
#include <cstdio>

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

bool hits(const Breakpoint& b, uint16_t next_pc, const std::vector<MemoryAccess>& accesses) {
    if (b.kind == BreakKind::execute) return b.range.contains(next_pc);
    for (const auto& a : accesses) {
        // An instruction can make several accesses; one match is enough, so it adds a single hit
        // however many bytes of the range it touched.
        if (!b.range.contains(a.address)) continue;
        if (b.kind == BreakKind::access || (b.kind == BreakKind::write) == a.write) return true;
    }
    return false;
}

} // namespace

std::optional<AddressRange> parse_address_range(std::string_view text, const SymbolTable* symbols) {
    std::string_view s = trim(text);
    if (s.empty()) return std::nullopt;
    // "..", then a "-" that is not a symbol's offset (a range has an address on both sides).
    size_t dots = s.find("..");
    if (dots != std::string_view::npos) {
        auto first = parse_address_text(s.substr(0, dots), symbols);
        auto last = parse_address_text(s.substr(dots + 2), symbols);
        if (!first || !last || *last < *first) return std::nullopt;
        return AddressRange{*first, *last};
    }
    if (auto single = parse_address_text(s, symbols)) return AddressRange{*single, *single};
    // Reached only when the whole text is not one address. Each "-" is tried as the separator
    // until both sides parse, so a "-" belonging to an offset is passed over.
    for (size_t i = 1; i < s.size(); ++i) {
        if (s[i] != '-') continue;
        auto first = parse_address_text(s.substr(0, i), symbols);
        auto last = parse_address_text(s.substr(i + 1), symbols);
        if (!first || !last) continue;
        if (*last < *first) return std::nullopt;
        return AddressRange{*first, *last};
    }
    return std::nullopt;
}

std::string format_address_range(const AddressRange& r) {
    char buf[16];
    if (r.first == r.last)
        std::snprintf(buf, sizeof buf, "$%04X", r.first);
    else
        std::snprintf(buf, sizeof buf, "$%04X-$%04X", r.first, r.last);
    return buf;
}

const char* break_kind_name(BreakKind kind) {
    switch (kind) {
    case BreakKind::execute: return "exec";
    case BreakKind::read: return "read";
    case BreakKind::write: return "write";
    case BreakKind::access: return "access";
    }
    return "";
}

int check_breakpoints(std::vector<Breakpoint>& list, uint16_t next_pc,
                      const std::vector<MemoryAccess>& accesses, const Registers& after,
                      const std::function<uint8_t(uint16_t)>& peek) {
    int stop = -1;
    for (size_t i = 0; i < list.size(); ++i) {
        Breakpoint& b = list[i];
        if (!b.enabled || !hits(b, next_pc, accesses)) continue;
        if (!b.condition.evaluate(after, peek)) continue;
        ++b.hits;
        // With an ignore count of 2, hits 1 and 2 pass and hit 3 stops. The loop goes on after a
        // stop is found so that later breakpoints still count this instruction.
        if (b.hits > b.ignore_count && stop < 0) stop = static_cast<int>(i);
    }
    return stop;
}
