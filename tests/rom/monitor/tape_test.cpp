// Saving memory to tape and loading it back through the monitor, with .k7 files on disk.
#include "monitor_rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// TheTapeEntryPoints copies this image to 0x0200, so its offsets 0x80 and 0xA0 become the
// addresses 0x0280 and 0x02A0 that G starts.
extern const unsigned char monitor_calls_program[256];

namespace {

using Bytes = std::vector<uint8_t>;

// Forty zero bytes, "TZ", the name, 0x0D and the type. The name has no length field: the 0x0D ends
// it, so for "DATA" the type lands at offset 47.
Bytes header(const std::string& name, uint8_t type) {
    Bytes b(40, 0x00);
    b.push_back('T');
    b.push_back('Z');
    b.insert(b.end(), name.begin(), name.end());
    b.push_back(0x0D);
    b.push_back(type);
    return b;
}

// L loads a recording with this type byte. PROG in mixed_tape does not carry it and is skipped
// even when L asks for it by name.
constexpr uint8_t memory_type = 0xCD;

// A memory recording as the monitor writes it: header, type, start, length, their check, the
// data and the sum of the data.
Bytes memory_recording(const std::string& name, uint16_t start, const Bytes& data) {
    Bytes b = header(name, memory_type);
    auto len = static_cast<uint16_t>(data.size());
    Bytes fields{uint8_t(start >> 8), uint8_t(start), uint8_t(len >> 8), uint8_t(len)};
    b.insert(b.end(), fields.begin(), fields.end());
    // The check starts from the type and adds the four field bytes modulo 256. For start 0x0210
    // and length 4 it is CD + 02 + 10 + 00 + 04 = E3.
    uint8_t check = memory_type;
    for (uint8_t f : fields) check = uint8_t(check + f);
    b.push_back(check);
    // The data has a sum of its own, two bytes wide and high byte first, so damaged data can be
    // told from a damaged header.
    unsigned sum = 0;
    for (uint8_t d : data) sum += d;
    b.insert(b.end(), data.begin(), data.end());
    b.push_back(uint8_t(sum >> 8));
    b.push_back(uint8_t(sum));
    return b;
}

// Takes the left side by value and appends to that copy, so recordings can be chained into one
// tape without changing the operands.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The bytes wrap modulo 256. With a step of 7 they run 1, 8, 15 and so on up to 253, then go on at
// 4, so a shifted or repeated byte shows up in a comparison.
Bytes counting(int n, int step) {
    Bytes b;
    for (int i = 0; i < n; ++i) b.push_back(uint8_t(i * step + 1));
    return b;
}

// Saves in one machine and loads in fresh ones, so the bytes found in RAM after L can have come
// from the file alone. 300 bytes are 0x12C, hence the last address 0x212B, and both bytes of the
// length field are in use.
TEST(MonitorTape, SaveWritesTheRecordingAndLoadBringsItBack) {
    TapeFolder folder;
    Bytes data = counting(300, 7); // a sum above 255
    {
        MonitorRig rig;
        rig.mount(folder.file("save.k7"));
        std::copy(data.begin(), data.end(), rig.m.ram + 0x2000);
        EXPECT_EQ(rig.command("S DATA 2000 212B"), "SAVED\n>");
        // The recording has to be written back to disk here, because the file comparison and the
        // loads below work from save.k7 and not from this rig's tape.
        ASSERT_EQ(tape_write_back(rig.tape).result, TapeResult::done);
        EXPECT_EQ(tape_file_list(rig.tape), std::vector<std::string>{"0000 : DATA"});
    }
    EXPECT_EQ(file_bytes(folder.file("save.k7")), memory_recording("DATA", 0x2000, data));

    for (const char* load : {"L DATA", "L", "l DATA"}) {
        MonitorRig rig;
        rig.mount(folder.file("save.k7"));
        EXPECT_EQ(rig.command(load), "SEARCHING\nFOUND DATA\nLOADED 2000-212B\n>") << load;
        EXPECT_TRUE(std::equal(data.begin(), data.end(), rig.m.ram + 0x2000)) << load;
        // The byte just past the range must still be zero: a load that also stored the sum or ran
        // one byte too far would change it.
        EXPECT_EQ(rig.m.ram[0x212C], 0x00) << load;
        EXPECT_TRUE(rig.warnings.empty()) << load;
    }
}

// Both S and L cut the name. LONGNAME and LONGNAMES differ only after the fifth character, so both
// come down to LONGN and match.
TEST(MonitorTape, NamesAreCutToFiveCharacters) {
    TapeFolder folder;
    MonitorRig rig;
    rig.mount(folder.file("long.k7"));
    rig.m.ram[0x0300] = 0x42;
    EXPECT_EQ(rig.command("S LONGNAME 0300 0300"), "SAVED\n>");
    EXPECT_EQ(tape_file_list(rig.tape), std::vector<std::string>{"0000 : LONGN"});
    // Clears the byte and rewinds, so that the 0x42 checked below must come from the tape and the
    // search starts ahead of the recording.
    rig.m.ram[0x0300] = 0;
    tape_set_position(rig.tape, 0);
    EXPECT_EQ(rig.command("L LONGNAMES"), "SEARCHING\nFOUND LONGN\nLOADED 0300-0300\n>");
    EXPECT_EQ(rig.m.ram[0x0300], 0x42);
}

// A BASIC recording as the BASIC writes it: header, the program's length, high byte first,
// the program and the sum of the length and program bytes.
Bytes basic_recording(const std::string& name, const Bytes& program) {
    Bytes b(40, 0x00);
    b.push_back('T');
    b.push_back('Z');
    b.insert(b.end(), name.begin(), name.end());
    b.push_back(0x0D);
    auto len = static_cast<uint16_t>(program.size());
    b.push_back(uint8_t(len >> 8));
    b.push_back(uint8_t(len));
    // Unlike a memory recording's data sum, this one includes the two length bytes. The 11-byte
    // program in mixed_tape starts it at 0 + 11.
    unsigned sum = (len >> 8) + (len & 0xFF);
    for (uint8_t p : program) sum += p;
    b.insert(b.end(), program.begin(), program.end());
    b.push_back(uint8_t(sum >> 8));
    b.push_back(uint8_t(sum));
    return b;
}

// A BASIC recording with a "TZ" in its program, two memory recordings, the first with a
// whole header inside its data.
Bytes mixed_tape() {
    Bytes basic = basic_recording("PROG", {0x42, 0x0A, 0, 'T', 'Z', 'X', 'Y', 'Z', '1', '2', 0});
    return basic +
           memory_recording("AAA", 0x0200, {0x11, 'T', 'Z', 'B', 'B', 'B', 0x0D, memory_type}) +
           memory_recording("BBB", 0x0210, {0x21, 0x22, 0x23, 0x24});
}

TEST(MonitorTape, TheSearchSkipsOtherRecordings) {
    // The two RAM values show which recording was stored: 0x11 at 0x0200 means AAA, 0x21 at 0x0210
    // means BBB, and zero means that the skipped recording left memory alone. "L AA" shows that a
    // name must match whole, not just by its beginning.
    struct Case {
        const char* command;
        const char* answer;
        uint8_t at_0200, at_0210;
    };
    TapeFolder folder;
    write_file(folder.file("mixed.k7"), mixed_tape());
    for (const Case& c :
         {Case{"L BBB", "SEARCHING\nSKIP PROG\nSKIP AAA\nFOUND BBB\nLOADED 0210-0213\n>", 0, 0x21},
          Case{"L", "SEARCHING\nSKIP PROG\nFOUND AAA\nLOADED 0200-0207\n>", 0x11, 0},
          Case{"L PROG", "SEARCHING\nSKIP PROG\nSKIP AAA\nSKIP BBB\nEND OF TAPE\n>", 0, 0},
          Case{"L AA", "SEARCHING\nSKIP PROG\nSKIP AAA\nSKIP BBB\nEND OF TAPE\n>", 0, 0}}) {
        // A new rig per case gives cleared RAM and a tape at its start, since a load moves the
        // position and leaves its bytes behind.
        MonitorRig rig;
        rig.mount(folder.file("mixed.k7"));
        EXPECT_EQ(rig.command(c.command), c.answer) << c.command;
        EXPECT_EQ(rig.m.ram[0x0200], c.at_0200) << c.command;
        EXPECT_EQ(rig.m.ram[0x0210], c.at_0210) << c.command;
    }
}

TEST(MonitorTape, AskingForTheNextRecordingGoesOnFromTheTapePosition) {
    TapeFolder folder;
    write_file(folder.file("mixed.k7"), mixed_tape());
    MonitorRig rig;
    rig.mount(folder.file("mixed.k7"));
    // There is no rewind between the three commands. The second L starts after AAA and so prints
    // no SKIP line, and the third finds nothing left.
    EXPECT_EQ(rig.command("L"), "SEARCHING\nSKIP PROG\nFOUND AAA\nLOADED 0200-0207\n>");
    EXPECT_EQ(rig.command("L"), "SEARCHING\nFOUND BBB\nLOADED 0210-0213\n>");
    EXPECT_EQ(rig.command("L"), "SEARCHING\nEND OF TAPE\n>");
    EXPECT_EQ(rig.warnings, std::vector<Message>{Message::tape_end}); // the tape warned once
}

TEST(MonitorTape, LongRunsOfZerosInASkippedRecordingAreNotTheEndOfTheTape) {
    TapeFolder folder;
    // The 20000 zeros are 500 times as long as the 40 that open a header, so the search can
    // neither give up on a long run of zeros nor lose the header of BBB after it.
    write_file(folder.file("zeros.k7"), memory_recording("ZEROS", 0x1000, Bytes(20000, 0)) +
                                            memory_recording("BBB", 0x0210, {0x21}));
    MonitorRig rig;
    rig.mount(folder.file("zeros.k7"));
    EXPECT_EQ(rig.command("L BBB"), "SEARCHING\nSKIP ZEROS\nFOUND BBB\nLOADED 0210-0210\n>");
}

TEST(MonitorTape, ABadCheckIsReported) {
    TapeFolder folder;
    Bytes tape = memory_recording("AAA", 0x0200, {1, 2, 3, 4});
    // The tape ends in 01 02 03 04 and the sum 00 0A, so the fourth byte from the end is the 03.
    // It becomes 13 and the data adds up to 1A. The header and its check stay intact, which is why
    // FOUND is still printed.
    tape[tape.size() - 4] ^= 0x10; // a data byte
    write_file(folder.file("bad.k7"), tape);
    MonitorRig rig;
    rig.mount(folder.file("bad.k7"));
    EXPECT_EQ(rig.command("L"), "SEARCHING\nFOUND AAA\nCHECK ERROR\n>");
}

TEST(MonitorTape, AnEmptyTapeOrNoTapeEndsTheSearch) {
    TapeFolder folder;
    {
        MonitorRig rig;
        rig.mount(folder.file("empty.k7"));
        EXPECT_EQ(rig.command("L X"), "SEARCHING\nEND OF TAPE\n>");
    }
    // With nothing mounted, L gives the same answer as on an empty tape, while S tells the two
    // apart with NO TAPE.
    MonitorRig rig;
    EXPECT_EQ(rig.command("L"), "SEARCHING\nEND OF TAPE\n>");
}

TEST(MonitorTape, EscAbandonsASearch) {
    TapeFolder folder;
    // 200,000 bytes without a single "TZ" keep the search busy long enough for the key to arrive
    // in the middle of it.
    write_file(folder.file("noise.k7"), Bytes(200000, 0x55));
    MonitorRig rig;
    rig.mount(folder.file("noise.k7"));
    rig.type("L X\r");
    rig.run_cycles(300'000);
    // Puts Esc and its strobe bit straight into the I/O page while the search is running. The
    // output is measured from here, so SEARCHING, printed earlier, is not part of the comparison.
    rig.m.io_page[6] = 0x1B;
    rig.m.io_page[7] = 0x80;
    size_t from = rig.output.size();
    ASSERT_TRUE(rig.run_to_key_wait(100'000));
    EXPECT_EQ(MonitorRig::printable(rig.output.substr(from)), "BREAK\n>");
    // A position short of the end proves that the key stopped the search, not the end of the tape.
    EXPECT_LT(rig.tape.position, rig.tape.length);
}

TEST(MonitorTape, ALoadIntoTheMonitorsRamIsRefused) {
    TapeFolder folder;
    // The range is 0x0040 to 0x008F: it starts in free RAM and runs into the monitor's own. The
    // first byte must stay zero as well, so the whole range has to be checked before anything is
    // stored.
    write_file(folder.file("low.k7"), memory_recording("LOW", 0x0040, Bytes(0x50, 0xEE)));
    MonitorRig rig;
    rig.mount(folder.file("low.k7"));
    EXPECT_EQ(rig.command("L"), "SEARCHING\nFOUND LOW\nRESERVED\n>");
    EXPECT_EQ(rig.m.ram[0x0040], 0x00);
    EXPECT_EQ(rig.command("E 0200 42"), ">"); // the monitor goes on
}

TEST(MonitorTape, TheTapeEntryPoints) {
    TapeFolder folder;
    MonitorRig rig;
    rig.mount(folder.file("calls.k7"));
    std::copy(monitor_calls_program, monitor_calls_program + 256, rig.m.ram + 0x0200);
    EXPECT_EQ(rig.command("G 0280"), "\n>"); // WRITEHDR, TAPEOUT, then MONITOR
    // The 7 bytes after the zeros are T, Z, A, B, 0x0D, the type 0x01 and one data byte, 0x55.
    EXPECT_EQ(rig.tape.length, 40u + 7u);
    Bytes expected = Bytes(40, 0) + Bytes{'T', 'Z', 'A', 'B', 0x0D, 0x01, 0x55};
    EXPECT_EQ(Bytes(rig.tape.data.get(), rig.tape.data.get() + rig.tape.length), expected);

    // Rewinds so that the second routine reads back what the first one wrote.
    tape_set_position(rig.tape, 0);
    EXPECT_EQ(rig.command("G 02A0"), "\n>");
    const uint8_t* r = rig.m.ram + 0x0310;
    EXPECT_EQ(r[0], 0x01); // FINDHDR: the type, C=0, X at the name found
    EXPECT_EQ(r[1] & cc_c, 0);
    int name = r[2] << 8 | r[3];
    // The length 3 is given on both sides so that the zero ending the name in RAM is compared too;
    // on the tape the name ends in 0x0D instead.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rig.m.ram) + name, 3),
              std::string("AB\0", 3));
    EXPECT_EQ(r[4], 0x55); // TAPEIN after the header
    EXPECT_EQ(r[5], 0x01); // nothing more: end of tape, C=1
    EXPECT_EQ(r[6] & cc_c, cc_c);
}

// S says when the tape did not take the recording instead of SAVED.
TEST(MonitorTape, SaveSaysWhenTheTapeDidNotTakeIt) {
    TapeFolder folder;
    MonitorRig rig;
    EXPECT_EQ(rig.command("S DATA 2000 2010"), "NO TAPE\n>");
    rig.mount(folder.file("save.k7"));
    rig.settings.tape_write_protect = 1;
    EXPECT_EQ(rig.command("S DATA 2000 2010"), "PROTECTED\n>");
    // The message alone would not show that the tape was left untouched; the length does. Clearing
    // the setting is then enough for the same command to succeed, with no new mount.
    EXPECT_EQ(rig.tape.length, 0u);
    rig.settings.tape_write_protect = 0;
    EXPECT_EQ(rig.command("S DATA 2000 2010"), "SAVED\n>");
}

} // namespace
