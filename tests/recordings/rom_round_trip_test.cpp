// The recordings library against the real firmware: every listing of the firmware's own
// program tests, a listing of every keyword and the corner cases of listings.txt are typed
// into each emulated BASIC, key by key. The program the BASIC then holds in memory must be
// byte for byte the library's tokenizing of the same text, LIST must print exactly the
// library's listing (every code, in its column), CSAVE must record exactly the library's
// recording, and the library's recording must CLOAD back to the same program.
#include "data/tokens/token_table.h"
#include "peripherals/recordings/basic_program.h"
#include "peripherals/recordings/machine_text.h"
#include "peripherals/recordings/recording.h"
#include "tests/rom/basic14/basic_rig.h"
#include "tests/rom/basic8/basic8_rig.h"
#include "tests/support/fixture_cases.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// Test names show which BASIC.
void PrintTo(BasicVersion v, std::ostream* os) {
    *os << (v == BasicVersion::basic14 ? "14 KB" : "8 KB");
}

namespace {

// A code the terminal was given and the column it went to.
struct Shown {
    uint8_t code;
    int column;
    bool operator==(const Shown&) const = default;
};
void PrintTo(const Shown& s, std::ostream* os) {
    *os << "$" << std::hex << int(s.code) << std::dec << "@" << s.column;
}

// What the terminal is shown while `capture` is set: every printable code and the column
// the firmware's cursor stands in as it is shown ($00FD in the 14 KB BASIC, which keeps the
// cell there, $00FC in the 8 KB one, which counts the column there).
std::vector<Shown>* capture = nullptr;
uint16_t column_address = 0;
void (*shown_to_terminal)(void*, uint8_t) = nullptr;

void watch_terminal(Machine& m, uint16_t column) {
    column_address = column;
    shown_to_terminal = m.devices.terminal_put_char;
    m.devices.terminal_put_char = [](void* c, uint8_t code) {
        const Machine& machine = static_cast<System*>(c)->machine;
        if (capture && code >= 0x20) capture->push_back({code, machine.ram[column_address] & 63});
        shown_to_terminal(c, code);
    };
}

// Either BASIC on its bench, typed into as the keyboard simulation types.
class Bench {
  public:
    explicit Bench(BasicVersion v) : version(v) {
        if (v == BasicVersion::basic14) {
            b14 = std::make_unique<BasicRig>(1);
            watch_terminal(b14->m, 0xFD);
            b14->blank_tape();
            started = b14->run_to_key();
        } else {
            b8 = std::make_unique<Basic8Rig>(1);
            watch_terminal(b8->m, 0xFC);
            b8->start();
            blank(b8->tape);
            started = b8->run_to_key_wait();
        }
    }

    Machine& machine() { return b14 ? b14->m : b8->m; }
    Tape& tape() { return b14 ? b14->tape : b8->tape; }

    // Types the codes and Return; true once the BASIC waits for a key again.
    bool line(const std::vector<uint8_t>& codes) {
        if (b14) {
            for (uint8_t c : codes)
                if (!b14->key(c)) return false;
            return b14->key(0x0D) && b14->run_to_key();
        }
        for (uint8_t c : codes) b8->key(c);
        b8->key(0x0D);
        return !testing::Test::HasFatalFailure() && b8->run_to_key_wait(200'000'000);
    }
    bool line(const std::string& ascii) {
        return line(std::vector<uint8_t>(ascii.begin(), ascii.end()));
    }

    // What the terminal is shown while the line runs.
    std::vector<Shown> shown_by(const std::string& ascii) {
        std::vector<Shown> seen;
        std::vector<uint8_t> codes(ascii.begin(), ascii.end());
        if (b14) {
            for (uint8_t c : codes) b14->key(c);
            b14->run_to_key();
        } else {
            for (uint8_t c : codes) b8->key(c);
            b8->run_to_key_wait();
        }
        capture = &seen;
        bool ok = line(std::vector<uint8_t>{});
        capture = nullptr;
        EXPECT_TRUE(ok) << "the BASIC did not come back from " << ascii;
        return seen;
    }

    // The program as it stands in memory, from txttab up to vartab.
    std::vector<uint8_t> program() {
        Machine& m = machine();
        unsigned start = m.ram[0x04] << 8 | m.ram[0x05];
        unsigned end = m.ram[0x06] << 8 | m.ram[0x07];
        if (start != basic_program_start || end < start) return {};
        return std::vector<uint8_t>(m.ram + start, m.ram + end);
    }

    std::vector<uint8_t> tape_bytes() {
        Tape& t = tape();
        return std::vector<uint8_t>(t.data.get(), t.data.get() + t.length);
    }
    void put_on_tape(const std::vector<uint8_t>& bytes) {
        Tape& t = tape();
        blank(t);
        std::copy(bytes.begin(), bytes.end(), t.data.get());
        t.length = bytes.size();
    }

    static void blank(Tape& t) {
        t.capacity = 1 << 16;
        t.data = std::make_unique<uint8_t[]>(t.capacity);
        t.length = t.position = 0;
        t.mounted = true;
    }

    BasicVersion version;
    bool started = false;

  private:
    std::unique_ptr<BasicRig> b14;
    std::unique_ptr<Basic8Rig> b8;
};

// Splits codes into lines at CR and LF, as the library's listing entry does.
std::vector<std::vector<uint8_t>> typed_lines(const std::string& text) {
    MachineCodes codes = machine_codes(text);
    EXPECT_FALSE(codes.bad) << "no code for " << *codes.bad;
    std::vector<std::vector<uint8_t>> lines(1);
    for (uint8_t c : codes.codes) {
        if (c == 0x0A || c == 0x0D)
            lines.emplace_back();
        else
            lines.back().push_back(c);
    }
    return lines;
}

// What LIST prints for the program, then READY, each code in its column.
std::vector<Shown> expected_list(const BasicProgram& p, BasicVersion v) {
    std::vector<Shown> out;
    auto put = [&](const std::vector<uint8_t>& codes) {
        for (size_t j = 0; j < codes.size(); ++j) out.push_back({codes[j], int(j % 64)});
    };
    for (const BasicLine& l : p.lines) put(basic_list_codes(l, v));
    put({'R', 'E', 'A', 'D', 'Y'});
    return out;
}

struct Listing {
    std::string name;
    std::string text;
};
void PrintTo(const Listing& l, std::ostream* os) {
    *os << l.name;
}

std::vector<Listing> listings() {
    std::vector<Listing> out;
    for (const char* file :
         {KELVANE_ROM_PROGRAMS, KELVANE_BASIC8_PROGRAMS, KELVANE_PROGRAMS8, KELVANE_LISTINGS}) {
        for (const FixtureCase& c : load_fixture_cases(file)) out.push_back({c.name, c.text("")});
    }
    // Every keyword of both BASICs, in one listing.
    std::string every;
    int number = 10;
    for (size_t i = 0; i < basic_keyword_count; ++i) {
        if (i % 8 == 0) every += (i ? "\n" : "") + std::to_string(number++) + " X=1";
        every += std::string(":") + basic_keywords[i].text + " 1";
    }
    out.push_back({"every_keyword", every + "\n"});
    return out;
}

const std::vector<Listing>& all_listings() {
    static const std::vector<Listing> l = listings();
    return l;
}

class RomRoundTrip : public testing::TestWithParam<std::pair<BasicVersion, Listing>> {};

TEST(RomRoundTripListings, AreThere) {
    // The three fixture files, listings.txt and the keyword listing.
    EXPECT_GT(all_listings().size(), 60u);
}

TEST_P(RomRoundTrip, MemoryListAndTapeAgreeWithTheLibrary) {
    const BasicVersion v = GetParam().first;
    const Listing& l = GetParam().second;
    ListingEntry entry = basic_enter_listing(l.text, v);
    ASSERT_FALSE(entry.error) << entry.error->line << ": " << entry.error->message;
    ASSERT_FALSE(entry.program.lines.empty());
    const std::vector<uint8_t> bytes = basic_program_bytes(entry.program);

    Bench b(v);
    ASSERT_TRUE(b.started);
    for (const auto& codes : typed_lines(l.text)) ASSERT_TRUE(b.line(codes));
    EXPECT_EQ(b.program(), bytes);

    EXPECT_EQ(b.shown_by("LIST"), expected_list(entry.program, v));

    ASSERT_TRUE(b.line("CSAVE \"ROUND\""));
    const std::vector<uint8_t> name{'R', 'O', 'U', 'N', 'D'};
    const std::vector<uint8_t> recording = recording_of_program(name, bytes);
    EXPECT_EQ(b.tape_bytes(), recording);

    // The library's recording, loaded by the BASIC.
    b.put_on_tape(recording);
    ASSERT_TRUE(b.line("NEW"));
    ASSERT_TRUE(b.line("CLOAD \"ROUND\""));
    EXPECT_EQ(b.program(), bytes);

    std::vector<Recording> found = recordings_find(recording);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(found[0].whole) << found[0].problem;
    EXPECT_EQ(recording_program(found[0]).program, entry.program);
}

std::vector<std::pair<BasicVersion, Listing>> round_trip_cases() {
    std::vector<std::pair<BasicVersion, Listing>> out;
    for (BasicVersion v : {BasicVersion::basic14, BasicVersion::basic8})
        for (const Listing& l : all_listings()) out.push_back({v, l});
    return out;
}

std::string case_name(const testing::TestParamInfo<std::pair<BasicVersion, Listing>>& p) {
    return std::string(p.param.first == BasicVersion::basic14 ? "basic14_" : "basic8_") +
           std::to_string(p.index) + "_" + p.param.second.name;
}

INSTANTIATE_TEST_SUITE_P(Listings, RomRoundTrip, testing::ValuesIn(round_trip_cases()), case_name);

// What line entry does with the lines the library refuses: keys beyond the 128th are not
// taken, and a number above 63999 is a syntax error that stores nothing.
TEST(RomLineEntry, TakesNoMoreThan128CharactersAndNoNumberAbove63999) {
    for (BasicVersion v : {BasicVersion::basic14, BasicVersion::basic8}) {
        SCOPED_TRACE(v == BasicVersion::basic14 ? "14 KB" : "8 KB");
        Bench b(v);
        ASSERT_TRUE(b.started);
        std::string typed = "10 REM " + std::string(140, 'X');
        ASSERT_TRUE(b.line(typed));
        ListingEntry first128 = basic_enter_listing(typed.substr(0, 128), v);
        ASSERT_FALSE(first128.error);
        EXPECT_EQ(b.program(), basic_program_bytes(first128.program));
        EXPECT_TRUE(basic_enter_listing(typed.substr(0, 129), v).error);

        ASSERT_TRUE(b.line("63999 A=1"));
        std::vector<uint8_t> before = b.program();
        ASSERT_TRUE(b.line("64000 B=1"));
        EXPECT_EQ(b.program(), before);
        ListingEntry big = basic_enter_listing("64000 B=1", v);
        ASSERT_TRUE(big.error);
        EXPECT_EQ(big.error->line, 1);

        // Control codes typed in a line are ignored, tabs too.
        ASSERT_TRUE(
            b.line(std::vector<uint8_t>{'2', '0', ' ', 'P', 0x09, 'R', 'I', 'N', 'T', 0x01}));
        ListingEntry tabbed =
            basic_enter_listing(typed.substr(0, 128) + "\n63999 A=1\n20 P\tRINT\x01\n", v);
        ASSERT_FALSE(tabbed.error);
        EXPECT_EQ(b.program(), basic_program_bytes(tabbed.program));
    }
}

// The monitor's S writes exactly the library's memory recording, and its L loads one back.
TEST(RomMonitorRecordings, SaveWritesAndLoadReadsTheLibrarysMemoryRecording) {
    MonitorRig r(1);
    ASSERT_TRUE(r.run_to_key_wait());
    Bench::blank(r.tape);
    r.command("E 4000 11 22 33 FE");
    r.command("S DUMP 4000 4003");
    std::vector<uint8_t> tape(r.tape.data.get(), r.tape.data.get() + r.tape.length);
    const std::vector<uint8_t> data{0x11, 0x22, 0x33, 0xFE};
    EXPECT_EQ(tape, recording_of_memory(std::vector<uint8_t>{'D', 'U', 'M', 'P'}, 0x4000, data));

    std::vector<uint8_t> other =
        recording_of_memory(std::vector<uint8_t>{'B', 'Y', 'T', 'E', 'S'}, 0x5000, data);
    std::copy(other.begin(), other.end(), r.tape.data.get());
    r.tape.length = other.size();
    r.tape.position = 0;
    r.command("L BYTES");
    EXPECT_EQ(std::vector<uint8_t>(r.m.ram + 0x5000, r.m.ram + 0x5004), data);
}

} // namespace
