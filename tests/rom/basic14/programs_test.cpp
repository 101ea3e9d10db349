// Programs and the screen text they must produce, kept readable in programs.txt: numbers,
// precedence, control flow and the run-time FOR/GOSUB rules, the dialect's traps, strings and
// garbage collection, arrays, DEF FN, READ/DATA, functions and errors.
//
// programs.txt holds cases of the form
//   === name
//   program lines
//   --- output
//   the screen lines RUN must show, up to the next READY (trailing blank lines ignored)
// and, before the output, an optional part "--- typed": the answers typed after RUN, one a
// line. Each case is typed into a fresh machine, the screen is cleared, RUN and the answers
// are typed, and the lines between RUN and the next READY are compared.
#include "basic_rig.h"
#include "tests/support/fixture_cases.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<FixtureCase> load_cases() {
    return load_fixture_cases(KELVANE_PROGRAMS_FILE);
}

// The output lines of RUN: from the line after "RUN" to the line before "READY".
std::vector<std::string> run_output(BasicRig& r, const std::string& program,
                                    const std::vector<std::string>& typed) {
    std::vector<std::string> out;
    bool ok = r.run_to_key() && r.enter(program) && r.enter("CLS") && r.enter("RUN");
    for (const auto& answer : typed) ok = ok && r.type(answer + "\n");
    if (!ok) {
        out.push_back("<machine did not come back to the prompt>");
        return out;
    }
    ScreenText s = r.screen();
    int first = -1;
    for (int i = 0; i < screen_lines; ++i)
        if (screen_line(s, i) == "RUN") first = i;
    for (int i = first + 1; i < screen_lines; ++i) {
        std::string l = screen_line(s, i);
        if (l == "READY") break;
        out.push_back(l);
    }
    return out;
}

// A missing or unreadable file would leave the suite below without a single case.
TEST(BasicPrograms, TheFixtureFileIsRead) {
    EXPECT_FALSE(load_cases().empty()) << KELVANE_PROGRAMS_FILE;
}

class Programs : public testing::TestWithParam<FixtureCase> {};

TEST_P(Programs, PrintWhatTheyShould) {
    BasicRig r;
    EXPECT_EQ(run_output(r, GetParam().text(""), GetParam().part("typed")),
              GetParam().part("output"))
        << r.dump();
}

INSTANTIATE_TEST_SUITE_P(Basic, Programs, testing::ValuesIn(load_cases()),
                         [](const testing::TestParamInfo<FixtureCase>& p) { return p.param.name; });

} // namespace
