// Programs and what they print on the 8 KB BASIC, kept readable in programs8.txt:
//   === name
//   program lines
//   --- output
//   the lines RUN prints, up to its READY (trailing blank lines ignored)
// Each case is typed into a fresh machine after the monitor's B, then RUN is typed and the
// terminal's output after the echoed RUN is compared, line by line.
#include "basic8_rig.h"
#include "tests/support/fixture_cases.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<FixtureCase> load_cases() {
    return load_fixture_cases(KELVANE_PROGRAMS_FILE);
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        while (!l.empty() && l.back() == ' ') l.pop_back();
        out.push_back(l);
    }
    return out;
}

TEST(Basic8Programs, TheFixtureFileIsRead) {
    EXPECT_FALSE(load_cases().empty()) << KELVANE_PROGRAMS_FILE;
}

class Basic8Program : public testing::TestWithParam<FixtureCase> {};

TEST_P(Basic8Program, PrintsWhatItShould) {
    Basic8Rig rig(1);
    rig.start();
    rig.enter(GetParam().text(""));
    EXPECT_EQ(lines_of(rig.answer("RUN")), GetParam().part("output")) << screen_dump(rig.screen());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Basic8Program, testing::ValuesIn(load_cases()),
                         [](const testing::TestParamInfo<FixtureCase>& p) { return p.param.name; });

} // namespace
