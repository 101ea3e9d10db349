// Programs and the screen text they must produce, kept readable in programs.txt: numbers,
// precedence, control flow and the run-time FOR/GOSUB rules, the dialect's traps, strings and
// garbage collection, arrays, DEF FN, READ/DATA, functions and errors.
//
// programs.txt holds cases of the form
//   === name
//   program lines
//   --- output
//   the screen lines RUN must show, up to the next READY (trailing blank lines ignored)
// Each case is typed into a fresh machine, the screen is cleared, RUN is typed, and the lines
// between RUN and the next READY are compared.
#include "basic_rig.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

struct ProgramCase {
    std::string name;
    std::string program;
    std::vector<std::string> output;
};

std::vector<ProgramCase> load_cases() {
    std::vector<ProgramCase> cases;
    std::ifstream in(KELVANE_PROGRAMS_FILE);
    std::string line;
    bool in_output = false;
    while (std::getline(in, line)) {
        if (line.rfind("=== ", 0) == 0) {
            cases.push_back({line.substr(4), {}, {}});
            in_output = false;
        } else if (cases.empty()) {
            continue;
        } else if (line == "--- output") {
            in_output = true;
        } else if (in_output) {
            cases.back().output.push_back(line);
        } else {
            cases.back().program += line + "\n";
        }
    }
    for (auto& c : cases)
        while (!c.output.empty() && c.output.back().empty()) c.output.pop_back();
    return cases;
}

// The output lines of RUN: from the line after "RUN" to the line before "READY".
std::vector<std::string> run_output(BasicRig& r, const std::string& program) {
    std::vector<std::string> out;
    if (!r.run_to_key() || !r.enter(program) || !r.enter("CLS") || !r.enter("RUN")) {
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

class Programs : public testing::TestWithParam<ProgramCase> {};

TEST_P(Programs, PrintWhatTheyShould) {
    BasicRig r;
    EXPECT_EQ(run_output(r, GetParam().program), GetParam().output) << r.dump();
}

INSTANTIATE_TEST_SUITE_P(Basic, Programs, testing::ValuesIn(load_cases()),
                         [](const testing::TestParamInfo<ProgramCase>& p) { return p.param.name; });

} // namespace
