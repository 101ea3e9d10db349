/*
 * Checks the tape from mounting an image file, through reading and writing at its position, to
 * saving it back. A mount copies the file into a buffer; reads and writes work on that buffer, and
 * the file changes only at a write-back, which an unload or another mount also performs first. The
 * fixture gives each test its own temporary folder and a host whose callbacks record refreshes and
 * warnings. Write protection lives in the shared settings and is changed by mounts and unloads, so
 * tests that record clear it after mounting.
 */
#include "peripherals/tape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// What the tape told its views and host.
struct Recorder {
    std::vector<Message> warnings;
    int counter = 0, file_list = 0, protection = 0, status_bar = 0;
    std::optional<std::string> chosen; // what the file chooser answers
    std::string chooser_folder;        // where it was opened
    int chooser_calls = 0;
};

// The callbacks find the recorder through the context pointer, so it must outlive the host. Tests
// may assign a fresh Recorder over the old one to zero its counts, since the address stays the
// same.
Host recording_host(Recorder& r) {
    Host h;
    h.context = &r;
    h.refresh_tape_counter = [](void* c) { ++static_cast<Recorder*>(c)->counter; };
    h.refresh_tape_list = [](void* c) { ++static_cast<Recorder*>(c)->file_list; };
    h.refresh_tape_protection = [](void* c) { ++static_cast<Recorder*>(c)->protection; };
    h.refresh_status_bar = [](void* c) { ++static_cast<Recorder*>(c)->status_bar; };
    h.post_warning = [](void* c, Message m) { static_cast<Recorder*>(c)->warnings.push_back(m); };
    h.choose_tape_path = [](void* c, const std::string& folder) {
        auto* rec = static_cast<Recorder*>(c);
        ++rec->chooser_calls;
        rec->chooser_folder = folder;
        return rec->chosen;
    };
    return h;
}

// Bytes that step by 13 modulo 256: 1, 14, 27 and so on for seed 1. As 13 is odd, a value returns
// only after 256 bytes, so a shifted or lost byte shows in a comparison.
Bytes pattern(size_t n, uint8_t seed = 1) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 13 + seed);
    return b;
}

// A file that cannot be opened gives an empty result, the same as an empty file, so tests that
// care about existence ask fs::exists.
Bytes read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Truncates and rewrites an existing file in place: it stays the same file on disk, unlike one
// replaced by a rename.
void write_file(const fs::path& p, const Bytes& b) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// Copies the recorded length only; the spare capacity behind it is not part of the tape.
Bytes tape_bytes(const Tape& t) {
    return Bytes(t.data.get(), t.data.get() + t.length);
}

struct TapeFixture : ::testing::Test {
    fs::path dir;
    Recorder rec;
    // Holds the address of rec, and the tape in turn holds the address of this host, so the three
    // belong to one fixture object.
    Host host = recording_host(rec);
    Tape tape;
    Settings settings;

    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "kelvane-tape-XXXXXX").string();
        // mkdtemp writes the final name over the X characters, so it needs the string's own
        // writable buffer.
        dir = ::mkdtemp(tmpl.data());
        tape.host = &host;
        // The folder a failed mount falls back to. It need not exist: tests only compare the name.
        tape.program_folder = "/program/";
    }
    void TearDown() override { fs::remove_all(dir); }

    // Ends in a slash because the tape joins folder and name directly to make a path.
    std::string folder() const { return dir.string() + "/"; }

    // Mounts `name` in the fixture's folder the way a hard reset does.
    TapeReport reload(const std::string& name) {
        // Overwrites the folder and name before mounting, so a modified tape would be saved under
        // the new name. Tests with unsaved bytes therefore call tape_mount themselves.
        tape.folder = folder();
        tape.name = name;
        return tape_mount(tape, settings, TapeMount::reload);
    }
};

TEST_F(TapeFixture, ReadsTheImageThenWarnsOnceAtTheEnd) {
    Bytes image = pattern(1000);
    write_file(dir / "game.k7", image);
    ASSERT_EQ(reload("game.k7").result, TapeResult::done);
    EXPECT_TRUE(tape.mounted);
    EXPECT_FALSE(tape.modified);
    EXPECT_EQ(tape.length, 1000u);
    // The 1000 bytes of the file plus 4096 of room to record before the buffer has to grow.
    EXPECT_EQ(tape.capacity, 5096u);
    EXPECT_EQ(tape_counter(tape), 0);
    EXPECT_EQ(tape_length_blocks(tape), 1);
    EXPECT_EQ(rec.file_list, 1);

    // The mount itself caused refreshes; zeroing the counts here leaves only those of the reads.
    rec = Recorder{};
    Bytes read;
    for (int i = 0; i < 1000; ++i) read.push_back(tape_read_byte(tape));
    EXPECT_EQ(read, image);
    EXPECT_EQ(rec.counter, 1); // crossing 512 only
    EXPECT_EQ(rec.status_bar, 1);
    EXPECT_TRUE(rec.warnings.empty());

    EXPECT_EQ(tape_read_byte(tape), 0x00);
    EXPECT_EQ(tape_read_byte(tape), 0x00);
    EXPECT_EQ(tape_read_byte(tape), 0x00);
    // Three reads past the end give zeros but a single warning. Winding back makes bytes readable
    // again and adds no warning.
    EXPECT_EQ(rec.warnings, std::vector<Message>{Message::tape_end});

    tape_set_position(tape, 0);
    EXPECT_EQ(tape_read_byte(tape), image[0]);
    EXPECT_EQ(rec.warnings.size(), 1u);
}

// Winding stays between 0 and the length: 100 - 512 = -412 becomes 0, and 1512 becomes 1000. The
// length itself is a valid position, as appending starts there. The counter is the position
// divided by 512 and rounded down, so 600 and 1000 both show 1.
TEST_F(TapeFixture, WindingIsClamped) {
    write_file(dir / "t.k7", pattern(1000));
    reload("t.k7");
    struct Case {
        int64_t to;
        size_t position;
        int64_t counter;
    };
    for (Case c : {Case{100, 100, 0}, Case{100 - 512, 0, 0}, Case{1000, 1000, 1},
                   Case{1000 + 512, 1000, 1}, Case{-1, 0, 0}, Case{600, 600, 1}}) {
        tape_set_position(tape, c.to);
        EXPECT_EQ(tape.position, c.position) << c.to;
        EXPECT_EQ(tape_counter(tape), c.counter) << c.to;
    }
}

TEST_F(TapeFixture, WritesOverwriteInsideAndAppendAtTheEnd) {
    Bytes image = pattern(1000);
    write_file(dir / "t.k7", image);
    reload("t.k7");
    settings.tape_write_protect = 0;

    tape_set_position(tape, 100);
    // Inside the tape a write replaces one byte and leaves the length alone; only a write at or
    // past the end extends it.
    tape_write_byte(tape, settings, 0xEE);
    image[100] = 0xEE;
    EXPECT_EQ(tape.length, 1000u);
    EXPECT_TRUE(tape.modified);
    EXPECT_EQ(read_file(dir / "t.k7"), pattern(1000)); // the file waits for a write-back

    // 5000 bytes at the end outgrow the 5096-byte buffer: it doubles and keeps everything.
    tape_set_position(tape, 1000);
    Bytes more = pattern(5000, 7);
    for (uint8_t b : more) tape_write_byte(tape, settings, b);
    image.insert(image.end(), more.begin(), more.end());
    // 1000 + 5000 = 6000 bytes fit into 2 * 5096 = 10192, so one doubling is enough.
    EXPECT_EQ(tape.capacity, 10192u);
    EXPECT_EQ(tape.length, 6000u);
    EXPECT_EQ(tape_bytes(tape), image);
    EXPECT_TRUE(rec.warnings.empty());
}

TEST_F(TapeFixture, BlankTapeFromANewName) {
    // No file has this name yet. Choosing it creates an empty one and clears protection, whereas
    // choosing an existing file sets it.
    rec.chosen = folder() + "new.k7";
    ASSERT_EQ(tape_mount(tape, settings, TapeMount::choose).result, TapeResult::done);
    EXPECT_TRUE(fs::exists(dir / "new.k7"));
    EXPECT_TRUE(tape.mounted);
    EXPECT_EQ(tape.folder, folder());
    EXPECT_EQ(tape.name, "new.k7");
    EXPECT_EQ(tape.length, 0u);
    EXPECT_EQ(settings.tape_write_protect, 0) << "a tape made to be recorded on is writable";

    rec.counter = 0;
    for (int i = 0; i < 600; ++i) tape_write_byte(tape, settings, uint8_t(i));
    EXPECT_EQ(tape.length, 600u);
    EXPECT_TRUE(tape.modified);
    // The 600 bytes cross one 512-byte boundary, so the counter is refreshed once and not at each
    // byte.
    EXPECT_EQ(rec.counter, 1);
    EXPECT_EQ(fs::file_size(dir / "new.k7"), 0u);
}

TEST_F(TapeFixture, ProtectedTapeRefusesEveryByte) {
    write_file(dir / "t.k7", pattern(10));
    reload("t.k7");
    settings.tape_write_protect = 1;
    for (int i = 0; i < 3; ++i) tape_write_byte(tape, settings, 0xAA);
    // One warning per refused byte, unlike the end of the tape, which warns once. The position
    // stays too, so a refused byte leaves no gap.
    EXPECT_EQ(rec.warnings, std::vector<Message>(3, Message::tape_protected));
    EXPECT_EQ(tape_bytes(tape), pattern(10));
    EXPECT_FALSE(tape.modified);
    EXPECT_EQ(tape.position, 0u);
}

// The check byte of the port: no tape, and a refused byte until the check has been read once.
TEST_F(TapeFixture, TheCheckTellsNoTapeAndRefusedBytes) {
    settings.tape_write_protect = 0;
    // With no tape the check gives its own bit, and a write adds the refused bit to it. Reading
    // the check forgets the refusal, so the mount below starts from 0.
    EXPECT_EQ(tape_check(tape), tape_check_no_tape);
    tape_write_byte(tape, settings, 1);
    EXPECT_EQ(tape_check(tape), tape_check_no_tape | tape_check_refused);
    write_file(dir / "t.k7", pattern(10));
    reload("t.k7");
    EXPECT_EQ(tape_check(tape), 0);
    settings.tape_write_protect = 1;
    tape_write_byte(tape, settings, 0xAA);
    EXPECT_EQ(tape_check_peek(tape), tape_check_refused); // looking forgets nothing
    EXPECT_EQ(tape_check(tape), tape_check_refused);
    EXPECT_EQ(tape_check(tape), 0);
    settings.tape_write_protect = 0;
    tape_write_byte(tape, settings, 0xAA);
    EXPECT_EQ(tape_check(tape), 0);
}

// Winding stops at the length, but a read at the end still advances: from 3 to 4 here. The write
// at 4 makes the length 5, and byte 3, which nobody wrote, must be zero and not leftover memory.
TEST_F(TapeFixture, WriteAfterReadingPastTheEndLeavesAZeroGap) {
    write_file(dir / "t.k7", Bytes{1, 2, 3});
    reload("t.k7");
    settings.tape_write_protect = 0;
    tape_set_position(tape, 3);
    tape_read_byte(tape); // hits the end: position 4
    tape_write_byte(tape, settings, 9);
    EXPECT_EQ(tape_bytes(tape), (Bytes{1, 2, 3, 0, 9}));
}

TEST_F(TapeFixture, NoTapeReadsZeroAndIgnoresWrites) {
    settings.tape_write_protect = 0;
    tape_write_byte(tape, settings, 1);
    EXPECT_EQ(tape_read_byte(tape), 0);
    EXPECT_FALSE(tape.modified);
    // A write without a tape is dropped with no message to the user; only the check byte tells of
    // it.
    EXPECT_TRUE(rec.warnings.empty());
}

// A recording is found by the letters TZ; up to five characters of name follow, ended early by a
// return, a zero or the end of the tape. The number in front is the offset of the T divided by 500
// and rounded down, so 1000 gives 0002.
TEST(TapeFileList, FindsRecordingsByTheirHeader) {
    // Zero bytes with the text laid in at one offset; text that would run past the end is cut,
    // which makes the truncated headers.
    auto with = [](size_t length, size_t at, const std::string& text) {
        Bytes b(length, 0x00);
        for (size_t i = 0; i < text.size() && at + i < length; ++i) b[at + i] = uint8_t(text[i]);
        return b;
    };
    struct Case {
        const char* what;
        Bytes bytes;
        std::vector<std::string> entries;
    };
    Bytes two = with(3000, 40, "TZFIRST\rdata");
    // Ten bytes are the nine characters and the literal's closing zero. The header at 2040 lists
    // as 2040 / 500 = 4, and SECOND is cut to five letters.
    for (size_t i = 0; i < 10; ++i) two[2040 + i] = uint8_t("TZSECOND\r"[i]);
    std::vector<Case> cases = {
        {"too short to hold a recording", with(44, 40, "TZAB"), {}},
        {"header after 40 zero bytes", with(47, 40, "TZHELLO"), {"0000 : HELLO"}},
        {"name ends at a return", with(1100, 1000, "TZAB\rXYZ"), {"0002 : AB"}},
        {"at most five bytes of name", with(1100, 1000, "TZABCDEFGH"), {"0002 : ABCDE"}},
        {"name cut by the end of the tape", with(50, 47, "TZA"), {"0000 : A"}},
        {"empty name", with(60, 40, "TZ\r"), {"0000 : "}},
        {"two recordings in order, offsets over 500", two, {"0000 : FIRST", "0004 : SECON"}},
        {"a pair inside data counts too", with(100, 50, "xxTZTZQ"), {"0000 : TZQ", "0000 : Q"}},
        {"T at the last byte alone", with(60, 59, "T"), {}},
    };
    for (const Case& c : cases) {
        Tape t;
        // The tape is filled by hand, without a file or a mount. One spare byte keeps the length
        // below the capacity.
        t.data = std::make_unique<uint8_t[]>(c.bytes.size() + 1);
        std::copy(c.bytes.begin(), c.bytes.end(), t.data.get());
        t.length = c.bytes.size();
        t.capacity = t.length + 1;
        t.mounted = true;
        t.name = "x.k7";
        EXPECT_EQ(tape_file_list(t), c.entries) << c.what;
    }
}

TEST_F(TapeFixture, ListNumbersAndCounterUseDifferentUnits) {
    Bytes b(1200, 0);
    b[1000] = 'T';
    b[1001] = 'Z';
    b[1002] = 'A';
    write_file(dir / "t.k7", b);
    reload("t.k7");
    tape_set_position(tape, 1000);
    // The same offset in two units: 1000 / 500 = 2 in the list, 1000 / 512 = 1 on the counter.
    EXPECT_EQ(tape_file_list(tape), std::vector<std::string>{"0002 : A"});
    EXPECT_EQ(tape_counter(tape), 1);
}

TEST_F(TapeFixture, WriteBackReplacesTheFileAtomically) {
    write_file(dir / "t.k7", pattern(100));
    ::chmod((dir / "t.k7").c_str(), 0640);
    // A second name for the same file on disk. Rewriting in place would change what both names
    // show; a rename over t.k7 leaves this one with the old bytes.
    fs::create_hard_link(dir / "t.k7", dir / "old-copy");
    reload("t.k7");
    settings.tape_write_protect = 0;
    tape_set_position(tape, 100);
    for (uint8_t b : pattern(50, 9)) tape_write_byte(tape, settings, b);

    TapeReport r = tape_write_back(tape);
    EXPECT_EQ(r.result, TapeResult::done);
    EXPECT_FALSE(tape.modified);
    Bytes expected = pattern(100);
    Bytes more = pattern(50, 9);
    expected.insert(expected.end(), more.begin(), more.end());
    EXPECT_EQ(read_file(dir / "t.k7"), expected);
    // The old file was not rewritten in place: a new file took its name.
    EXPECT_EQ(read_file(dir / "old-copy"), pattern(100));
    // The replacing file is a new one, so the 0640 mode has to be carried over to it.
    EXPECT_EQ(fs::status(dir / "t.k7").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Names what is left in the folder, to show that the write-back removed its temporary file.
    // Sorted, because directory_iterator gives no fixed order.
    std::vector<std::string> left;
    for (auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"old-copy", "t.k7"}));

    // Nothing modified: nothing written.
    fs::remove(dir / "t.k7");
    EXPECT_EQ(tape_write_back(tape).result, TapeResult::done);
    EXPECT_FALSE(fs::exists(dir / "t.k7"));
}

TEST_F(TapeFixture, WriteBackThroughALinkKeepsTheLink) {
    fs::create_directory(dir / "real");
    write_file(dir / "real" / "t.k7", pattern(10));
    // A rename over the link's own name would put a plain file in its place and leave the real one
    // unchanged, so the write-back has to work on the link's target.
    fs::create_symlink(dir / "real" / "t.k7", dir / "link.k7");
    reload("link.k7");
    settings.tape_write_protect = 0;
    tape_write_byte(tape, settings, 0x77);
    ASSERT_EQ(tape_write_back(tape).result, TapeResult::done);
    EXPECT_TRUE(fs::is_symlink(dir / "link.k7"));
    Bytes expected = pattern(10);
    expected[0] = 0x77;
    EXPECT_EQ(read_file(dir / "real" / "t.k7"), expected);
}

TEST_F(TapeFixture, FailedWriteBackKeepsTheRecording) {
    fs::create_directory(dir / "sub");
    write_file(dir / "sub" / "t.k7", pattern(20));
    tape.folder = folder() + "sub/";
    tape.name = "t.k7";
    tape_mount(tape, settings, TapeMount::reload);
    settings.tape_write_protect = 0;
    tape_set_position(tape, 20);
    tape_write_byte(tape, settings, 0x42);
    Bytes recorded = tape_bytes(tape);

    fs::remove_all(dir / "sub"); // the folder went away under the tape
    TapeReport r = tape_write_back(tape);
    // A file that is simply gone does not count as changed by someone else: the save is tried, and
    // fails because the folder is missing.
    EXPECT_EQ(r.result, TapeResult::write_back_failed);
    EXPECT_EQ(r.error_number, ENOENT);
    EXPECT_EQ(r.path, folder() + "sub/t.k7");
    EXPECT_TRUE(tape.modified);

    // Neither unloading, nor a hard reset, nor loading another tape drops it.
    EXPECT_EQ(tape_unload(tape, settings).result, TapeResult::write_back_failed);
    // Each of these saves before it does anything else, and a failed save stops it. The position
    // is back at 0 afterwards, but the data and the modified mark stay.
    EXPECT_EQ(tape_mount(tape, settings, TapeMount::reload).result, TapeResult::write_back_failed);
    EXPECT_EQ(tape.position, 0u);
    rec.chosen = folder() + "other.k7";
    EXPECT_EQ(tape_mount(tape, settings, TapeMount::choose).result, TapeResult::write_back_failed);
    // The chooser never opened: the save comes before the question.
    EXPECT_EQ(rec.chooser_calls, 0);
    EXPECT_TRUE(tape.mounted);
    EXPECT_EQ(tape.name, "t.k7");
    EXPECT_EQ(tape_bytes(tape), recorded);

    // Once the folder is back, the next write-back point saves it.
    fs::create_directory(dir / "sub");
    EXPECT_EQ(tape_unload(tape, settings).result, TapeResult::done);
    EXPECT_EQ(read_file(dir / "sub" / "t.k7"), recorded);
}

TEST_F(TapeFixture, FailedRenameLeavesNoTemporaryFile) {
    write_file(dir / "t.k7", pattern(5));
    reload("t.k7");
    settings.tape_write_protect = 0;
    tape_write_byte(tape, settings, 1);
    fs::remove(dir / "t.k7");
    fs::create_directory(dir / "t.k7");
    write_file(dir / "t.k7" / "inside", {1}); // a folder now stands where the tape was
    EXPECT_EQ(tape_write_back(tape).result, TapeResult::changed_on_disk);
    // The second argument skips the comparison with the file on disk, so this attempt gets as far
    // as replacing the name, which fails because a folder holds it.
    EXPECT_EQ(tape_write_back(tape, true).result, TapeResult::write_back_failed);
    EXPECT_TRUE(tape.modified);
    int entries = 0;
    for (auto& e : fs::directory_iterator(dir)) entries += e.path().filename() != "t.k7";
    EXPECT_EQ(entries, 0);
}

TEST_F(TapeFixture, ReloadAfterWritingSavesThenRewinds) {
    write_file(dir / "t.k7", pattern(10));
    reload("t.k7");
    settings.tape_write_protect = 0;
    tape_set_position(tape, 10);
    tape_write_byte(tape, settings, 0x55);
    // The order matters: reading the file before saving would lose the appended byte. The reloaded
    // length is 10 + 1 = 11.
    ASSERT_EQ(tape_mount(tape, settings, TapeMount::reload).result, TapeResult::done);
    EXPECT_EQ(tape.position, 0u);
    EXPECT_FALSE(tape.modified);
    EXPECT_EQ(tape.length, 11u);
    EXPECT_EQ(fs::file_size(dir / "t.k7"), 11u);
}

TEST_F(TapeFixture, MissingFileOnReloadLeavesNoTapeSilently) {
    settings.tape_write_protect = 0;
    // A reload that finds no file clears the name and falls back to the program folder without a
    // warning, while the same failure after choosing a file warns. Protection is left as it was.
    EXPECT_EQ(reload("gone.k7").result, TapeResult::open_failed);
    EXPECT_FALSE(tape.mounted);
    EXPECT_EQ(tape.name, "");
    EXPECT_EQ(tape.folder, "/program/");
    EXPECT_TRUE(rec.warnings.empty());
    EXPECT_EQ(settings.tape_write_protect, 0);
    EXPECT_EQ(tape_read_byte(tape), 0);

    // No name: nothing to reload, nothing changes.
    tape.folder = "/somewhere/";
    EXPECT_EQ(tape_mount(tape, settings, TapeMount::reload).result, TapeResult::done);
    EXPECT_EQ(tape.folder, "/somewhere/");
}

TEST_F(TapeFixture, ChoosingAFileThatCannotBeReadWarns) {
    fs::create_directory(dir / "folder.k7");
    // Opening a pipe for reading normally waits for a writer, so the mount must refuse it without
    // waiting. The empty name below makes the path the folder itself.
    ASSERT_EQ(::mkfifo((dir / "pipe.k7").c_str(), 0644), 0);
    for (const char* chosen : {"folder.k7", "pipe.k7", "missing-folder/x.k7", ""}) {
        rec.warnings.clear();
        // The failure before this one moved the folder to /program/. Setting it again shows that
        // each failure does so.
        tape.folder = folder();
        rec.chosen = folder() + chosen;
        EXPECT_EQ(tape_mount(tape, settings, TapeMount::choose).result, TapeResult::open_failed)
            << chosen;
        EXPECT_EQ(rec.warnings, std::vector<Message>{Message::tape_open_error}) << chosen;
        EXPECT_FALSE(tape.mounted) << chosen;
        EXPECT_EQ(tape.name, "") << chosen;
        EXPECT_EQ(tape.folder, "/program/") << chosen;
    }
}

// Load's Cancel keeps the tape that is loaded (a user who changes their mind loses nothing);
// a file chosen replaces it, the old one saved first.
TEST_F(TapeFixture, ChoosingSavesAndUnloadsTheOldTapeFirstAndCancelKeepsIt) {
    write_file(dir / "old.k7", pattern(10));
    reload("old.k7");
    settings.tape_write_protect = 0;
    tape_write_byte(tape, settings, 0x99);

    rec.chosen = std::nullopt; // the user cancels
    EXPECT_EQ(tape_mount(tape, settings, TapeMount::choose).result, TapeResult::cancelled);
    // The chooser opens in the folder of the tape now loaded.
    EXPECT_EQ(rec.chooser_folder, folder());
    EXPECT_TRUE(tape.mounted);
    EXPECT_EQ(tape.name, "old.k7");
    EXPECT_EQ(tape.position, 1u) << "not even rewound";
    EXPECT_EQ(read_file(dir / "old.k7")[0], 0x99) << "saved before the chooser opened";
    EXPECT_EQ(settings.tape_write_protect, 0);

    write_file(dir / "next.k7", pattern(3));
    rec.chosen = folder() + "next.k7";
    ASSERT_EQ(tape_mount(tape, settings, TapeMount::choose).result, TapeResult::done);
    EXPECT_EQ(read_file(dir / "old.k7")[0], 0x99);
    EXPECT_EQ(tape_bytes(tape), pattern(3));
    // Protection was 0 for the old tape; choosing an existing file turns it on.
    EXPECT_EQ(settings.tape_write_protect, 1);
}

TEST_F(TapeFixture, UnloadForgetsTheTapeAndProtectsTheNext) {
    write_file(dir / "t.k7", pattern(700));
    reload("t.k7");
    tape_set_position(tape, 600);
    settings.tape_write_protect = 0;
    rec = Recorder{};
    ASSERT_EQ(tape_unload(tape, settings).result, TapeResult::done);
    EXPECT_FALSE(tape.mounted);
    EXPECT_EQ(tape.name, "");
    // The folder survives an unload, unlike after a failed mount, so the next choice can start
    // there.
    EXPECT_EQ(tape.folder, folder());
    EXPECT_EQ(tape.length + tape.position + tape.capacity, 0u);
    EXPECT_EQ(settings.tape_write_protect, 1);
    EXPECT_EQ(rec.counter, 1);
    EXPECT_EQ(rec.file_list, 1);
    EXPECT_EQ(rec.protection, 1);
    EXPECT_EQ(rec.status_bar, 1);
    EXPECT_TRUE(tape_file_list(tape).empty());
}

TEST_F(TapeFixture, LongPathsAreNeitherCutNorConfused) {
    // Folders nested past 259 characters, and a name close to the longest a folder allows.
    fs::path deep = dir;
    // Six folders of 60 letters, each with a slash, make 366 characters, and the slash and name
    // add 244, which passes 600 even without the temporary folder.
    for (int i = 0; i < 6; ++i) deep /= std::string(60, char('a' + i));
    fs::create_directories(deep);
    std::string name = std::string(240, 'n') + ".k7";
    std::string full = deep.string() + "/" + name;
    ASSERT_GT(full.size(), 600u);
    write_file(full, pattern(4));
    rec.chosen = full;
    ASSERT_EQ(tape_mount(tape, settings, TapeMount::choose).result, TapeResult::done);
    EXPECT_EQ(tape.folder, deep.string() + "/");
    EXPECT_EQ(tape.name, name);
    settings.tape_write_protect = 0;
    // A temporary name such as .t.k7.kelvane-123-0 would here need 1 + 243 + 9 = 253 characters
    // before the process number, so it passes the 255 that Linux file systems commonly allow. The
    // write-back must still succeed.
    tape_write_byte(tape, settings, 0xAB);
    ASSERT_EQ(tape_write_back(tape).result, TapeResult::done);
    Bytes expected = pattern(4);
    expected[0] = 0xAB;
    EXPECT_EQ(read_file(full), expected);
}

// The recordings reach the disk about a second after the machine stops writing, not only at
// an unload, a hard reset or the end of the program.
TEST_F(TapeFixture, AModifiedTapeIsWrittenBackOnceLeftAloneForASecond) {
    write_file(dir / "t.k7", pattern(10));
    reload("t.k7");
    settings.tape_write_protect = 0;
    tape_write_byte(tape, settings, 0xEE);
    int64_t written = tape.last_write_ms;
    // The time is passed in, so the test need not sleep. The result is done although nothing was
    // saved: too early is not a failure.
    EXPECT_EQ(tape_write_back_when_idle(tape, written + 999).result, TapeResult::done);
    EXPECT_TRUE(tape.modified) << "still being written to: not yet";
    EXPECT_EQ(read_file(dir / "t.k7")[0], pattern(10)[0]);
    EXPECT_EQ(tape_write_back_when_idle(tape, written + tape_write_back_delay_ms).result,
              TapeResult::done);
    EXPECT_FALSE(tape.modified);
    EXPECT_EQ(read_file(dir / "t.k7")[0], 0xEE);
    EXPECT_GE(tape_now_ms(), written);
}

// A file another program changed or replaced while the tape was mounted is not overwritten;
// the tape's own write-backs do not count as changes.
TEST_F(TapeFixture, AFileChangedOnDiskIsNotOverwritten) {
    write_file(dir / "t.k7", pattern(10));
    reload("t.k7");
    settings.tape_write_protect = 0;
    tape_write_byte(tape, settings, 0x01);
    ASSERT_EQ(tape_write_back(tape).result, TapeResult::done);
    tape_write_byte(tape, settings, 0x02);
    // Each write-back puts a new file under the name, so what the tape remembers of its file must
    // be renewed after every save, or this second one would be refused.
    ASSERT_EQ(tape_write_back(tape).result, TapeResult::done) << "our own write is known";

    for (int how = 0; how < 2; ++how) {
        SCOPED_TRACE(how);
        if (how == 0) { // replaced: another file under the name
            // Ten bytes like the original, so the size alone would not give the replacement away.
            write_file(dir / "other", pattern(10, 7));
            fs::rename(dir / "other", dir / "t.k7");
        } else { // changed in place, to another size
            std::ofstream(dir / "t.k7", std::ios::binary | std::ios::app) << "more";
        }
        Bytes theirs = read_file(dir / "t.k7");
        tape_write_byte(tape, settings, 0x03);
        TapeReport r = tape_write_back(tape);
        EXPECT_EQ(r.result, TapeResult::changed_on_disk);
        EXPECT_EQ(r.path, folder() + "t.k7");
        EXPECT_TRUE(tape.modified);
        EXPECT_EQ(read_file(dir / "t.k7"), theirs);
        // The idle write-back never forces: it reports the conflict again and keeps the tape
        // modified.
        EXPECT_EQ(tape_write_back_when_idle(tape, tape.last_write_ms + 5000).result,
                  TapeResult::changed_on_disk);
        // Forcing also makes the saved file the known one, so the second round starts without a
        // conflict.
        EXPECT_EQ(tape_write_back(tape, true).result, TapeResult::done) << "overwrite asked";
        // The first round writes at position 2, the second at 3, so byte 2 is $03 after both.
        EXPECT_EQ(read_file(dir / "t.k7")[2], 0x03);
    }
    std::string beside = tape_path_beside(folder() + "t.k7");
    // The number goes before the extension and is the first one not taken, as the next step shows.
    EXPECT_EQ(beside, folder() + "t-kelvane-1.k7");
    write_file(beside, {});
    EXPECT_EQ(tape_path_beside(folder() + "t.k7"), folder() + "t-kelvane-2.k7");
    // The dot in the folder's name is not an extension; a name without one gets the suffix at its
    // end.
    EXPECT_EQ(tape_path_beside("/a.b/tape"), "/a.b/tape-kelvane-1");
}

// A file the user made read-only is mounted protected, and even unprotected by hand it is
// never replaced.
TEST_F(TapeFixture, AReadOnlyFileIsMountedProtectedAndNeverReplaced) {
    write_file(dir / "t.k7", pattern(10));
    fs::permissions(dir / "t.k7",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Cleared before the mount, to show that the mount itself turns protection on.
    settings.tape_write_protect = 0;
    ASSERT_EQ(reload("t.k7").result, TapeResult::done);
    EXPECT_TRUE(tape.read_only);
    EXPECT_EQ(settings.tape_write_protect, 1);
    settings.tape_write_protect = 0; // the user unticks Protection
    tape_write_byte(tape, settings, 0x55);
    TapeReport r = tape_write_back(tape);
    EXPECT_EQ(r.result, TapeResult::write_back_failed);
    // Renaming over a file needs write permission on its folder, not on the file, so the system
    // alone would allow the replacement. The file's own mode has to be respected separately.
    EXPECT_EQ(r.error_number, EACCES);
    EXPECT_EQ(read_file(dir / "t.k7"), pattern(10));
    EXPECT_EQ(fs::status(dir / "t.k7").permissions() & fs::perms::owner_write, fs::perms::none);
}

// Bytes beyond what a mount reads are refused like bytes to a protected tape, so that a saved
// tape can always be loaded again.
TEST_F(TapeFixture, ATapeNeverGrowsPastWhatCanBeMounted) {
    // Built by hand at the largest size a mount accepts, filled with zeros. The position is on the
    // last byte, so the first write overwrites and the next would have to grow the tape.
    tape.data.reset(new uint8_t[tape_max_file_bytes]());
    tape.capacity = tape.length = tape_max_file_bytes;
    tape.position = tape_max_file_bytes - 1;
    tape.mounted = true;
    settings.tape_write_protect = 0;
    tape_write_byte(tape, settings, 0x11); // the last byte there is room for
    EXPECT_EQ(tape.data[tape_max_file_bytes - 1], 0x11);
    EXPECT_EQ(tape_check(tape), 0);
    EXPECT_TRUE(rec.warnings.empty());
    tape_write_byte(tape, settings, 0x22);
    tape_write_byte(tape, settings, 0x33);
    EXPECT_EQ(tape.length, tape_max_file_bytes);
    EXPECT_EQ(tape.position, tape_max_file_bytes);
    EXPECT_EQ(rec.warnings, (std::vector<Message>{Message::tape_full, Message::tape_full}));
    EXPECT_EQ(tape_check(tape), tape_check_refused) << "the firmware hears of it";
}

// Temporary files that interrupted write-backs left (the writer was killed) go at the next
// mount; those of a writer still running, and every name not of our own pattern, stay.
TEST_F(TapeFixture, LeftoverTemporaryFilesOfDeadWritersGoAtMount) {
    // A process number that is no longer in use: the child ends at once and is waited for, since
    // an ended child still counts as a process until then.
    pid_t gone = ::fork();
    // _exit leaves without running the test program's exit handlers or flushing its buffers a
    // second time.
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    std::string dead = ".t.k7.kelvane-" + std::to_string(gone) + "-0";
    // The parent of the test program serves as a writer that is still running.
    std::string alive = ".t.k7.kelvane-" + std::to_string(::getppid()) + "-3";
    // Besides the running writer's file, these differ from the pattern in one place each: no
    // number at the end, another tape's name, no leading dot.
    std::vector<std::string> kept = {alive, ".t.k7.kelvane-" + std::to_string(gone) + "-x",
                                     ".other.k7.kelvane-" + std::to_string(gone) + "-0",
                                     "t.k7.kelvane-" + std::to_string(gone) + "-0"};
    write_file(dir / "t.k7", pattern(10));
    write_file(dir / dead, pattern(100));
    for (const std::string& name : kept) write_file(dir / name, {1});
    ASSERT_EQ(reload("t.k7").result, TapeResult::done);
    EXPECT_FALSE(fs::exists(dir / dead));
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(dir / name)) << name;
}

// Writing through a link whose file is gone creates that file and keeps the link.
TEST_F(TapeFixture, WriteBackThroughADanglingLinkCreatesItsFile) {
    fs::create_directory(dir / "real");
    write_file(dir / "real" / "t.k7", pattern(4));
    // The target is relative to the link's folder and not to the current one, and the write-back
    // must resolve it that way.
    fs::create_symlink("real/t.k7", dir / "link.k7");
    reload("link.k7");
    // Removed after the mount, so the bytes now exist in memory only. The missing file is not
    // taken as a change on disk, and the save needs no forcing.
    fs::remove(dir / "real" / "t.k7");
    settings.tape_write_protect = 0;
    tape_write_byte(tape, settings, 0x66);
    ASSERT_EQ(tape_write_back(tape).result, TapeResult::done);
    EXPECT_TRUE(fs::is_symlink(dir / "link.k7"));
    EXPECT_EQ(read_file(dir / "real" / "t.k7")[0], 0x66);
}

} // namespace
