// Symbol tables: reading symbol files and listings, lookups, addresses typed as labels, and the
// built-in firmware's labels.
#include "debugger/symbols.h"
#include "rom/firmware_symbols.h"

#include <gtest/gtest.h>

TEST(SymbolsTest, SymbolFileLinesAreTakenAndBadOnesReportedByNumber) {
    SymbolTable t;
    SymbolReadReport r = read_symbol_text("; my program\n"
                                          "START $1000\n"
                                          "loop = $1003\n"
                                          "BUF EQU 0100\n"
                                          "\n"
                                          "9LIVES $2000\n" // a name cannot start with a digit
                                          "END $12345\n"   // more than 4 digits
                                          "LONELY\n"
                                          "# comment\r\n"
                                          "TABLE $1F00\r\n",
                                          t);
    EXPECT_EQ(r.added, 4);
    ASSERT_EQ(r.bad_lines.size(), 3u);
    EXPECT_EQ(r.bad_lines[0].line, 6);
    EXPECT_EQ(r.bad_lines[1].line, 7);
    EXPECT_EQ(r.bad_lines[2].line, 8);
    EXPECT_EQ(r.bad_lines[2].text, "LONELY");
    EXPECT_EQ(t.address_of("start"), 0x1000);
    EXPECT_EQ(t.address_of("LOOP"), 0x1003);
    EXPECT_EQ(t.address_of("BUF"), 0x0100);
    EXPECT_EQ(t.address_of("TABLE"), 0x1F00);
    EXPECT_FALSE(t.address_of("END"));
}

TEST(SymbolsTest, LookupsByAddressNameTheNearestLabelBelow) {
    SymbolTable t;
    t.define("PUTCHR", 0xC9E0);
    t.define("ALIAS", 0xC9E0); // a second name: the first one stays the label
    t.define("NEXT", 0xCA00);
    ASSERT_NE(t.label_at(0xC9E0), nullptr);
    EXPECT_EQ(*t.label_at(0xC9E0), "PUTCHR");
    EXPECT_EQ(t.label_at(0xC9E1), nullptr);
    EXPECT_EQ(t.describe(0xC9E3), "PUTCHR+3");
    EXPECT_EQ(t.describe(0xCA00), "NEXT");
    EXPECT_EQ(t.describe(0xC9DF), "");
    EXPECT_EQ(t.describe(0xCB00), ""); // beyond the reach of a label
    EXPECT_TRUE(t.rename("putchr", "OUTCH"));
    EXPECT_EQ(*t.label_at(0xC9E0), "OUTCH");
    EXPECT_FALSE(t.rename("OUTCH", "NEXT")); // taken
    EXPECT_FALSE(t.rename("OUTCH", "1BAD"));
    t.define("NEXT", 0xCA10); // moving a name
    EXPECT_EQ(t.label_at(0xCA00), nullptr);
    EXPECT_EQ(t.to_text(), "OUTCH $C9E0\nALIAS $C9E0\nNEXT $CA10\n");
    SymbolTable back;
    EXPECT_EQ(read_symbol_text(t.to_text(), back).added, 3);
    EXPECT_EQ(back.to_text(), t.to_text());
}

TEST(SymbolsTest, AddressesTypedAsHexOrLabelsAndNothingElse) {
    SymbolTable t;
    t.define("BUF", 0x0100);
    t.define("ADD", 0x2000); // a name that is also hex: the name wins
    struct Case {
        const char* text;
        std::optional<uint16_t> want;
    } cases[] = {
        {"c9e0", 0xC9E0},       {"$C9E0", 0xC9E0},      {"  12 ", 0x0012},
        {"BUF", 0x0100},        {"buf+$10", 0x0110},    {"BUF+10", 0x0110},
        {"BUF-1", 0x00FF},      {"ADD", 0x2000},        {"$ADD", 0x0ADD},
        {"ZZZZ", std::nullopt}, {"", std::nullopt},     {"12345", std::nullopt},
        {"BUF+", std::nullopt}, {"NOPE", std::nullopt}, {"$", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_address_text(c.text, &t), c.want) << c.text;
    EXPECT_EQ(parse_address_text("ADD", nullptr), 0x0ADD);
}

TEST(SymbolsTest, ListingLabelsAreCodeAndDataNotConstants) {
    const char* listing = "Crasm 1.8:      basic.asm      page  1\n"
                          "\n"
                          "  0012                  16  datptr  = $12   ; READ position\n"
                          "C9DB 7D00D3             17  getkey  tst keyflg\n"
                          "C9DE 2A06               18          bpl .hw\n"
                          "C9E0 01                 19  .hw     nop\n"
                          "C9E1 4845               20  banner  db \"HE\"\n"
                          "  00A7                  21  TOK_ABS equ $A7\n"
                          "\n"
                          " 0012   Abs DATPTR\n"
                          "^C9DB   Abs GETKEY\n"
                          " C9E1   Abs BANNER\n"
                          "?00A7   Abs TOK_ABS\n";
    auto labels = listing_code_labels(listing);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0], (std::pair<std::string, uint16_t>{"BANNER", 0xC9E1}));
    EXPECT_EQ(labels[1], (std::pair<std::string, uint16_t>{"GETKEY", 0xC9DB}));
    // Read as a symbol file, a listing gives its whole table and nothing is called bad.
    SymbolTable t;
    SymbolReadReport r = read_symbol_text(listing, t);
    EXPECT_EQ(r.added, 4);
    EXPECT_TRUE(r.bad_lines.empty());
}

TEST(SymbolsTest, BuiltinImagesCarryTheirRoutineLabels) {
    SymbolTable basic;
    basic.add_all(builtin_basic14_symbols, builtin_basic14_symbols_count);
    // The fixed entry points of the 14 KB image (the key routine, the four handlers) are
    // routines with names of their own.
    for (uint16_t entry : {0xC9C8, 0xCB88, 0xDA9A, 0xDE9F, 0xD52B})
        EXPECT_NE(basic.label_at(entry), nullptr) << std::hex << entry;
    EXPECT_GT(basic.size(), 100u);
    for (const auto& name : {"EV_CHRGET", "KB_GETKEY"}) EXPECT_TRUE(basic.address_of(name)) << name;
    for (int i = 0; i < builtin_basic14_symbols_count; ++i) {
        EXPECT_GE(builtin_basic14_symbols[i].address, 0xC800) << builtin_basic14_symbols[i].name;
        EXPECT_NE(std::string(builtin_basic14_symbols[i].name).rfind("TOK_", 0), 0u);
    }
    SymbolTable monitor;
    monitor.add_all(builtin_monitor_symbols, builtin_monitor_symbols_count);
    EXPECT_GT(monitor.size(), 10u);
    for (int i = 0; i < builtin_monitor_symbols_count; ++i)
        EXPECT_GE(builtin_monitor_symbols[i].address, 0xF800);
    EXPECT_GT(builtin_basic8_symbols_count, 100);
}
