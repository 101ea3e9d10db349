// Sessions at the keyboard: the banner in both RAM sizes, editing and listing, Esc during a
// run, a listing and an INPUT, STOP and CONT, and programs kept on a tape file and loaded
// back into another machine.
#include "basic_session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

// The number in "nnnnn BYTES FREE" on the banner; -1 when there is no such line.
long banner_free_bytes(const BasicSession& b) {
    for (const std::string& l : b.lines()) {
        auto at = l.find(" BYTES FREE");
        if (at != std::string::npos && at > 0) return std::strtol(l.c_str(), nullptr, 10);
    }
    return -1;
}

TEST(Sessions, BannerShowsTheFreeMemoryOfEachRamSize) {
    BasicSession small(0), large(1);
    ASSERT_TRUE(small.run_to_key());
    ASSERT_TRUE(large.run_to_key());
    EXPECT_EQ(small.lines().at(0), "MARBECK III  KELVANE BASIC 1.0") << small.dump();
    EXPECT_EQ(small.lines().back(), "READY");
    long s = banner_free_bytes(small), l = banner_free_bytes(large);
    EXPECT_GT(s, 14000) << small.dump();
    EXPECT_EQ(l - s, 16384) << large.dump();
    // FRE(0) with no program agrees with the banner.
    for (BasicSession* b : {&small, &large}) {
        long banner = banner_free_bytes(*b);
        ASSERT_TRUE(b->type("CLS:PRINT FRE(0)\n"));
        EXPECT_EQ(b->lines().at(0), " " + std::to_string(banner)) << b->dump();
    }
}

TEST(Sessions, LinesAreReplacedDeletedAndListedByRange) {
    BasicSession b;
    ASSERT_TRUE(b.type("30 PRINT \"THIRTY\"\n10 PRINT \"TEN\"\n50 PRINT \"FIFTY\"\n"
                       "20 PRINT \"TWENTY\"\n40 PRINT \"FORTY\"\n20 PRINT \"NEW TWENTY\"\n40\n"
                       "CLS\nLIST\n"));
    EXPECT_EQ(b.lines_after("LIST"), (Lines{"10 PRINT \"TEN\"", "20 PRINT \"NEW TWENTY\"",
                                            "30 PRINT \"THIRTY\"", "50 PRINT \"FIFTY\""}));
    struct Range {
        const char* command;
        Lines listed;
    };
    const Range ranges[] = {
        {"LIST 20-30", {"20 PRINT \"NEW TWENTY\"", "30 PRINT \"THIRTY\""}},
        {"LIST -20", {"10 PRINT \"TEN\"", "20 PRINT \"NEW TWENTY\""}},
        {"LIST 30-", {"30 PRINT \"THIRTY\"", "50 PRINT \"FIFTY\""}},
        {"LIST 50", {"50 PRINT \"FIFTY\""}},
        {"LIST 35", {}},
        {"LIST 35-45", {}},
    };
    for (const Range& r : ranges) {
        SCOPED_TRACE(r.command);
        ASSERT_TRUE(b.type(std::string("CLS\n") + r.command + "\n"));
        EXPECT_EQ(b.lines_after(r.command), r.listed) << b.dump();
    }
    ASSERT_TRUE(b.type("CLS\nRUN\n"));
    EXPECT_EQ(b.lines_after("RUN"), (Lines{"TEN", "NEW TWENTY", "THIRTY", "FIFTY"}));
}

TEST(Sessions, EscBreaksARunningProgramAndContGoesOn) {
    BasicSession b;
    ASSERT_TRUE(b.send("10 N=N+1:GOTO 10\nRUN\n"));
    b.run_for(1'000'000);
    b.press_escape();
    ASSERT_TRUE(b.run_to_key(5'000'000)) << b.dump();
    EXPECT_EQ(b.lines().back(), "READY");
    EXPECT_EQ(b.lines().at(b.lines().size() - 2), "BREAK IN 10") << b.dump();
    // Look at the variables, go on, break again: the loop went on from where it was.
    ASSERT_TRUE(b.send("CLS:M=N:PRINT N>100\nCONT\n"));
    b.run_for(1'000'000);
    b.press_escape();
    ASSERT_TRUE(b.run_to_key(5'000'000)) << b.dump();
    ASSERT_TRUE(b.type("CLS:PRINT N>M+100;M>0\n"));
    EXPECT_EQ(b.lines().at(0), "-1 -1") << b.dump();
}

// Esc stops a program that never ends, whatever the loop is made of.
TEST(Sessions, EscStopsRunawayLoopsOfEveryKind) {
    const char* loops[] = {
        "10 IF 1 THEN 10",
        "10 ON 1 GOTO 10",
        "10 FOR I=1 TO 2 STEP 0:NEXT",
        "10 RESTORE:GOTO 10",
        "10 X=INT(RND(1)*2):ON X+1 GOTO 10,10",
        "10 PRINT \"\";:GOTO 10",
        "10 CLS:GOTO 10",
        "10 A$=A$+\"X\":IF LEN(A$)>200 THEN A$=\"\"\n20 GOTO 10",
        "10 GOSUB 20:GOTO 10\n20 RETURN",
    };
    for (const char* loop : loops) {
        SCOPED_TRACE(loop);
        BasicSession b;
        ASSERT_TRUE(b.send(std::string(loop) + "\nCLS\nRUN\n"));
        b.run_for(2'000'000);
        b.press_escape();
        ASSERT_TRUE(b.run_to_key(5'000'000)) << b.dump();
        Lines shown = b.lines();
        ASSERT_GE(shown.size(), 2u);
        EXPECT_EQ(shown.back(), "READY");
        EXPECT_EQ(shown[shown.size() - 2].rfind("BREAK IN ", 0), 0u) << b.dump();
    }
}

TEST(Sessions, EscStopsAListingAndAnInput) {
    BasicSession b;
    std::string program;
    for (int n = 100; n < 1500; n += 10)
        program += std::to_string(n) + " REM LINE " + std::to_string(n) + "\n";
    ASSERT_TRUE(b.type(program));
    ASSERT_TRUE(b.send("CLS\nLIST\n"));
    b.run_for(100'000);
    b.press_escape();
    ASSERT_TRUE(b.run_to_key(5'000'000));
    Lines shown = b.lines();
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.back(), "READY");
    EXPECT_EQ(shown[shown.size() - 2], "BREAK") << b.dump();
    EXPECT_NE(shown[shown.size() - 3], "1490 REM LINE 1490") << b.dump();

    ASSERT_TRUE(b.type("NEW\n10 INPUT A$\n20 PRINT \"GOT \";A$\nCLS\nRUN\n"));
    b.press_escape();
    ASSERT_TRUE(b.run_to_key());
    EXPECT_EQ(b.lines(), (Lines{"READY", "RUN", "?", "BREAK IN 10", "READY"})) << b.dump();
    ASSERT_TRUE(b.type("CONT\nXYZ\n"));
    EXPECT_EQ(b.lines_after("CONT"), (Lines{"? XYZ", "GOT XYZ"})) << b.dump();
}

TEST(Sessions, StopAndEndCanBeContinued) {
    BasicSession b;
    ASSERT_TRUE(b.type("10 A=5:B$=\"X\":PRINT 1:STOP:PRINT 2\n20 END:PRINT 3\n30 PRINT A;B$\n"
                       "CLS\nRUN\nPRINT A;B$\nCONT\nCONT\n"));
    EXPECT_EQ(b.lines(), (Lines{"READY", "RUN", " 1", "BREAK IN 10", "READY", "PRINT A;B$", " 5 X",
                                "READY", "CONT", " 2", "READY", "CONT", " 3", " 5 X", "READY"}))
        << b.dump();
    // Editing the program forgets where it stopped and clears the variables.
    ASSERT_TRUE(b.type("CLS\nRUN\n15 REM EDITED\nCONT\nPRINT A\n"));
    EXPECT_EQ(b.lines_after("CONT"), (Lines{"?CAN'T CONTINUE ERROR"})) << b.dump();
    EXPECT_EQ(b.lines_after("PRINT A"), (Lines{" 0"})) << b.dump();
}

// Breaking inside a FOR loop or a subroutine keeps them, so that CONT goes on there.
TEST(Sessions, ContGoesOnInsideLoopsAndSubroutines) {
    BasicSession b;
    ASSERT_TRUE(b.type("10 FOR I=1 TO 3\n20 PRINT \"I=\";I:STOP\n30 NEXT\n40 PRINT \"DONE\"\n"
                       "CLS\nRUN\n"));
    EXPECT_EQ(b.lines_after("RUN"), (Lines{"I= 1", "BREAK IN 20"})) << b.dump();
    const Lines after_each_cont[] = {{"I= 2", "BREAK IN 20"}, {"I= 3", "BREAK IN 20"}, {"DONE"}};
    for (const Lines& expected : after_each_cont) {
        ASSERT_TRUE(b.type("CLS:PRINT I\nCONT\n"));
        EXPECT_EQ(b.lines_after("CONT"), expected) << b.dump();
    }

    ASSERT_TRUE(b.type("NEW\n10 GOSUB 100:PRINT \"BACK\":END\n100 PRINT \"IN SUB\":STOP\n"
                       "110 RETURN\nCLS\nRUN\nCONT\n"));
    EXPECT_EQ(b.lines_after("CONT"), (Lines{"BACK"})) << b.dump();
}

// A longer version of a line typed when memory is nearly full is refused (or the old line
// dropped), and the rest of the program stays as it was: LIST and GOTO still find every line.
TEST(Sessions, ALineReplacedWhenMemoryIsShortLeavesTheRestIntact) {
    BasicSession b(0);
    const std::string filler = " C=C+1:REM " + std::string(20, 'X');
    int last = 0;
    for (int n = 10; n < 63000; n += 10) {
        ASSERT_TRUE(b.type(std::to_string(n) + filler + "\n"));
        if (b.lines_after(std::to_string(n) + filler) == Lines{"?OUT OF MEMORY ERROR"}) break;
        last = n;
    }
    ASSERT_GT(last, 100) << b.dump();
    ASSERT_TRUE(b.type("CLS\n10 REM " + std::string(110, 'Y') + "\n"));
    EXPECT_TRUE(b.shows("?OUT OF MEMORY ERROR")) << b.dump();
    ASSERT_TRUE(b.type("CLS\nLIST -50\n"));
    Lines listed = b.lines_after("LIST -50");
    if (!listed.empty() && listed[0] == "10" + filler) listed.erase(listed.begin());
    EXPECT_EQ(listed, (Lines{"20" + filler, "30" + filler, "40" + filler, "50" + filler}))
        << b.dump();
    ASSERT_TRUE(b.type("CLS\nLIST " + std::to_string(last - 10) + "-\n"));
    EXPECT_EQ(b.lines_after("LIST " + std::to_string(last - 10) + "-"),
              (Lines{std::to_string(last - 10) + filler, std::to_string(last) + filler}))
        << b.dump();
}

// Esc breaks a program that polls INKEY$ in a tight loop, whenever it comes: the key is never
// handed to the program as CHR$(27).
TEST(Sessions, EscBreaksAnInkeyLoopWheneverItIsPressed) {
    for (int delay = 0; delay < 20; ++delay) {
        SCOPED_TRACE(delay);
        BasicSession b;
        ASSERT_TRUE(b.send("10 K$=INKEY$:IF K$=\"\" THEN 10\n20 PRINT ASC(K$)\nRUN\n"));
        b.run_for(500'000 + 7'919 * delay);
        b.press_escape();
        ASSERT_TRUE(b.run_to_key(5'000'000)) << b.dump();
        EXPECT_EQ(b.lines_after("RUN"), (Lines{"BREAK IN 10"})) << b.dump();
    }
}

class TapeSession : public testing::Test {
  protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("kelvane-basic-programs-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(TapeSession, ProgramsSavedOnATapeFileLoadIntoAnotherMachine) {
    const std::string tape = (dir / "programs.k7").string();
    const char* first = "10 REM COUNTING\n20 FOR I=1 TO 3:PRINT \"LINE\";I:NEXT\n";
    const char* second = "10 DIM A$(2):A$(1)=\"SECOND\"\n20 PRINT A$(1);LEN(A$(1))\n";
    {
        BasicSession b;
        ASSERT_TRUE(b.mount_tape(tape));
        ASSERT_TRUE(
            b.type(std::string(first) + "CSAVE \"FIRST\"\nNEW\n" + second + "CSAVE \"NO 2\"\n"));
        EXPECT_EQ(b.lines().back(), "READY") << b.dump();
        Lines names = tape_file_list(b.s.tape);
        ASSERT_EQ(names.size(), 2u);
        EXPECT_NE(names[0].find("FIRST"), std::string::npos) << names[0];
        EXPECT_NE(names[1].find("NO2"), std::string::npos) << names[1];
        ASSERT_EQ(tape_write_back(b.s.tape).result, TapeResult::done);
    }
    BasicSession b;
    ASSERT_TRUE(b.mount_tape(tape));
    ASSERT_TRUE(b.type("CLOAD \"NO2\"\nCLS\nLIST\nRUN\n"));
    EXPECT_EQ(b.lines(), (Lines{"READY", "LIST", "10 DIM A$(2):A$(1)=\"SECOND\"",
                                "20 PRINT A$(1);LEN(A$(1))", "READY", "RUN", "SECOND 6", "READY"}))
        << b.dump();
    // The tape now stands past both: a name searched for is not found, the machine says so.
    ASSERT_TRUE(b.type("CLS\nCLOAD \"FIRST\"\n"));
    EXPECT_EQ(b.lines_after("CLOAD \"FIRST\""), (Lines{"?END OF TAPE ERROR"})) << b.dump();
    // Rewound, CLOAD alone takes the first recording.
    tape_set_position(b.s.tape, 0);
    ASSERT_TRUE(b.type("CLS\nCLOAD\nLIST\nRUN\n"));
    EXPECT_EQ(b.lines_after("LIST"),
              (Lines{"10 REM COUNTING", "20 FOR I=1 TO 3:PRINT \"LINE\";I:NEXT"}))
        << b.dump();
    EXPECT_EQ(b.lines_after("RUN"), (Lines{"LINE 1", "LINE 2", "LINE 3"})) << b.dump();
}

// Two names alike in their first five characters (all a recording keeps) do not load one for
// the other, and a recording too large for the machine leaves the program in memory.
TEST_F(TapeSession, NoWrongOrHalfLoads) {
    const std::string tape = (dir / "names.k7").string();
    {
        BasicSession b;
        ASSERT_TRUE(b.mount_tape(tape));
        std::string big;
        for (int n = 10; n <= 3000; n += 10)
            big += std::to_string(n) + " REM " + std::string(60, 'B') + "\n";
        ASSERT_TRUE(b.type("10 PRINT \"ONE\"\nCSAVE \"PROGRAM1\"\nNEW\n10 PRINT \"TWO\"\n"
                           "CSAVE \"PROGRAM2\"\nNEW\n" +
                           big + "CSAVE \"HUGE\"\n"));
        ASSERT_EQ(tape_write_back(b.s.tape).result, TapeResult::done);
    }
    BasicSession b;
    ASSERT_TRUE(b.mount_tape(tape));
    ASSERT_TRUE(b.type("10 PRINT \"MINE\"\nCLOAD \"PROGRAM2\"\nCLS\nLIST\n"));
    Lines listed = b.lines_after("LIST");
    EXPECT_TRUE(listed == Lines{"10 PRINT \"TWO\""} || listed == Lines{"10 PRINT \"MINE\""})
        << b.dump();
    BasicSession small(0);
    ASSERT_TRUE(small.mount_tape(tape));
    ASSERT_TRUE(small.type("10 PRINT \"MINE\"\nCLOAD \"HUGE\"\n"));
    EXPECT_TRUE(small.shows("?OUT OF MEMORY ERROR")) << small.dump();
    ASSERT_TRUE(small.type("CLS\nLIST\n"));
    EXPECT_EQ(small.lines_after("LIST"), (Lines{"10 PRINT \"MINE\""})) << small.dump();
}

} // namespace
