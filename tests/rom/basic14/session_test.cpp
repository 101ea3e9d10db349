// Running programs from the keyboard: errors, Esc and CONT, STOP and END, INPUT answered by
// typed text, INKEY$, PRINT @.
#include "basic_rig.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Presses Esc while a program runs (no key wait), then waits for the prompt.
bool press_esc_while_running(BasicRig& r, uint64_t after_cycles) {
    r.run_for(after_cycles);
    if (r.m.regs.pc == BasicRig::key_loop) return false; // it was not running
    r.m.io_page[6] = 0x1B;
    r.m.io_page[7] = 0x80;
    return r.run_to_key();
}

TEST(BasicRun, ErrorsKeepProgramAndVariables) {
    BasicRig r;
    ASSERT_TRUE(r.enter("10 A=5:B$=\"KEEP\":DIM C(3):C(2)=9\n20 PRINT 1/0\nRUN\n"
                        "CLS:PRINT A;B$;C(2):LIST 10"));
    EXPECT_EQ(r.line(0), " 5 KEEP 9") << r.dump();
    EXPECT_EQ(r.line(1), "10 A=5:B$=\"KEEP\":DIM C(3):C(2)=9");
}

// GOTO remembers the line it found last: typed GOTOs with other numbers, and edits that move
// the lines, must not take it for the one it is.
TEST(BasicRun, GotoFindsItsLineAfterTypedGotosAndEdits) {
    BasicRig r;
    ASSERT_TRUE(r.enter("10 PRINT \"TEN\":END\n20 PRINT \"TWENTY\":END\n30 GOTO 20"));
    ASSERT_TRUE(r.enter("CLS:GOTO 10\nGOTO 20\nRUN 30\nRUN 30"));
    EXPECT_EQ(r.text(), "TEN\nREADY\nGOTO 20\nTWENTY\nREADY\nRUN 30\nTWENTY\nREADY\n"
                        "RUN 30\nTWENTY\nREADY\n")
        << r.dump();
    ASSERT_TRUE(r.enter("15 PRINT \"FIFTEEN\"\n20 PRINT \"NEW TWENTY\":END\nCLS:RUN 30"));
    EXPECT_EQ(r.text(), "NEW TWENTY\nREADY\n") << r.dump();
    ASSERT_TRUE(r.enter("20\nCLS:RUN 30"));
    EXPECT_EQ(r.text(), "?UNDEFINED LINE ERROR IN 30\nREADY\n") << r.dump();
}

TEST(BasicRun, EscBreaksAndContGoesOn) {
    BasicRig r;
    ASSERT_TRUE(r.enter("10 I=I+1:GOTO 10"));
    ASSERT_TRUE(r.send("RUN\n"));
    ASSERT_TRUE(press_esc_while_running(r, 200000));
    EXPECT_EQ(r.line(5), "BREAK IN 10") << r.dump();
    ASSERT_TRUE(r.enter("CLS:PRINT I>0"));
    EXPECT_EQ(r.line(0), "-1") << r.dump();
    ASSERT_TRUE(r.send("CLS:CONT\n"));
    ASSERT_TRUE(press_esc_while_running(r, 200000));
    EXPECT_EQ(r.line(0), "BREAK IN 10") << r.dump();
    // After an error, or a NEW, there is nothing to continue.
    ASSERT_TRUE(r.enter("CLS:NEW\nCONT"));
    EXPECT_EQ(r.line(2), "?CAN'T CONTINUE ERROR") << r.dump();
}

// A break keeps the FOR and GOSUB frames: CONT goes on inside the loop or the subroutine,
// also after direct statements (a FOR typed in direct mode is dropped by CONT).
TEST(BasicRun, ContGoesOnInsideLoopsAndSubroutines) {
    BasicRig r;
    ASSERT_TRUE(r.enter("10 FOR I=1 TO 3\n20 PRINT \"I=\";I:STOP\n30 NEXT\n40 GOSUB 100:PRINT "
                        "\"BACK\":END\n100 PRINT \"IN SUB\":STOP\n110 RETURN\nCLS:RUN"));
    ASSERT_TRUE(r.enter("PRINT I*10\nFOR K=1 TO 2\nCONT"));
    EXPECT_EQ(r.text(), "I= 1\nBREAK IN 20\nREADY\nPRINT I*10\n 10\nREADY\nFOR K=1 TO 2\n"
                        "READY\nCONT\nI= 2\nBREAK IN 20\nREADY\n")
        << r.dump();
    ASSERT_TRUE(r.enter("CLS:CONT\nCONT\nCONT"));
    EXPECT_EQ(r.text(), "I= 3\nBREAK IN 20\nREADY\nCONT\nIN SUB\nBREAK IN 100\nREADY\nCONT\n"
                        "BACK\nREADY\n")
        << r.dump();
}

TEST(BasicRun, EscInsideAForLoopAndCont) {
    BasicRig r;
    ASSERT_TRUE(r.enter("10 FOR I=1 TO 3000:A=A+1:NEXT:PRINT \"DONE\";A"));
    ASSERT_TRUE(r.send("CLS:RUN\n"));
    ASSERT_TRUE(press_esc_while_running(r, 300000));
    EXPECT_EQ(r.line(0), "BREAK IN 10") << r.dump();
    ASSERT_TRUE(r.enter("CONT"));
    EXPECT_EQ(r.line(3), "DONE 3000") << r.dump();
}

TEST(BasicRun, StopAndEnd) {
    BasicRig r;
    ASSERT_TRUE(r.enter("10 PRINT \"A\":STOP:PRINT \"B\":END:PRINT \"C\"\nCLS:RUN"));
    EXPECT_EQ(r.line(0), "A") << r.dump();
    EXPECT_EQ(r.line(1), "BREAK IN 10");
    ASSERT_TRUE(r.enter("CONT"));
    EXPECT_EQ(r.line(4), "B") << r.dump();
    EXPECT_EQ(r.line(5), "READY");
}

TEST(BasicRun, EscStopsAList) {
    BasicRig r;
    std::string program;
    for (int i = 1; i <= 300; ++i) program += std::to_string(i) + " REM\n";
    ASSERT_TRUE(r.enter(program));
    ASSERT_TRUE(r.send("LIST\n"));
    ASSERT_TRUE(press_esc_while_running(r, 30000));
    EXPECT_EQ(r.line(13), "BREAK") << r.dump();
    EXPECT_EQ(r.line(14), "READY");
    EXPECT_FALSE(r.shows("300 REM"));
}

// Every strobe of the output clears the key flag: an Esc pressed at any moment of a busy
// output, even between the firmware's look at the flag and its strobe, still stops the LIST.
TEST(BasicRun, EscIsNeverLostWhileTheScreenIsWritten) {
    std::string program;
    for (int i = 1; i <= 60; ++i) program += std::to_string(i) + " PRINT\n";
    for (int offset = 0; offset < 120; offset += 3) {
        BasicRig r;
        ASSERT_TRUE(r.enter(program));
        ASSERT_TRUE(r.send("LIST\n"));
        ASSERT_TRUE(press_esc_while_running(r, 20000 + static_cast<uint64_t>(offset)));
        EXPECT_EQ(r.line(13), "BREAK") << "Esc after " << 20000 + offset << " cycles\n" << r.dump();
    }
}

// INKEY$ never hands Esc to the program: a polling loop is always stopped by it.
TEST(BasicRun, EscStopsAnInkeyLoopWhenever) {
    for (int offset = 0; offset < 200; offset += 7) {
        BasicRig r;
        ASSERT_TRUE(r.enter("10 K$=INKEY$:IF K$=\"\" THEN 10\n20 PRINT ASC(K$)"));
        ASSERT_TRUE(r.send("CLS:RUN\n"));
        ASSERT_TRUE(press_esc_while_running(r, 20000 + static_cast<uint64_t>(offset)));
        EXPECT_EQ(r.line(0), "BREAK IN 10") << "Esc after " << 20000 + offset << " cycles\n"
                                            << r.dump();
    }
}

TEST(BasicInput, TypedAnswers) {
    BasicRig r;
    ASSERT_TRUE(r.enter("10 INPUT \"NAME\";N$,A\n20 INPUT B\n30 PRINT N$;A+B"));
    ASSERT_TRUE(r.enter("CLS:RUN"));
    ASSERT_TRUE(r.enter("bob")); // one value of two: "??" asks for the next
    ASSERT_TRUE(r.enter("5"));
    ASSERT_TRUE(r.enter("X"));   // not a number
    ASSERT_TRUE(r.enter("7,8")); // one too many
    EXPECT_EQ(r.text(), "NAME? bob\n?? 5\n? X\n?REDO FROM START\n? 7,8\n?EXTRA IGNORED\n"
                        "bob 12\nREADY\n")
        << r.dump();
}

// An empty answer or field is 0 for a number (and "" for a string).
// Return alone at INPUT stops the program as END would, the variable kept; CONT asks again.
// An empty item among others reads as 0.
TEST(BasicInput, AnEmptyAnswerStopsTheProgramAndContAsksAgain) {
    BasicRig r;
    ASSERT_TRUE(r.enter("10 A=5:INPUT A:PRINT A\n20 INPUT B,C:PRINT B;C"));
    ASSERT_TRUE(r.enter("CLS:RUN"));
    ASSERT_TRUE(r.enter(""));
    ASSERT_TRUE(r.enter("PRINT A"));
    ASSERT_TRUE(r.enter("CONT"));
    ASSERT_TRUE(r.enter("7"));
    ASSERT_TRUE(r.enter(",2"));
    EXPECT_EQ(r.text(), "?\nREADY\nPRINT A\n 5\nREADY\nCONT\n? 7\n 7\n? ,2\n 0  2\nREADY\n")
        << r.dump();
}

TEST(BasicInput, RedoAsksWithThePromptAgain) {
    BasicRig r;
    ASSERT_TRUE(r.enter("10 INPUT \"AGAIN\";C\n20 PRINT C"));
    ASSERT_TRUE(r.enter("CLS:RUN"));
    ASSERT_TRUE(r.enter("XYZ"));
    ASSERT_TRUE(r.enter("7"));
    EXPECT_EQ(r.text(), "AGAIN? XYZ\n?REDO FROM START\nAGAIN? 7\n 7\nREADY\n") << r.dump();
}

TEST(BasicInput, EscWhileWaitingBreaksAndContAsksAgain) {
    BasicRig r;
    ASSERT_TRUE(r.enter("10 INPUT A\n20 PRINT A*2\nCLS:RUN"));
    ASSERT_TRUE(r.type("\x1B"));
    EXPECT_EQ(r.line(1), "BREAK IN 10") << r.dump();
    ASSERT_TRUE(r.enter("CONT"));
    ASSERT_TRUE(r.enter("21"));
    EXPECT_EQ(r.line(4), "? 21") << r.dump();
    EXPECT_EQ(r.line(5), " 42");
}

TEST(BasicInput, InkeyDoesNotWaitAndTakesTheKey) {
    BasicRig r;
    ASSERT_TRUE(r.enter("10 K$=INKEY$:IF K$=\"\" THEN 10\n20 PRINT \"GOT \";K$;INKEY$;\"!\""));
    ASSERT_TRUE(r.send("CLS:RUN\n"));
    r.run_for(100000);
    ASSERT_NE(r.m.regs.pc, BasicRig::key_loop) << "the program polls without waiting";
    r.m.io_page[6] = 'Q';
    r.m.io_page[7] = 0x80;
    ASSERT_TRUE(r.run_to_key());
    EXPECT_EQ(r.line(0), "GOT Q!") << r.dump();
    EXPECT_EQ(r.m.io_page[7], 0);
}

TEST(BasicScreen, CursorControlCodes) {
    BasicRig r;
    ASSERT_TRUE(r.enter("CLS:PRINT \"ABC\";CHR$(8);CHR$(8);\"Z\":PRINT CHR$(11);CHR$(9);"
                        "CHR$(9);\"Q\";CHR$(10);\"D\""));
    EXPECT_EQ(r.line(0), "AZQ") << r.dump();
    EXPECT_EQ(r.line(1), "   D");
    EXPECT_EQ(r.line(2), "READY");
}

TEST(BasicScreen, PrintAtAndSemigraphics) {
    BasicRig r;
    ASSERT_TRUE(r.enter("CLS:PRINT @ 200,\"HERE\";:PRINT @ 70,CHR$(97);CHR$(193)"));
    EXPECT_EQ(r.line(3).substr(8), "HERE") << r.dump();
    EXPECT_EQ(r.line(1).substr(6), "\xA1"
                                   "a")
        << r.dump();
    EXPECT_EQ(r.line(2), "READY");
}

} // namespace

namespace {

TEST(BasicRun, RunFromALineClearsTheVariables) {
    BasicRig r;
    ASSERT_TRUE(r.enter("10 A=1:PRINT \"TEN\"\n20 PRINT \"TWENTY\";A\nA=5\nCLS:RUN 20"));
    EXPECT_EQ(r.line(0), "TWENTY 0") << r.dump();
    ASSERT_TRUE(r.enter("CLS:RUN 30"));
    EXPECT_EQ(r.line(0), "?UNDEFINED LINE ERROR") << r.dump();
}

// A machine-code routine that ends with SWI stops the program as a break would, and the
// machine comes back to the prompt.
TEST(BasicRun, SwiFromMachineCodeStops) {
    BasicRig r;
    ASSERT_TRUE(r.enter("10 POKE 16000,63:POKE 250,62:POKE 251,128\n20 X=USR(0)\n30 PRINT "
                        "\"NOT HERE\"\nCLS:RUN"));
    EXPECT_EQ(r.line(0), "BREAK IN 20") << r.dump();
    EXPECT_EQ(r.line(1), "READY");
}

} // namespace
