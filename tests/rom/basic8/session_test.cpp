// The 8 KB BASIC as a user meets it: entered from the monitor, back to the monitor and in
// again, the line editor on the glass teletype, output that scrolls, Esc and CONT, and the
// keywords it leaves out.
#include "basic8_rig.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Basic8Session, TheMonitorsBStartsItWithTheFreeMemoryOfEitherRamSize) {
    for (auto [ram_option, free_text] : {std::pair{0, "15101"}, {1, "31485"}}) {
        Basic8Rig rig(ram_option);
        EXPECT_EQ(rig.start(),
                  std::string("KELVANE 8K BASIC 1.0\n") + free_text + " BYTES FREE\nREADY\n")
            << "ram option " << ram_option;
        EXPECT_EQ(rig.answer("PRINT 2+2"), " 4\n");
    }
}

TEST(Basic8Session, MonLeavesForTheMonitorAndWComesBackWithTheProgram) {
    Basic8Rig rig;
    rig.start();
    rig.enter("10 PRINT \"ONE\"\n20 MON\n30 PRINT \"TWO\"");
    EXPECT_EQ(rig.command("RUN"), "ONE\n\n>");
    EXPECT_EQ(rig.command("D 0501 0501").substr(0, 8), "0501 05 "); // the monitor's dump
    EXPECT_EQ(rig.command("W"), "READY\n"); // no clear screen: the dump stays to be read
    EXPECT_EQ(rig.answer("CONT"), "TWO\n"); // after the MON in the program
    EXPECT_EQ(rig.answer("LIST 10"), "10 PRINT \"ONE\"\n");
    // B is a cold start: the program is gone.
    rig.command("MON");
    rig.start();
    EXPECT_EQ(rig.answer("LIST"), "");
}

TEST(Basic8Session, TheResetButtonGivesTheMonitorAndWTheProgramBack) {
    Basic8Rig rig;
    rig.start();
    rig.enter("10 PRINT \"KEPT\"\nA=7");
    program_reset(rig.m);
    ASSERT_TRUE(rig.run_to_key_wait());
    EXPECT_EQ(rig.line(rig.terminal.cursor_cell / 64), ">");
    rig.command("W");
    EXPECT_EQ(rig.answer("PRINT A"), " 7\n"); // variables kept too
    EXPECT_EQ(rig.answer("RUN"), "KEPT\n");
}

TEST(Basic8Session, WBeforeAnyColdStartIsAColdStart) {
    Basic8Rig rig(1);
    EXPECT_EQ(rig.command("W"), "\fKELVANE 8K BASIC 1.0\n31485 BYTES FREE\nREADY\n");
}

TEST(Basic8Session, TheLineEditorRubsOutOnTheTeletype) {
    Basic8Rig rig;
    rig.start();
    // Back-space erases one character, Ctrl-Z the whole line typed so far.
    rig.type("PRINT 12\b3");
    ASSERT_TRUE(rig.run_to_key_wait());
    EXPECT_EQ(rig.rows()[3], "PRINT 13");
    EXPECT_EQ(rig.answer(""), " 13\n");
    rig.type("PRINT \"LOST\"\x1A");
    EXPECT_EQ(rig.answer("PRINT 7"), " 7\n");
    EXPECT_EQ(rig.rows()[6], "PRINT 7");
}

TEST(Basic8Session, AFullScreenAndMoreScrollsLineByLine) {
    Basic8Rig rig;
    rig.start();
    rig.enter("10 FOR I=1 TO 40:PRINT \"LINE\";I:NEXT\n"
              "20 A$=\"\":FOR I=1 TO 64:A$=A$+CHR$(48+I-INT(I/10)*10):NEXT:PRINT A$:PRINT \"END\"");
    rig.command("RUN");
    std::vector<std::string> rows = rig.rows();
    // The last lines of the 40, the 64-character line followed by a single line break, then
    // the prompt and the line being typed at the bottom.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(rows[i], "LINE " + std::to_string(29 + i)) << i;
    EXPECT_EQ(rows[12], "1234567890123456789012345678901234567890123456789012345678901234");
    EXPECT_EQ(rows[13], "END");
    EXPECT_EQ(rows[14], "READY");
    EXPECT_EQ(rows[15], "");
    EXPECT_EQ(rig.terminal.cursor_cell, 15 * 64);
}

TEST(Basic8Session, EscBreaksARunningProgramAndContGoesOn) {
    Basic8Rig rig;
    rig.start();
    rig.enter("10 I=0\n20 I=I+1:GOTO 20");
    rig.type("RUN\r");
    rig.run_cycles(2'000'000);
    rig.m.io_page[6] = 0x1B; // Esc pressed while it runs
    rig.m.io_page[7] = 0x80;
    ASSERT_TRUE(rig.run_to_key_wait());
    EXPECT_NE(rig.output.find("BREAK IN 20\r\nREADY\r\n"), std::string::npos);
    rig.type("I1=I\r");
    rig.type("CONT\r");
    rig.run_cycles(1'000'000);
    rig.m.io_page[6] = 0x1B;
    rig.m.io_page[7] = 0x80;
    ASSERT_TRUE(rig.run_to_key_wait());
    EXPECT_EQ(rig.answer("PRINT I>I1"), "-1\n"); // it counted on after CONT
}

// Keys pressed while a program prints are taken from the port by the monitor's output and kept
// in its latch: the run loop sees them there too. Other keys are dropped, Esc breaks.
TEST(Basic8Session, EscBreaksAProgramThatPrintsAndOtherKeysAreDropped) {
    Basic8Rig rig;
    rig.start();
    rig.enter("10 N=N+1:PRINT \"" + std::string(60, 'X') + "\";:GOTO 10"); // mostly printing
    rig.type("RUN\r");
    rig.run_cycles(1'000'000);
    // Each key comes as the monitor's PUTCHAR ($F806) is entered: that output takes it.
    constexpr uint16_t putchar_entry = 0xF806;
    ASSERT_TRUE(rig.run_to(putchar_entry, 100'000));
    rig.m.io_page[6] = 'A';
    rig.m.io_page[7] = 0x80;
    rig.run_cycles(1'000'000);
    EXPECT_EQ(rig.output.find("BREAK"), std::string::npos);
    ASSERT_TRUE(rig.run_to(putchar_entry, 100'000));
    rig.m.io_page[6] = 0x1B;
    rig.m.io_page[7] = 0x80;
    ASSERT_TRUE(rig.run_to_key_wait());
    EXPECT_NE(rig.output.find("BREAK IN 10\r\nREADY\r\n"), std::string::npos);
    EXPECT_EQ(rig.answer("PRINT N>100"), "-1\n");
}

// The page-0 jumps through which the BASIC calls its most frequent routines are set again at
// every entry from the monitor, whatever a machine-code routine left there.
TEST(Basic8Session, WSetsThePageZeroJumpsAgain) {
    Basic8Rig rig;
    rig.start();
    rig.enter("10 A$=\"AB\"+\"C\":FOR I=1 TO 2:PRINT A$;I;:NEXT");
    rig.command("MON");
    for (int a = 0xF0; a <= 0xFB; ++a) rig.m.ram[a] = 0x00;
    EXPECT_EQ(rig.command("W"), "READY\n");
    EXPECT_EQ(rig.answer("RUN"), "ABC 1 ABC 2\n");
}

TEST(Basic8Session, InputIsAnsweredAtTheKeyboard) {
    Basic8Rig rig;
    rig.start();
    rig.enter("10 INPUT \"NAME\";N$,A\n20 INPUT X:PRINT \"HI \";N$;A+X");
    EXPECT_EQ(rig.command("RUN"), "NAME? ");
    EXPECT_EQ(rig.command("BOB"), "?? "); // one value of two: it asks for the other
    EXPECT_EQ(rig.command("2"), "? ");
    EXPECT_EQ(rig.command("X"), "?REDO\n? ");                    // not a number
    EXPECT_EQ(rig.command("3,4"), "?EXTRA\nHI BOB 5 \nREADY\n"); // the value left over
}

// Each keyword left out of the 8 KB BASIC is still read and listed as typed, and says it is not
// there, with the line when a program runs; a program keeps every line.
TEST(Basic8Session, LeftOutKeywordsSaySoAndNothingElse) {
    const char* uses[] = {"PRINT SIN(1)", "PRINT COS(1)", "PRINT TAN(1)", "PRINT ATN(1)",
                          "PRINT LOG(2)", "PRINT EXP(1)", "PRINT 2^.5",   "DEF FNA(X)=X*2",
                          "A$=INKEY$",    "PRINT USR(0)", "PRINT POS(0)", "PRINT @ 100,\"X\""};
    for (const char* use : uses) {
        Basic8Rig rig;
        rig.start();
        rig.enter(std::string("10 A=1\n20 ") + use + "\n30 A=2");
        EXPECT_EQ(rig.answer("RUN"), "?NA ERROR IN 20\n") << use;
        EXPECT_EQ(rig.answer("LIST 20"), std::string("20 ") + use + "\n") << use;
        EXPECT_EQ(rig.answer("PRINT A"), " 1\n") << use;
        EXPECT_EQ(rig.answer(use), "?NA ERROR\n") << use;
    }
}

} // namespace
