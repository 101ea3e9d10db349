// Programs carried on a .k7 file between the two BASICs, through the headless runner as a user
// with the emulator would: saved under one configuration, the file kept, loaded under the
// other. Every keyword must come back as it was typed, a program the other machine has no room
// for must be refused without leaving half of it, and the 8 KB BASIC must pass over a memory
// recording of its monitor on the same tape.
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A listing that uses every keyword both BASICs know, each line short enough to list on one
// screen line.
const char* const every_keyword[] = {
    "10 FOR I=1 TO 2 STEP 1:NEXT I:DATA 1,\"A\":INPUT A:DIM B(2)",
    "20 READ X:LET Y=1:GOTO 30:RUN:IF 1 THEN 30 ELSE 30:RESTORE",
    "30 GOSUB 40:RETURN:REM X:STOP:ON I GOTO 40:DEF FNA(X)=X",
    "40 POKE 1,2:PRINT TAB(1);SPC(2);NOT 1 AND 2 OR 3:CONT:LIST",
    "50 CLEAR:NEW:CLS:CSAVE \"A\":CLOAD \"B\":END",
    "60 PRINT SGN(1)+INT(1)+ABS(1)+SQR(1)+LOG(1)+EXP(1)+COS(1)",
    "70 PRINT SIN(1)+TAN(1)+ATN(1)+RND(1)+USR(1)+FRE(1)+POS(1)",
    "80 PRINT PEEK(1)+LEN(\"\")+STR$(1)+VAL(\"\")+ASC(\"\")+CHR$(1)",
    "90 PRINT INKEY$+LEFT$(\"\",1)+RIGHT$(\"\",1)+MID$(\"\",1,1)+FNA(1)",
    "99 PRINT@5,1^2<=3>=4<>5-6*7/8",
};

struct Crossing : testing::Test {
    fs::path dir = test_folder("kelvane-basic8-crossing",
                               testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::path tape = dir / "t.k7";

    void TearDown() override { fs::remove_all(dir); }

    // Types `text` into a fresh machine with the tape mounted and gives the screen's lines,
    // trailing spaces and blank lines at the bottom dropped.
    std::vector<std::string> run(const std::string& options, const std::string& text) {
        fs::create_directories(dir / "roms"); // empty: the built-in images are used
        std::ofstream(dir / "typed.txt") << text;
        ProcessResult r = run_process(shell_quote(KELVANE_RUN) + " --rom-dir " +
                                          shell_quote((dir / "roms").string()) + " " + options +
                                          " --tape " + shell_quote(tape.string()) + " --type " +
                                          shell_quote((dir / "typed.txt").string()) +
                                          " --until-idle --screen --cycles 400000000",
                                      dir / "stderr");
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        std::vector<std::string> lines;
        std::istringstream in(r.out);
        for (std::string l; std::getline(in, l);) {
            while (!l.empty() && l.back() == ' ') l.pop_back();
            lines.push_back(l);
        }
        while (!lines.empty() && lines.back().empty()) lines.pop_back();
        return lines;
    }
};

// How each configuration is started and how its BASIC is entered (the 8 KB one from the
// monitor's prompt), and how it says a program has no room.
struct Config {
    std::string options, enter, no_room;
};
const Config basic14{"--basic 14", "", "?OUT OF MEMORY ERROR"};
const Config basic8{"--basic 8", "B\n", "?OM ERROR"};
struct Way {
    Config saver, loader;
};
const Way both_ways[] = {{basic14, basic8}, {basic8, basic14}};

std::string joined(const char* const* lines, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += std::string(lines[i]) + "\n";
    return s;
}

// The screen after CLS and LIST: the prompt CLS leaves, "LIST", the program, "READY".
std::vector<std::string> listing(const std::vector<std::string>& program) {
    std::vector<std::string> screen = {"READY", "LIST"};
    screen.insert(screen.end(), program.begin(), program.end());
    screen.push_back("READY");
    return screen;
}

TEST_F(Crossing, EveryKeywordComesBackAsTypedInTheOtherBasic) {
    const std::vector<std::string> program(std::begin(every_keyword), std::end(every_keyword));
    const std::string text = joined(every_keyword, std::size(every_keyword));
    for (const Way& w : both_ways) {
        SCOPED_TRACE(w.saver.options);
        fs::remove(tape);
        run(w.saver.options, w.saver.enter + text + "CSAVE \"KW\"\n");
        EXPECT_EQ(run(w.loader.options, w.loader.enter + "CLOAD \"KW\"\nCLS\nLIST\n"),
                  listing(program));
    }
}

TEST_F(Crossing, AProgramTheOtherMachineHasNoRoomForIsRefusedWhole) {
    // About 15,900 bytes of program: it fits in 32 KB, not in the 15,101 bytes of 16 KB.
    std::string big;
    for (int n = 1; n <= 125; ++n)
        big += std::to_string(n) + " REM " + std::string(120, 'X') + "\n";
    for (const Way& w : both_ways) {
        SCOPED_TRACE(w.saver.options);
        fs::remove(tape);
        run(w.saver.options + " --ram 32", w.saver.enter + big + "CSAVE \"BIG\"\n");
        ASSERT_GT(fs::file_size(tape), 15200u);
        std::vector<std::string> screen =
            run(w.loader.options + " --ram 16",
                w.loader.enter + "CLS\nCLOAD \"BIG\"\nLIST\n10 PRINT 1\nLIST\n");
        EXPECT_EQ(screen, (std::vector<std::string>{"READY", "CLOAD \"BIG\"", "FOUND BIG",
                                                    w.loader.no_room, "READY", "LIST", "READY",
                                                    "10 PRINT 1", "LIST", "10 PRINT 1", "READY"}));
    }
}

TEST_F(Crossing, CloadPassesOverTheMonitorsMemoryRecordings) {
    run("--basic 8",
        "E 4000 11 22 33\nS DUMP 4000 4002\nB\n10 PRINT \"PROGRAM\"\nCSAVE \"PROG\"\n");
    std::vector<std::string> any = run("--basic 8", "B\nCLS\nCLOAD\nRUN\n");
    EXPECT_EQ(any, (std::vector<std::string>{"READY", "CLOAD", "SKIP DUMP", "FOUND PROG", "READY",
                                             "RUN", "PROGRAM", "READY"}));
    // The same tape under the 14 KB BASIC, and the monitor's L passing over the program.
    std::vector<std::string> fourteen = run("--basic 14", "CLS\nCLOAD\n");
    EXPECT_EQ(fourteen, (std::vector<std::string>{"READY", "CLOAD", "SKIPPING DUMP (NOT BASIC)",
                                                  "FOUND PROG", "READY"}));
    std::vector<std::string> monitor = run("--basic 8", "L PROG\n");
    ASSERT_GE(monitor.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(monitor.end() - 3, monitor.end()),
              (std::vector<std::string>{"SKIP PROG", "END OF TAPE", ">"}));
}

} // namespace
