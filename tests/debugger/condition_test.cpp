// Breakpoint conditions and the breakpoint list: parsing (with the position of a fault),
// evaluation against registers and memory, ranges, ignore counts.
#include "debugger/breakpoints.h"
#include "debugger/condition.h"
#include "debugger/symbols.h"

#include <gtest/gtest.h>

namespace {

// Checks condition parsing and evaluation, address ranges and the breakpoint list against one
// fixed machine state. The fixture supplies registers, a flat 64 KB memory and a symbol table;
// eval() parses a text with those symbols and evaluates it on that state. The fault and range
// tests need only a symbol table, while the breakpoint test passes the registers and the peek
// function on to check_breakpoints.
struct Fixture {
    Registers r;
    uint8_t memory[65536] = {};
    // Captures this, so a copied Fixture would still read the memory of the one it was copied
    // from; build each one in place.
    std::function<uint8_t(uint16_t)> peek = [this](uint16_t a) { return memory[a]; };
    SymbolTable symbols;
    Fixture() {
        // A and B also form D, A as the high byte: $0D and $20 make the $0D20 expected below.
        r.a = 0x0D;
        r.b = 0x20;
        r.x = 0x1234;
        r.s = 0x3FF0;
        r.pc = 0xC9E2;
        // With Z and C set the whole register reads $C5, and N and V read 0.
        r.cc = 0xC0 | cc_z | cc_c;
        // $11 sits on the edge of the comparisons: above $10, but not above $11.
        memory[0x00FC] = 0x11;
        memory[0x0100] = 0x41;
        // CURSOR+4 is $00FC + 4 = $0100, the cell holding $41.
        symbols.define("CURSOR", 0x00FC);
    }
    bool eval(const char* text) {
        auto parsed = parse_condition(text, &symbols);
        EXPECT_TRUE(std::holds_alternative<Condition>(parsed)) << text;
        // EXPECT_TRUE does not leave the function, so this return keeps std::get from throwing on
        // a text that failed to parse.
        if (!std::holds_alternative<Condition>(parsed)) return false;
        return std::get<Condition>(parsed).evaluate(r, peek);
    }
};

} // namespace

TEST(ConditionTest, EvaluatesRegistersFlagsAndMemory) {
    Fixture f;
    struct Case {
        const char* text;
        bool want;
    } cases[] = {
        {"", true},
        {"A=$0D", true},
        {"a = 13", true},
        {"A=$0D AND [$00FC]>$10", true},
        {"A=$0D and [$00FC]>$11", false},
        {"A<>$0D OR B=%00100000", true},
        {"D=$0D20", true},
        {"X>=$1234 && X<=0x1234", true},
        {"S=$3FF0", true},
        {"SP<$3FF0", false},
        {"PC=$C9E2", true},
        {"CC=$C5", true},
        {"Z=1 AND C=1 AND N=0", true},
        {"V=1", false},
        {"[CURSOR]=$11", true},
        {"[cursor+4]=$41", true},
        {"A=B", false},
        {"NOT (A=$0D)", false},
        {"!(A=1) || A=2", true},
        {"A=1 OR A=$0D AND B=0", false}, // AND binds first: A=1 OR (A=$0D AND B=0)
        {"(A=1 OR A=$0D) AND B=$20", true},
        {"[$FFFF]=0", true},
    };
    for (const auto& c : cases) EXPECT_EQ(f.eval(c.text), c.want) << c.text;
}

// Positions are zero-based offsets into the text. A missing piece at the end is reported at the
// text's length, as 9 for "A=$0D AND"; a bad number is reported where it starts, so "A=12AB" gives
// 2, not 4.
TEST(ConditionTest, FaultsAreRefusedWithTheirPosition) {
    SymbolTable symbols;
    struct Case {
        const char* text;
        size_t position;
        ConditionFault fault;
    } cases[] = {
        {"A", 1, ConditionFault::expected_relation},
        {"A=", 2, ConditionFault::expected_value},
        {"Q=1", 0, ConditionFault::expected_value},
        {"A=$0D AND", 9, ConditionFault::expected_value},
        {"A=$0D BUT B=1", 6, ConditionFault::trailing_text},
        {"(A=1", 4, ConditionFault::expected_close},
        {"[$00FC=1", 6, ConditionFault::expected_close},
        {"[]=1", 1, ConditionFault::expected_address},
        {"[NOWHERE]=1", 1, ConditionFault::unknown_symbol},
        {"A=$10000", 2, ConditionFault::number_too_large},
        {"A=12AB", 2, ConditionFault::expected_value},
        {"A=$", 2, ConditionFault::expected_value},
    };
    for (const auto& c : cases) {
        auto parsed = parse_condition(c.text, &symbols);
        // ASSERT ends the test at the first text that parses, since std::get below would throw.
        ASSERT_TRUE(std::holds_alternative<ConditionError>(parsed)) << c.text;
        const auto& e = std::get<ConditionError>(parsed);
        EXPECT_EQ(e.position, c.position) << c.text;
        EXPECT_EQ(e.fault, c.fault) << c.text;
        EXPECT_STRNE(condition_fault_text(e.fault), "");
    }
}

// Both ends of a range are inclusive, and a reversed one is refused. A dash can also subtract:
// BUF-10 is $0100 - $10 = $00F0, a single address, with the offset read as hex.
TEST(BreakpointsTest, RangesAreReadFromHexAndLabels) {
    SymbolTable symbols;
    symbols.define("BUF", 0x0100);
    symbols.define("BUFEND", 0x0147);
    struct Case {
        const char* text;
        std::optional<AddressRange> want;
    } cases[] = {
        {"C9E0", AddressRange{0xC9E0, 0xC9E0}},
        {"$0100-$0147", AddressRange{0x0100, 0x0147}},
        {"0100..0147", AddressRange{0x0100, 0x0147}},
        {"BUF..BUFEND", AddressRange{0x0100, 0x0147}},
        {"BUF-BUFEND", AddressRange{0x0100, 0x0147}},
        {"BUF-10", AddressRange{0x00F0, 0x00F0}},
        {"$0147-$0100", std::nullopt},
        {"ZZZZ", std::nullopt},
        {"$0100-", std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = parse_address_range(c.text, &symbols);
        // Once both sides agree on having a value, testing got alone is enough to dereference want
        // as well.
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.text;
        if (got) {
            EXPECT_EQ(got->first, c.want->first) << c.text;
            EXPECT_EQ(got->last, c.want->last) << c.text;
        }
    }
    EXPECT_EQ(format_address_range({0x0100, 0x0147}), "$0100-$0147");
    EXPECT_EQ(format_address_range({0xC9E0, 0xC9E0}), "$C9E0");
}

// The calls share one list and hit counts carry over between them, so their order matters. The
// result is the index of the breakpoint that stops, or -1.
TEST(BreakpointsTest, KindsRangesConditionsAndIgnoreCounts) {
    Fixture f;
    auto cond = [&](const char* text) { return std::get<Condition>(parse_condition(text)); };
    std::vector<Breakpoint> list(5);
    list[0] = {BreakKind::execute, {0x2000, 0x2000}, {}, 0, 0, true};
    list[1] = {BreakKind::write, {0x0100, 0x01FF}, {}, 0, 0, true};
    list[2] = {BreakKind::read, {0x0100, 0x01FF}, cond("A=$0D"), 2, 0, true};
    list[3] = {BreakKind::access, {0x3000, 0x3000}, {}, 0, 0, false};
    list[4] = {BreakKind::access, {0x3000, 0x3001}, {}, 0, 0, true};
    // The flag is true for a write. Address $0140 lies in the ranges of both entries 1 and 2, so
    // only the kind of access decides between them.
    std::vector<MemoryAccess> none, read_buf{{0x0140, false}}, write_buf{{0x0140, true}},
        touch{{0x3000, true}};
    EXPECT_EQ(check_breakpoints(list, 0x1000, none, f.r, f.peek), -1);
    EXPECT_EQ(check_breakpoints(list, 0x2000, none, f.r, f.peek), 0);
    EXPECT_EQ(check_breakpoints(list, 0x1000, write_buf, f.r, f.peek), 1);
    // The read breakpoint passes over its first two hits.
    EXPECT_EQ(check_breakpoints(list, 0x1000, read_buf, f.r, f.peek), -1);
    EXPECT_EQ(check_breakpoints(list, 0x1000, read_buf, f.r, f.peek), -1);
    f.r.a = 0;
    EXPECT_EQ(check_breakpoints(list, 0x1000, read_buf, f.r, f.peek), -1); // condition fails
    // Still 2: the access made while A was 0 failed the condition and was not counted.
    EXPECT_EQ(list[2].hits, 2);
    f.r.a = 0x0D;
    // The third hit that meets the condition stops, the ignore count of 2 being used up.
    EXPECT_EQ(check_breakpoints(list, 0x1000, read_buf, f.r, f.peek), 2);
    // A disabled breakpoint neither stops nor counts.
    EXPECT_EQ(check_breakpoints(list, 0x1000, touch, f.r, f.peek), 4);
    EXPECT_EQ(list[3].hits, 0);
}
