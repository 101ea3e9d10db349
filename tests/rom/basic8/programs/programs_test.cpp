// Programs of the kind the era's books and magazines printed, typed into the 8 KB BASIC as a
// user would, with what the terminal must show. The cases are kept readable in programs.txt
// (its head describes the layout). Each case gets a fresh 32 KB machine, the monitor's B, the
// program's lines, then the typed lines one after the other (each when the machine waits for a
// key); everything the terminal was sent from the first typed line on is compared with the
// case's screen, line by line. The terminal's output is read rather than the 16 visible lines,
// so that a case may print more than a screen; a case whose lines reach the right margin also
// gives the rows the screen shows at the end, where the terminal's own wrapping is seen.
#include "tests/rom/basic8/basic8_rig.h"
#include "tests/support/fixture_cases.h"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct ProgramCase {
    std::string name;
    std::string program;
    std::vector<std::string> typed;
    std::vector<std::string> screen;
    std::vector<std::string> rows; // the 16 lines shown at the end, when the case gives them
};

void PrintTo(const ProgramCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<ProgramCase> load_cases() {
    std::vector<ProgramCase> cases;
    for (const FixtureCase& f : load_fixture_cases(KELVANE_PROGRAMS_FILE)) {
        ProgramCase c{f.name, {}, f.part("typed"), f.part("screen"), f.part("rows")};
        for (const auto& line : f.part(""))
            if (!line.empty()) c.program += line + "\n";
        cases.push_back(c);
    }
    return cases;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        while (!l.empty() && l.back() == ' ') l.pop_back();
        out.push_back(l);
    }
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
}

TEST(Basic8ProgramFixtures, EveryCaseHasWhatItNeeds) {
    auto cases = load_cases();
    ASSERT_FALSE(cases.empty()) << KELVANE_PROGRAMS_FILE;
    for (const auto& c : cases) {
        EXPECT_FALSE(c.program.empty()) << c.name;
        EXPECT_FALSE(c.typed.empty()) << c.name;
        EXPECT_FALSE(c.screen.empty() && c.rows.empty()) << c.name;
    }
}

class Basic8ClassicProgram : public testing::TestWithParam<ProgramCase> {};

TEST_P(Basic8ClassicProgram, ShowsWhatItShould) {
    const ProgramCase& c = GetParam();
    Basic8Rig rig(1);
    ASSERT_TRUE(rig.run_to_key_wait());
    rig.start();
    rig.enter(c.program);
    const size_t from = rig.output.size();
    for (const auto& line : c.typed) rig.command(line);
    if (!c.screen.empty()) {
        EXPECT_EQ(lines_of(Basic8Rig::printable(rig.output.substr(from))), c.screen)
            << screen_dump(rig.screen());
    }
    if (!c.rows.empty()) {
        std::vector<std::string> rows = rig.rows();
        while (!rows.empty() && rows.back().empty()) rows.pop_back();
        EXPECT_EQ(rows, c.rows);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Basic8ClassicProgram, testing::ValuesIn(load_cases()),
                         [](const testing::TestParamInfo<ProgramCase>& p) { return p.param.name; });

} // namespace
