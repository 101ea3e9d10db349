// CSAVE and CLOAD against an in-memory tape.
#include "basic_rig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> tape_bytes(const BasicRig& r) {
    return std::vector<uint8_t>(r.tape.data.get(), r.tape.data.get() + r.tape.length);
}

TEST(BasicTape, CsaveWritesTheHeaderTheProgramItsLengthAndCheck) {
    BasicRig r;
    r.blank_tape();
    ASSERT_TRUE(r.enter("10 PRINT \"HI\"\nCSAVE \"HE LLO\""));
    std::vector<uint8_t> t = tape_bytes(r);
    ASSERT_GE(t.size(), 50u);
    for (int i = 0; i < 40; ++i) ASSERT_EQ(t[i], 0) << i;
    EXPECT_EQ(std::string(t.begin() + 40, t.begin() + 48), "TZHELLO\r");
    // The program as it stands in memory from $0501 up to its end marker.
    int length = t[48] << 8 | t[49];
    uint16_t start = 0x0501;
    EXPECT_EQ(length, r.word(0x06) - start);
    ASSERT_EQ(t.size(), 50u + static_cast<size_t>(length) + 2);
    unsigned sum = t[48] + t[49];
    for (int i = 0; i < length; ++i) {
        EXPECT_EQ(t[50 + i], r.m.ram[start + i]) << i;
        sum += t[50 + i];
    }
    EXPECT_EQ(t[50 + length] << 8 | t[51 + length], sum & 0xFFFF);
    EXPECT_EQ(tape_file_list(r.tape), std::vector<std::string>{"0000 : HELLO"});
}

// The tape keeps 5 characters of a name: a longer one is refused rather than cut, since
// PROGRAM1 and PROGRAM2 would both become PROGR.
TEST(BasicTape, NamesLongerThanTheTapeHoldsAreRefused) {
    BasicRig r;
    r.blank_tape();
    ASSERT_TRUE(r.enter("10 PRINT \"ONE\"\nCLS:CSAVE \"PROGRAM1\""));
    EXPECT_EQ(r.line(0), "?NAME TOO LONG ERROR") << r.dump();
    EXPECT_EQ(r.tape.length, 0u);
    ASSERT_TRUE(r.enter("CLS:CLOAD \"PROG 2X\""));
    EXPECT_EQ(r.line(0), "?NAME TOO LONG ERROR") << r.dump();
}

TEST(BasicTape, SavedRewoundAndLoadedIsIdentical) {
    BasicRig r;
    r.blank_tape();
    ASSERT_TRUE(r.enter("10 FOR I=1 TO 3:PRINT I*I;:NEXT\n20 DATA \"A:B\",7\n30 REM end\n"
                        "CSAVE \"FIRST\"\nNEW\n10 PRINT \"OTHER\"\nCSAVE \"SECND\""));
    std::vector<uint8_t> program(r.m.ram + 0x0501, r.m.ram + r.word(0x06));
    tape_set_position(r.tape, 0);
    ASSERT_TRUE(r.enter("NEW\nCLS:CLOAD \"SECND\""));
    EXPECT_EQ(r.line(0), "SKIPPING FIRST") << r.dump();
    EXPECT_EQ(r.line(1), "FOUND SECND");
    EXPECT_EQ(std::vector<uint8_t>(r.m.ram + 0x0501, r.m.ram + r.word(0x06)), program);
    ASSERT_TRUE(r.enter("CLS:RUN"));
    EXPECT_EQ(r.line(0), "OTHER") << r.dump();
    // CLOAD without a name takes the next recording.
    tape_set_position(r.tape, 0);
    ASSERT_TRUE(r.enter("CLS:CLOAD\nLIST\nRUN"));
    EXPECT_EQ(r.text(), "FOUND FIRST\nREADY\nLIST\n10 FOR I=1 TO 3:PRINT I*I;:NEXT\n"
                        "20 DATA \"A:B\",7\n30 REM end\nREADY\nRUN\n 1  4  9\nREADY\n")
        << r.dump();
}

TEST(BasicTape, EndOfTapeAndBadCheckAreReported) {
    BasicRig r;
    r.blank_tape();
    ASSERT_TRUE(r.enter("10 PRINT \"HI\"\nCSAVE \"A\""));
    // No such recording: the search gives up at the end of the tape by itself.
    tape_set_position(r.tape, 0);
    ASSERT_TRUE(r.enter("CLS:CLOAD \"B\""));
    EXPECT_EQ(r.line(0), "SKIPPING A") << r.dump();
    EXPECT_EQ(r.line(1), "?END OF TAPE ERROR");
    EXPECT_TRUE(r.shows("10 PRINT") == false);
    // A damaged byte: the check fails, and the program in memory is kept as it was.
    r.tape.data[52] ^= 0x40;
    tape_set_position(r.tape, 0);
    ASSERT_TRUE(r.enter("NEW\n10 REM OLD\nA=7\nCLS:CLOAD \"A\""));
    EXPECT_EQ(r.line(0), "FOUND A") << r.dump();
    EXPECT_EQ(r.line(1), "?TAPE CHECK ERROR");
    ASSERT_TRUE(r.enter("CLS:LIST:PRINT A"));
    EXPECT_EQ(r.text(), "10 REM OLD\n 7\nREADY\n") << r.dump();
}

// Esc in the middle of a load keeps the program that was in memory too.
TEST(BasicTape, EscDuringALoadKeepsTheProgram) {
    BasicRig r;
    r.blank_tape();
    std::string big;
    for (int i = 1; i <= 200; ++i) big += std::to_string(i) + " REM " + std::string(40, 'Z') + "\n";
    ASSERT_TRUE(r.enter(big + "CSAVE \"BIG\"\nNEW\n10 REM OLD"));
    tape_set_position(r.tape, 0);
    ASSERT_TRUE(r.send("CLS:CLOAD\n"));
    r.run_for(200000);
    ASSERT_NE(r.m.regs.pc, BasicRig::key_loop) << r.dump();
    ASSERT_GT(r.tape.position, 100u) << "the load has begun";
    r.m.io_page[6] = 0x1B;
    r.m.io_page[7] = 0x80;
    ASSERT_TRUE(r.run_to_key());
    ASSERT_TRUE(r.enter("CLS:LIST"));
    EXPECT_EQ(r.text(), "10 REM OLD\nREADY\n") << r.dump();
}

// A memory dump recorded by the monitor (type $CD after the header) is no program: CLOAD
// says so, passes over it whole and finds the program after it.
TEST(BasicTape, MonitorDumpsArePassedOver) {
    BasicRig r;
    r.blank_tape();
    auto put = [&](int b) { tape_write_byte(r.tape, r.settings, static_cast<uint8_t>(b)); };
    for (int i = 0; i < 40; ++i) put(0);
    for (char c : std::string("TZDUMP\r")) put(c);
    put(0xCD);
    put(0x40);
    put(0x00); // start
    put(0x00);
    put(0x30); // length: 48 bytes, among them a fake header
    put((0xCD + 0x40 + 0x30) & 0xFF);
    for (int i = 0; i < 40; ++i) put(0);
    for (char c : std::string("TZFAKE")) put(c);
    put(0);
    put(0);
    put(0);
    put(0); // data check (not looked at)
    ASSERT_TRUE(r.enter("10 PRINT \"PROG\"\nCSAVE \"PROG\"\nNEW"));
    tape_set_position(r.tape, 0);
    ASSERT_TRUE(r.enter("CLS:CLOAD\nRUN"));
    EXPECT_EQ(r.text(), "SKIPPING DUMP (NOT BASIC)\nFOUND PROG\nREADY\nRUN\nPROG\nREADY\n")
        << r.dump();
    tape_set_position(r.tape, 0);
    ASSERT_TRUE(r.enter("CLS:CLOAD \"DUMP\""));
    EXPECT_EQ(r.line(0), "SKIPPING DUMP (NOT BASIC)") << r.dump();
    EXPECT_EQ(r.line(1), "SKIPPING PROG");
    EXPECT_EQ(r.line(2), "?END OF TAPE ERROR");
}

// A program too large to be loaded beside the one in memory is loaded in its place.
TEST(BasicTape, ALargeProgramLoadsInPlace) {
    BasicRig r;
    r.blank_tape();
    std::string big;
    for (int i = 1; i <= 200; ++i) big += std::to_string(i) + " REM " + std::string(40, 'Z') + "\n";
    ASSERT_TRUE(r.enter(big + "CSAVE \"BIG\""));
    std::vector<uint8_t> program(r.m.ram + 0x0501, r.m.ram + r.word(0x06));
    ASSERT_GT(program.size(), 9000u);
    tape_set_position(r.tape, 0);
    ASSERT_TRUE(r.enter("CLS:CLOAD:LIST 200"));
    EXPECT_EQ(r.line(0), "FOUND BIG") << r.dump();
    EXPECT_EQ(r.line(1), "200 REM " + std::string(40, 'Z'));
    EXPECT_EQ(std::vector<uint8_t>(r.m.ram + 0x0501, r.m.ram + r.word(0x06)), program);
}

// A recording that cannot fit in this machine is refused before the program in memory is
// touched (its length comes first).
TEST(BasicTape, AProgramTooLargeForTheMachineIsRefused) {
    BasicRig big(1); // 32 KB
    big.blank_tape();
    std::string lines;
    for (int i = 1; i <= 300; ++i)
        lines += std::to_string(i) + " REM " + std::string(60, 'H') + "\n";
    ASSERT_TRUE(big.enter(lines + "CSAVE \"HUGE\""));
    BasicRig r; // 16 KB
    r.blank_tape();
    for (size_t i = 0; i < big.tape.length; ++i)
        tape_write_byte(r.tape, r.settings, big.tape.data[i]);
    tape_set_position(r.tape, 0);
    ASSERT_TRUE(r.enter("10 PRINT \"MINE\"\nCLS:CLOAD \"HUGE\""));
    EXPECT_EQ(r.line(0), "FOUND HUGE") << r.dump();
    EXPECT_EQ(r.line(1), "?OUT OF MEMORY ERROR");
    ASSERT_TRUE(r.enter("CLS:LIST"));
    EXPECT_EQ(r.text(), "10 PRINT \"MINE\"\nREADY\n") << r.dump();
}

TEST(BasicTape, EscAbortsASearch) {
    BasicRig r;
    r.blank_tape();
    for (int i = 0; i < 20000; ++i) tape_write_byte(r.tape, r.settings, 0x55);
    tape_set_position(r.tape, 0);
    ASSERT_TRUE(r.enter("10 REM"));
    ASSERT_TRUE(r.send("CLS:CLOAD\n"));
    r.run_for(100000);
    ASSERT_NE(r.m.regs.pc, BasicRig::key_loop);
    r.m.io_page[6] = 0x1B;
    r.m.io_page[7] = 0x80;
    ASSERT_TRUE(r.run_to_key());
    EXPECT_EQ(r.line(0), "BREAK") << r.dump();
    EXPECT_LT(r.tape.position, 20000u);
}

// CSAVE asks the tape whether it took the recording: no tape and a protected tape are errors,
// never READY alone, and a protected tape keeps its bytes.
TEST(BasicTape, CsaveSaysWhenTheTapeDidNotTakeIt) {
    BasicRig r;
    ASSERT_TRUE(r.enter("10 PRINT \"HI\"\nCLS:CSAVE \"A\""));
    EXPECT_EQ(r.line(0), "?NO TAPE ERROR") << r.dump();
    r.blank_tape();
    r.settings.tape_write_protect = 1;
    ASSERT_TRUE(r.enter("CLS:CSAVE \"A\""));
    EXPECT_EQ(r.line(0), "?TAPE PROTECTED ERROR") << r.dump();
    EXPECT_EQ(r.tape.length, 0u);
    // A refusal is forgotten once reported: the next CSAVE on a writable tape succeeds.
    r.settings.tape_write_protect = 0;
    ASSERT_TRUE(r.enter("CLS:CSAVE \"A\""));
    EXPECT_EQ(r.text(), "READY\n") << r.dump();
    EXPECT_GT(r.tape.length, 40u);
    ASSERT_TRUE(r.enter("10 PRINT \"IN A PROGRAM\"\n20 CSAVE \"B\"\n30 PRINT \"AFTER\""));
    r.settings.tape_write_protect = 1;
    ASSERT_TRUE(r.enter("CLS:RUN"));
    EXPECT_EQ(r.text(), "IN A PROGRAM\n?TAPE PROTECTED ERROR IN 20\nREADY\n") << r.dump();
}

// A recording whose check is right but whose lines do not form a program is refused, and the
// program in memory is kept: a line without its zero, descending line numbers, text running
// into the end marker.
TEST(BasicTape, CloadRefusesRecordingsWhoseLinesAreNotAProgram) {
    struct Bad {
        const char* what;
        std::vector<uint8_t> program; // as it would stand from $0501, end marker included
    };
    const Bad cases[] = {
        {"a line without its zero", {0x05, 0x07, 0x00, 0x0A, 0x41, 0x00, 0x00}},
        {"descending numbers",
         {0x05, 0x07, 0x00, 0x14, 0x00, 0x05, 0x0C, 0x00, 0x0A, 0x00, 0x00, 0x00}},
        {"equal numbers", {0x05, 0x07, 0x00, 0x0A, 0x00, 0x05, 0x0C, 0x00, 0x0A, 0x00, 0x00, 0x00}},
        {"a line too short for its number", {0x05, 0x05, 0x00, 0x00, 0x00}},
        {"the end marker not zero", {0x05, 0x07, 0x00, 0x0A, 0x41, 0x00, 0x00, 0x01}},
    };
    for (const Bad& c : cases) {
        BasicRig r;
        r.blank_tape();
        auto put = [&](int b) { tape_write_byte(r.tape, r.settings, static_cast<uint8_t>(b)); };
        for (int i = 0; i < 40; ++i) put(0);
        for (char ch : std::string("TZBAD\r")) put(ch);
        unsigned sum = 0;
        size_t n = c.program.size();
        put(int(n >> 8));
        put(int(n & 0xFF));
        sum += unsigned(n >> 8) + unsigned(n & 0xFF);
        for (uint8_t b : c.program) {
            put(b);
            sum += b;
        }
        put(int(sum >> 8 & 0xFF));
        put(int(sum & 0xFF));
        tape_set_position(r.tape, 0);
        ASSERT_TRUE(r.enter("10 PRINT \"MINE\"\nCLS:CLOAD \"BAD\""));
        EXPECT_EQ(r.line(1), "?TAPE CHECK ERROR") << c.what << "\n" << r.dump();
        ASSERT_TRUE(r.enter("CLS:LIST"));
        EXPECT_EQ(r.text(), "10 PRINT \"MINE\"\nREADY\n") << c.what << "\n" << r.dump();
    }
}

} // namespace
