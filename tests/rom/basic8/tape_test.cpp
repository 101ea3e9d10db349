// One recording format for both BASICs: the same program saved by the 8 KB BASIC and by the
// 14 KB one gives the same bytes, and each loads what the other saved.
#include "basic8_rig.h"
#include "tests/rom/basic14/basic_rig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const char* program = "10 A$=\"TAPE\":FOR I=1 TO 3:PRINT A$;I;:NEXT\n"
                      "20 IF I>3 THEN PRINT \"OK\" ELSE PRINT \"NO\"\n";

void blank_tape(Tape& t) {
    t.capacity = 1 << 16;
    t.data = std::make_unique<uint8_t[]>(t.capacity);
    t.length = 0;
    t.position = 0;
    t.mounted = true;
}

std::vector<uint8_t> bytes_of(const Tape& t) {
    return {t.data.get(), t.data.get() + t.length};
}

void load_tape(Tape& t, const std::vector<uint8_t>& bytes) {
    blank_tape(t);
    std::memcpy(t.data.get(), bytes.data(), bytes.size());
    t.length = bytes.size();
}

std::vector<uint8_t> saved_by_basic8(const std::string& name) {
    Basic8Rig rig(1);
    blank_tape(rig.tape);
    rig.start();
    rig.enter(program);
    EXPECT_EQ(rig.command("CSAVE \"" + name + "\""), "READY\n");
    return bytes_of(rig.tape);
}

std::vector<uint8_t> saved_by_basic14(const std::string& name) {
    BasicRig rig;
    rig.blank_tape();
    EXPECT_TRUE(rig.run_to_key());
    EXPECT_TRUE(rig.enter(program));
    EXPECT_TRUE(rig.enter("CSAVE \"" + name + "\""));
    return bytes_of(rig.tape);
}

TEST(Basic8Tape, BothBasicsRecordAProgramAlike) {
    std::vector<uint8_t> eight = saved_by_basic8("PROG");
    ASSERT_GT(eight.size(), 48u);
    EXPECT_EQ(eight, saved_by_basic14("PROG"));
    // 40 zeros, "TZ", the name, CR, then the length (high byte first).
    EXPECT_EQ(std::string(eight.begin() + 40, eight.begin() + 47), "TZPROG\r");
}

TEST(Basic8Tape, TheEightKilobyteBasicLoadsWhatTheOtherSaved) {
    Basic8Rig rig(1);
    load_tape(rig.tape, saved_by_basic14("FIRST"));
    rig.start();
    EXPECT_EQ(rig.command("CLOAD \"FIRST\""), "FOUND FIRST\nREADY\n");
    EXPECT_EQ(rig.answer("RUN"), "TAPE 1 TAPE 2 TAPE 3 OK\n");
    EXPECT_EQ(rig.answer("LIST 20"), "20 IF I>3 THEN PRINT \"OK\" ELSE PRINT \"NO\"\n");
}

// A program that records itself goes on after CSAVE, and one loaded runs: the BASIC's page-0
// jumps (memmap.asm) live beside the monitor's tape state and come through its tape routines.
TEST(Basic8Tape, AProgramGoesOnAfterItsOwnCsaveAndRunsOnceLoaded) {
    std::vector<uint8_t> recording;
    {
        Basic8Rig rig(1);
        blank_tape(rig.tape);
        rig.start();
        rig.enter("10 CSAVE \"SELF\":FOR I=1 TO 3:PRINT I*2;:NEXT:PRINT MID$(\"GONE ON\",1)");
        EXPECT_EQ(rig.answer("RUN"), " 2  4  6 GONE ON\n");
        recording = bytes_of(rig.tape);
    }
    Basic8Rig rig(1);
    load_tape(rig.tape, recording);
    rig.start();
    EXPECT_EQ(rig.command("CLOAD"), "FOUND SELF\nREADY\n");
    rig.tape.position = rig.tape.length; // (its CSAVE records at the end)
    EXPECT_EQ(rig.answer("RUN"), " 2  4  6 GONE ON\n");
}

TEST(Basic8Tape, TheFourteenKilobyteBasicLoadsWhatTheEightSaved) {
    BasicRig rig;
    load_tape(rig.tape, saved_by_basic8("EIGHT"));
    ASSERT_TRUE(rig.run_to_key());
    ASSERT_TRUE(rig.enter("CLOAD \"EIGHT\""));
    EXPECT_TRUE(rig.shows("FOUND EIGHT")) << rig.dump();
    ASSERT_TRUE(rig.enter("RUN"));
    EXPECT_TRUE(rig.shows("TAPE 1 TAPE 2 TAPE 3 OK")) << rig.dump();
}

// A name searched for passes over the others (the monitor says which), a bad check and the end
// of the tape are reported, and a failed load leaves no half program behind.
TEST(Basic8Tape, SearchingCheckingAndTheEndOfTheTape) {
    std::vector<uint8_t> a = saved_by_basic8("ONE");
    std::vector<uint8_t> b = saved_by_basic8("TWO");
    std::vector<uint8_t> both = a;
    both.insert(both.end(), b.begin(), b.end());
    {
        Basic8Rig rig(1);
        load_tape(rig.tape, both);
        rig.start();
        EXPECT_EQ(rig.command("CLOAD \"TWO\""), "SKIP ONE\nFOUND TWO\nREADY\n");
        EXPECT_EQ(rig.command("CLOAD"), "?TE ERROR\nREADY\n");
    }
    {
        std::vector<uint8_t> bad = a;
        bad[bad.size() - 5] ^= 0x01; // a program byte
        Basic8Rig rig(1);
        load_tape(rig.tape, bad);
        rig.start();
        rig.enter("10 PRINT \"OLD\"");
        EXPECT_EQ(rig.command("CLOAD"), "FOUND ONE\n?TC ERROR\nREADY\n");
        EXPECT_EQ(rig.answer("LIST"), "");
    }
}

// CSAVE says when the tape did not take the recording; a recording whose lines are not a
// program (here a line without its zero) is refused like a bad check.
TEST(Basic8Tape, RefusedRecordingsAndMalformedProgramsAreErrors) {
    {
        Basic8Rig rig(1);
        rig.start();
        rig.enter("10 PRINT \"HI\"");
        EXPECT_EQ(rig.command("CSAVE \"A\""), "?NT ERROR\nREADY\n");
        blank_tape(rig.tape);
        rig.settings.tape_write_protect = 1;
        EXPECT_EQ(rig.command("CSAVE \"A\""), "?TP ERROR\nREADY\n");
        EXPECT_EQ(rig.tape.length, 0u);
        rig.settings.tape_write_protect = 0;
        EXPECT_EQ(rig.command("CSAVE \"A\""), "READY\n");
    }
    {
        std::vector<uint8_t> seven(40, 0);
        for (char ch : std::string("TZBAD\r")) seven.push_back(uint8_t(ch));
        const std::vector<uint8_t> lines = {0x05, 0x07, 0x00, 0x0A, 0x41, 0x00, 0x00};
        unsigned sum = 7;
        seven.push_back(0);
        seven.push_back(7);
        for (uint8_t b : lines) {
            seven.push_back(b);
            sum += b;
        }
        seven.push_back(uint8_t(sum >> 8));
        seven.push_back(uint8_t(sum));
        Basic8Rig rig(1);
        load_tape(rig.tape, seven);
        rig.start();
        rig.enter("10 PRINT \"OLD\"");
        EXPECT_EQ(rig.command("CLOAD"), "FOUND BAD\n?TC ERROR\nREADY\n");
        EXPECT_EQ(rig.answer("LIST"), "");
    }
}

} // namespace
