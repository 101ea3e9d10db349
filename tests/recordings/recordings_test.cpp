// The recordings library on its own: the token table against the firmware images built from
// the same list, the search through damaged tapes, the listing errors and the text mapping.
// (What the BASICs themselves do with the same texts is in rom_round_trip_test.cpp.)
#include "data/tokens/token_table.h"
#include "peripherals/recordings/basic_program.h"
#include "peripherals/recordings/machine_text.h"
#include "peripherals/recordings/recording.h"
#include "rom/basic8/basic8_rom.h"
#include "rom/firmware.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes name_of(const char* s) {
    return Bytes(s, s + std::strlen(s));
}

BasicProgram program_of(const std::string& listing, BasicVersion v = BasicVersion::basic14) {
    ListingEntry e = basic_enter_listing(listing, v);
    EXPECT_FALSE(e.error) << e.error->message;
    return e.program;
}

Bytes program_recording(const char* name, const std::string& listing,
                        BasicVersion v = BasicVersion::basic14) {
    return recording_of_program(name_of(name), basic_program_bytes(program_of(listing, v)));
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Each image holds the keyword table of the list it was built from: the keywords the BASIC
// knows in token order, each ended by bit 7, then a zero.
TEST(TokenTable, IsTheKeywordTableOfBothImages) {
    for (bool eight : {false, true}) {
        Bytes table;
        for (size_t i = 0; i < basic_keyword_count; ++i) {
            const BasicKeyword& k = basic_keywords[i];
            EXPECT_EQ(k.token, 0x80 + i) << k.text;
            if (!(eight ? k.in_basic8 : k.in_basic14)) continue;
            size_t n = std::strlen(k.text);
            table.insert(table.end(), k.text, k.text + n);
            table.back() |= 0x80;
        }
        table.push_back(0);
        const uint8_t* image = eight ? builtin_basic8 : builtin_basic14;
        size_t size = eight ? sizeof builtin_basic8 : size_t(builtin_basic14_bytes);
        EXPECT_NE(std::search(image, image + size, table.begin(), table.end()), image + size)
            << (eight ? "8 KB" : "14 KB");
    }
    EXPECT_EQ(basic_token("PRINT"), 0x93);
    EXPECT_EQ(basic_last_token(BasicVersion::basic8), basic_last_token(BasicVersion::basic14) + 1);
}

TEST(Recordings, AreFoundAfterGarbageAndBetweenDamagedOnes) {
    const Bytes p1 = program_recording("ONE", "10 PRINT \"TZAB\"\n20 GOTO 10\n");
    const Bytes mem =
        recording_of_memory(name_of("DUMP"), 0x4000, Bytes{'T', 'Z', 'X', 0x0D, 0, 0});
    const Bytes p2 = program_recording("", "10 MON\n", BasicVersion::basic8);
    Bytes bad = program_recording("BAD", "10 A=1\n");
    bad[bad.size() - 4] ^= 1; // a program byte: the check no longer holds
    const Bytes garbage{'T', 'Z', 'A', 'B', 'C', 'D', 'E', 'F', 1, 2, 3, 'T', 'Z'};
    const Bytes tape = concat({garbage, p1, garbage, mem, bad, p2, garbage});

    std::vector<Recording> found = recordings_find(tape);
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0].name, name_of("ONE"));
    EXPECT_EQ(found[0].kind, RecordingKind::basic);
    EXPECT_EQ(found[0].start, garbage.size());
    EXPECT_EQ(found[0].header, garbage.size() + 40);
    EXPECT_TRUE(found[0].whole);
    EXPECT_EQ(found[1].name, name_of("DUMP"));
    EXPECT_EQ(found[1].kind, RecordingKind::memory);
    EXPECT_EQ(found[1].load_address, 0x4000);
    EXPECT_EQ(found[1].data, (Bytes{'T', 'Z', 'X', 0x0D, 0, 0}));
    EXPECT_TRUE(found[1].whole);
    EXPECT_EQ(found[2].name, name_of("BAD"));
    EXPECT_FALSE(found[2].whole);
    EXPECT_NE(found[2].problem.find("bad check"), std::string::npos) << found[2].problem;
    EXPECT_EQ(found[2].problem_offset, found[2].end - 2);
    EXPECT_TRUE(found[3].whole);
    EXPECT_TRUE(found[3].name.empty());
    EXPECT_EQ(found[3].kind, RecordingKind::basic8);
}

// A recording cut at any byte after its "TZ" is reported damaged, with the place where it
// ends, and a recording that follows it is still found whole.
TEST(Recordings, CutAnywhereAreReportedAndTheNextIsFound) {
    const Bytes next = program_recording("NEXT", "10 END\n");
    const Bytes whole[] = {
        program_recording("PROG", "10 PRINT 1\n20 PRINT 2\n"),
        recording_of_memory(name_of("MEM"), 0x1234, Bytes{1, 2, 3, 4, 5}),
    };
    for (const Bytes& rec : whole) {
        for (size_t cut = 41; cut < rec.size(); ++cut) {
            SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + std::to_string(rec.size()));
            Bytes alone(rec.begin(), rec.begin() + long(cut));
            std::vector<Recording> found = recordings_find(alone);
            if (cut == 41) { // only the T of TZ
                EXPECT_TRUE(found.empty());
                continue;
            }
            ASSERT_EQ(found.size(), 1u);
            EXPECT_FALSE(found[0].whole);
            EXPECT_FALSE(found[0].problem.empty());
            EXPECT_LE(found[0].problem_offset, cut);

            // (What the cut one becomes then depends on the bytes it runs into: read into the
            // next leader's zeros, a memory recording cut before its data passes its checks.)
            std::vector<Recording> both = recordings_find(concat({alone, next}));
            ASSERT_FALSE(both.empty());
            EXPECT_TRUE(both.back().whole) << both.back().problem;
            EXPECT_EQ(both.back().name, name_of("NEXT"));
        }
    }
}

TEST(Recordings, WhoseLinesTheBasicsRefuseAreDamaged) {
    // A right check, but a line without its zero before the end marker.
    const Bytes program{0x05, 0x08, 0x00, 0x0A, 'A', 0x00, 0x00};
    std::vector<Recording> found = recordings_find(recording_of_program(name_of("X"), program));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_FALSE(found[0].whole);
    EXPECT_NE(found[0].problem.find("refuse"), std::string::npos) << found[0].problem;

    struct Case {
        Bytes bytes;
        const char* problem;
    };
    const Case cases[] = {
        {{0x05, 0x07, 0x00, 0x0A, 'A', 0x00}, "end"},                   // no end marker
        {{0x05, 0x07, 0x00, 0x0A, 'A', 0x00, 0x00, 0x00, 9}, "follow"}, // bytes after it
        {{0x05, 0x07, 0x00, 0x14, 'A', 0x00, 0x05, 0x0D, 0x00, 0x0A, 'B', 0x00, 0x00, 0x00},
         "follows line"},                                          // 20 before 10
        {{0x09, 0x00, 0x00, 0x0A, 'A', 0x00, 0x00, 0x00}, "link"}, // a link out of the program
        {{0x05}, "link"},
    };
    for (const Case& c : cases) {
        ProgramRead r = basic_program_read(c.bytes);
        EXPECT_NE(r.problem.find(c.problem), std::string::npos) << r.problem;
    }
    EXPECT_TRUE(basic_program_read(Bytes{0x05, 0x07, 0x00, 0x0A, 'A', 0x00, 0x00, 0x00}).ok());
}

TEST(Recordings, OfOtherTypesAndStrayHeadersAreToldApart) {
    Bytes unknown = concat({Bytes(40, 0), name_of("TZODD\r"), Bytes{0xEE, 1, 2}});
    std::vector<Recording> found = recordings_find(unknown);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].kind, RecordingKind::unknown);
    EXPECT_FALSE(found[0].whole);
    // "TZ" amid other bytes, with a name and a carriage return but no zero before it, is not
    // reported; a bad memory header is.
    EXPECT_TRUE(recordings_find(name_of("xTZAB\r\x05\x01zz")).empty());
    Bytes mem = recording_of_memory(name_of("M"), 0x100, Bytes{7});
    mem[44 + 4] ^= 0x10; // the length
    found = recordings_find(mem);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].problem, "bad header check");
}

TEST(Listing, RefusedLinesAreNamed) {
    struct Case {
        std::string text;
        int line;
        const char* message;
    };
    const std::string long_line = "20 REM " + std::string(122, 'X');
    const Case cases[] = {
        {"10 A=1\n" + long_line + "\n", 2, "longer than the 128"},
        {"10 A=1\r\n\r\n64000 B=1\r\n", 3, "above 63999"},
        {"10 A=1\rRUN\r", 2, "no line number"},
        {"10 A=1\n20 PRINT \"é\"\n", 2, "\"é\" has no code"},
        {"10 A=1\n  \n 5 X\n0099999 Y\n", 4, "above 63999"},
    };
    for (const Case& c : cases) {
        ListingEntry e = basic_enter_listing(c.text, BasicVersion::basic14);
        ASSERT_TRUE(e.error) << c.text;
        EXPECT_EQ(e.error->line, c.line) << c.text;
        EXPECT_NE(e.error->message.find(c.message), std::string::npos) << e.error->message;
    }
    EXPECT_FALSE(basic_enter_listing(long_line.substr(1), BasicVersion::basic14).error);

    // Lines of 128 characters each until the program no longer fits in 32 KB.
    std::string big;
    for (int n = 1; n <= 300; ++n) {
        std::string line = std::to_string(n) + " REM ";
        big += line + std::string(128 - line.size(), 'X') + "\n";
    }
    ListingEntry e = basic_enter_listing(big, BasicVersion::basic14);
    ASSERT_TRUE(e.error);
    EXPECT_NE(e.error->message.find("32 KB"), std::string::npos);
    EXPECT_GE(basic_program_size(e.program), 0x8000 - basic_program_start - 140u);
    EXPECT_LT(basic_program_start + basic_program_size(e.program), 0x8000u);
}

// The program a BASIC holds is found in memory through the words at $0004 and $0006.
TEST(ProgramInMemory, IsFoundThroughTheBasicsOwnPointers) {
    std::vector<uint8_t> ram(0x10000, 0);
    EXPECT_FALSE(basic_program_in_memory(ram)) << "no BASIC has started";
    BasicProgram p = program_of("10 PRINT \"IN RAM\"\n20 GOTO 10\n");
    Bytes bytes = basic_program_bytes(p);
    std::copy(bytes.begin(), bytes.end(), ram.begin() + basic_program_start);
    unsigned end = basic_program_start + unsigned(bytes.size());
    ram[basic_program_start_word] = 0x05;
    ram[basic_program_start_word + 1] = 0x01;
    ram[basic_program_end_word] = uint8_t(end >> 8);
    ram[basic_program_end_word + 1] = uint8_t(end);
    std::optional<ProgramRead> found = basic_program_in_memory(ram);
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->ok()) << found->problem;
    EXPECT_EQ(found->program, p);
    ram[basic_program_end_word] = 0x90; // past 32 KB
    EXPECT_FALSE(basic_program_in_memory(ram));
}

TEST(MachineText, EveryCodeTheKeyboardGivesReadsBack) {
    std::vector<uint8_t> codes;
    for (int c = 0x20; c <= 0x5F; ++c) codes.push_back(uint8_t(c));
    for (int c = 0xA0; c <= 0xDF; ++c)
        if (c != 0xBF) codes.push_back(uint8_t(c)); // (its glyph is $C0's, the block)
    std::string text = machine_text(codes);
    MachineCodes back = machine_codes(text);
    EXPECT_FALSE(back.bad);
    EXPECT_EQ(back.codes, codes);
    // The codes that show the same glyphs read as those glyphs too.
    EXPECT_EQ(machine_char_text(0x60), machine_char_text(0xA0));
    EXPECT_EQ(machine_char_text(0xFF), machine_char_text(0xBF));
    EXPECT_EQ(machine_char_text(0x81), "A");
    EXPECT_EQ(machine_char_text(0xC1), "a");
    // A text that is not UTF-8 is taken as 8-bit codes.
    EXPECT_EQ(machine_codes("a\xA0\xFF`").codes, (Bytes{0xC1, 0xA0, 0xFF, 0xDF}));
}

} // namespace
