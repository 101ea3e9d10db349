// The 14 KB BASIC seen from the keyboard and the screen: start-up, the line editor, the
// program store and LIST.
#include "basic_rig.h"

#include <gtest/gtest.h>

namespace {

// Free memory is probed: the program area starts at $0503 (a zero byte, then the end marker).
TEST(BasicBoot, BannerFreeMemoryAndPromptInBothRamSizes) {
    struct Case {
        int ram_option;
        const char* free_line;
    } cases[] = {{0, "15101 BYTES FREE"}, {1, "31485 BYTES FREE"}};
    for (const auto& c : cases) {
        BasicRig r(c.ram_option);
        ASSERT_TRUE(r.run_to_key()) << r.dump();
        EXPECT_EQ(r.text(),
                  std::string("MARBECK III  KELVANE BASIC 1.0\n") + c.free_line + "\nREADY\n")
            << r.dump();
        EXPECT_EQ(r.cursor(), 3 * 64) << "the cursor waits at the start of the fourth line";
    }
}

TEST(BasicBoot, ResetButtonKeepsTheProgram) {
    BasicRig r;
    ASSERT_TRUE(r.enter("10 REM KEPT"));
    program_reset(r.m);
    ASSERT_TRUE(r.run_to_key());
    EXPECT_EQ(r.line(0), "READY") << r.dump();
    ASSERT_TRUE(r.enter("LIST"));
    EXPECT_TRUE(r.shows("10 REM KEPT")) << r.dump();
}

TEST(BasicEditor, BackSpaceCtrlZAndEsc) {
    BasicRig r;
    ASSERT_TRUE(r.run_to_key());
    // "AB", back-space, "C": the B is erased on the screen and in the line.
    ASSERT_TRUE(r.type("PRINT \"AB\bC\"\n"));
    EXPECT_EQ(r.line(3), "PRINT \"AC\"") << r.dump();
    EXPECT_EQ(r.line(4), "AC");
    // Ctrl-Z clears everything typed so far.
    ASSERT_TRUE(r.type("PRINT \"XYZ\x1A"
                       "PRINT 7\n"));
    EXPECT_EQ(r.line(6), "PRINT 7") << r.dump();
    EXPECT_EQ(r.line(7), " 7");
    // Esc abandons the line and comes back to the prompt.
    ASSERT_TRUE(r.type("PRINT 9\x1B"));
    EXPECT_EQ(r.line(9), "PRINT 9") << r.dump();
    EXPECT_EQ(r.line(10), "READY");
}

TEST(BasicEditor, LongLinesWrapAndTheScreenScrolls) {
    BasicRig r;
    ASSERT_TRUE(r.run_to_key());
    std::string text(100, 'A');
    ASSERT_TRUE(r.enter("PRINT \"" + text + "\""));
    EXPECT_EQ(r.line(3), "PRINT \"" + text.substr(0, 57)) << r.dump();
    EXPECT_EQ(r.line(5), text.substr(0, 64));
    EXPECT_EQ(r.line(6), text.substr(64));
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(r.enter("PRINT " + std::to_string(i)));
    EXPECT_EQ(r.line(13), " 19") << r.dump();
    EXPECT_EQ(r.line(14), "READY");
    EXPECT_EQ(r.cursor(), 15 * 64);
}

// A line of exactly 64 characters ends with one line break, also on the last screen line
// (where the terminal scrolls as the 64th character lands) and when typed.
TEST(BasicEditor, AFullLineIsFollowedByOneLineBreak) {
    BasicRig r;
    const std::string full(64, 'X');
    ASSERT_TRUE(r.enter("CLS:PRINT \"" + full + "\":PRINT \"NEXT\""));
    EXPECT_EQ(r.line(0), full) << r.dump();
    EXPECT_EQ(r.line(1), "NEXT");
    EXPECT_EQ(r.line(2), "READY");
    for (int i = 0; i < 16; ++i) ASSERT_TRUE(r.enter("PRINT \"" + full + "\""));
    EXPECT_EQ(r.line(12), "XXXXXXX\"") << r.dump(); // the typed line's second half
    EXPECT_EQ(r.line(13), full);
    EXPECT_EQ(r.line(14), "READY");
    EXPECT_EQ(r.cursor(), 15 * 64);
    // Typed: 64 characters, then Return.
    ASSERT_TRUE(r.enter("CLS"));
    std::string line = "10 REM " + std::string(57, 'Y');
    ASSERT_TRUE(r.enter(line));
    EXPECT_EQ(r.line(1), line) << r.dump();
    ASSERT_TRUE(r.enter("LIST"));
    EXPECT_EQ(r.line(2), "LIST") << r.dump();
    EXPECT_EQ(r.line(3), line);
    EXPECT_EQ(r.line(4), "READY");
}

TEST(BasicEditor, EmptyStatementsInADirectLine) {
    BasicRig r;
    ASSERT_TRUE(r.enter("::CLS::PRINT 1::"));
    EXPECT_EQ(r.text(), " 1\nREADY\n") << r.dump();
}

TEST(BasicEditor, LowerCaseMeansUpperCaseOutsideStrings) {
    BasicRig r;
    ASSERT_TRUE(r.enter("print \"ab\";:PrInT 5"));
    EXPECT_EQ(r.line(4), "ab 5") << r.dump();
}

} // namespace

namespace {

TEST(BasicProgramStore, LinesKeptInOrderReplacedAndDeleted) {
    BasicRig r;
    ASSERT_TRUE(r.enter("30 PRINT \"C\"\n10 PRINT \"A\"\n20 PRINT \"B\"\n20 PRINT \"BB\"\n"
                        "40 PRINT \"D\"\n30\nCLS:LIST"));
    EXPECT_EQ(r.text(), "10 PRINT \"A\"\n20 PRINT \"BB\"\n40 PRINT \"D\"\nREADY\n") << r.dump();
}

// With memory full, a longer replacement of a line is refused before anything moves: the
// program stays whole, the old line included.
TEST(BasicProgramStore, AReplacementThatDoesNotFitChangesNothing) {
    BasicRig r;
    const std::string xs(50, 'X');
    std::string program;
    for (int n = 10; n <= 2640; n += 10) program += std::to_string(n) + " REM " + xs + "\n";
    ASSERT_TRUE(r.enter(program));
    ASSERT_TRUE(r.enter("CLS:PRINT FRE(0)"));
    ASSERT_EQ(r.line(0), " 53") << r.dump();
    ASSERT_TRUE(r.enter("CLS\n10 REM " + std::string(110, 'Y')));
    EXPECT_EQ(r.line(3), "?OUT OF MEMORY ERROR") << r.dump();
    ASSERT_TRUE(r.enter("CLS:LIST -30:PRINT FRE(0)"));
    EXPECT_EQ(r.text(), "10 REM " + xs + "\n20 REM " + xs + "\n30 REM " + xs + "\n 53\nREADY\n")
        << r.dump();
    // A shorter replacement still fits.
    ASSERT_TRUE(r.enter("CLS\n20 REM SHORT\nCLS:LIST 10-30"));
    EXPECT_EQ(r.text(), "10 REM " + xs + "\n20 REM SHORT\n30 REM " + xs + "\nREADY\n") << r.dump();
}

TEST(BasicProgramStore, ListRanges) {
    struct Case {
        const char* command;
        const char* lines;
    } cases[] = {
        {"LIST", "100 200 300 "},  {"LIST 200", "200 "},      {"LIST 150-300", "200 300 "},
        {"LIST -200", "100 200 "}, {"LIST 200-", "200 300 "}, {"LIST 400", ""},
        {"LIST ,20", "?SYN"},
    };
    BasicRig r;
    ASSERT_TRUE(r.enter("100 REM A\n200 REM B\n300 REM C"));
    for (const auto& c : cases) {
        ASSERT_TRUE(r.enter(std::string("CLS:") + c.command));
        std::string got;
        for (int i = 0; i < 16 && r.line(i) != "READY"; ++i) got += r.line(i).substr(0, 4);
        EXPECT_EQ(got, c.lines) << c.command << "\n" << r.dump();
    }
}

TEST(BasicProgramStore, KeywordsAreListedBackAsTyped) {
    BasicRig r;
    ASSERT_TRUE(r.enter("10 FORI=1TO9STEP2:PRINTI;\"for\":NEXT\n20 REM print \"x\"\n30 ? "
                        "LEFT$(A$,2)\nCLS:LIST"));
    EXPECT_EQ(r.line(0), "10 FORI=1TO9STEP2:PRINTI;\"for\":NEXT") << r.dump();
    EXPECT_EQ(r.line(1), "20 REM print \"x\"");
    EXPECT_EQ(r.line(2), "30 PRINT LEFT$(A$,2)");
    ASSERT_TRUE(r.enter("40 DATA to,\"a:b\",For:rem x\nCLS:LIST 40"));
    EXPECT_EQ(r.line(0), "40 DATA to,\"a:b\",For:REM x") << r.dump();
}

} // namespace
