// kelvane-run as a script sees it: options, exit statuses, screen text, typing, tape and
// screenshots, against a small stand-in firmware given as a user's ROM dump.
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

using RunResult = ProcessResult;

class Runner : public ::testing::Test {
  protected:
    fs::path dir;

    void SetUp() override {
        dir = test_folder("kelvane-run-test",
                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir / "roms");
        fs::copy_file(ECHO_ROM, dir / "roms" / "basic14.rom");
    }
    void TearDown() override { fs::remove_all(dir); }

    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }

    RunResult run(const std::string& args) {
        return run_process(shell_quote(KELVANE_RUN) + " --rom-dir " +
                               shell_quote((dir / "roms").string()) + " " + args,
                           dir / "stderr");
    }
};

TEST_F(Runner, PrintsTheScreenOfTheBootedFirmware) {
    RunResult r = run("--cycles 50000 --screen");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "KELVANE TEST ROM");
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 16);
}

TEST_F(Runner, TypesAFileAndStopsWhenTheMachineWaitsAgain) {
    write("in.txt", "hello\nWORLD\n");
    RunResult r =
        run("--type " + shell_quote((dir / "in.txt").string()) + " --until-idle --screen");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "KELVANE TEST ROM\nhello\nWORLD\n" + std::string(13, '\n'));
}

TEST_F(Runner, TypesIntoTheMonitorOfThe8KConfiguration) {
    write("in.txt", "F 2000 2007 41\nD 2000 2007\n");
    RunResult r = run("--basic 8 --type " + shell_quote((dir / "in.txt").string()) +
                      " --until-idle --screen");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\n2000 41 41 41 41 41 41 41 41  AAAAAAAA\n>\n"), std::string::npos)
        << r.out;
}

TEST_F(Runner, UntilIdleSaysWhenTheBudgetEndsFirst) {
    write("in.txt", std::string(200, 'X') + "\n");
    RunResult r =
        run("--type " + shell_quote((dir / "in.txt").string()) + " --until-idle --cycles 2000");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("wait for a key"), std::string::npos) << r.err;
}

// The cycles run while typing count against --cycles: a long text is cut off by the budget,
// later with a larger one, and the runner says how much was left.
TEST_F(Runner, TheCycleBudgetCountsTheTyping) {
    std::string text;
    for (int i = 1; i <= 2000; ++i) text += "LINE " + std::to_string(i) + "\n";
    write("in.txt", text);
    auto left_after = [&](const char* cycles) {
        RunResult r =
            run("--type " + shell_quote((dir / "in.txt").string()) + " --cycles " + cycles);
        EXPECT_EQ(r.status, 1) << r.err;
        size_t at = r.err.find("ended with ");
        EXPECT_NE(r.err.find("characters of"), std::string::npos) << r.err;
        return at == std::string::npos ? -1L : std::stol(r.err.substr(at + 11));
    };
    long short_run = left_after("300000");
    long longer_run = left_after("600000");
    EXPECT_GT(longer_run, 0);
    EXPECT_LT(longer_run, short_run);
    EXPECT_LT(short_run, static_cast<long>(text.size()));
    // A text that fits in the budget ends the run normally.
    write("short.txt", "LINE 1\n");
    EXPECT_EQ(
        run("--type " + shell_quote((dir / "short.txt").string()) + " --cycles 300000").status, 0);
}

TEST_F(Runner, UntilTextSaysWhetherTheTextAppeared) {
    EXPECT_EQ(run("--until-text 'TEST ROM' --cycles 1000000").status, 0);
    RunResult missing = run("--until-text NOWHERE --cycles 100000");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("NOWHERE"), std::string::npos);
}

TEST_F(Runner, RecordsOnTheTapeAndWritesItBack) {
    write("in.txt", "AB");
    fs::path tape = dir / "new.k7";
    RunResult r = run("--tape " + shell_quote(tape.string()) + " --type " +
                      shell_quote((dir / "in.txt").string()) + " --until-idle");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(tape), "AB");

    // Protected: the machine's writes are refused and the file is left as it was.
    write("in.txt", "CD");
    r = run("--protect --tape " + shell_quote(tape.string()) + " --type " +
            shell_quote((dir / "in.txt").string()) + " --until-idle");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(tape), "AB");
}

TEST_F(Runner, WritesAScreenshot) {
    RunResult r = run("--cycles 50000 --bmp " + shell_quote((dir / "shot.bmp").string()));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fs::file_size(dir / "shot.bmp"), 967734u);
    EXPECT_EQ(run("--cycles 1000 --bmp " + shell_quote((dir / "no/such/shot.bmp").string())).status,
              2);
}

TEST_F(Runner, RefusesBadArgumentsAndUnreadableFiles) {
    for (const char* args : {"--basic 12", "--ram 48", "--cycles 0", "--cycles x", "--khz 50",
                             "--frobnicate", "--tape", "--type /no/such/file"}) {
        SCOPED_TRACE(args);
        RunResult r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_FALSE(r.err.empty());
    }
}

TEST_F(Runner, RefusesARomDumpOfTheWrongSize) {
    write("roms/basic14.rom", "short");
    RunResult r = run("--cycles 1000 --screen");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("basic14.rom"), std::string::npos) << r.err;
}

// Files to type, screenshots and tapes get the same treatment: regular files only, opened
// without waiting, a message naming the file and the reason, exit status 2.
TEST_F(Runner, RefusesWhatIsNotARegularFileWithTheReason) {
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    struct Case {
        std::string args;
        std::string said; // in the message, after the file's name
    } cases[] = {
        {"--type " + (dir / "fifo").string(), "fifo: it is not a regular file"},
        {"--type " + (dir / "folder").string(), "folder: it is a folder"},
        {"--type /dev/zero", "/dev/zero: it is not a regular file"},
        {"--cycles 1000 --bmp /dev/zero", "/dev/zero: it is not a regular file"},
        {"--cycles 1000 --bmp " + (dir / "fifo").string(), "fifo: it is not a regular file"},
        {"--cycles 1000 --bmp " + (dir / "folder").string(), "folder: it is a folder"},
        {"--cycles 1000 --tape " + (dir / "folder").string(), "folder: it is a folder"},
        {"--cycles 1000 --tape " + (dir / "fifo").string(), "fifo: it is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // `timeout` ends a runner that would wait for ever, so that this test cannot hang.
        RunResult r = run_process("timeout 20 " + shell_quote(KELVANE_RUN) + " --rom-dir " +
                                      shell_quote((dir / "roms").string()) + " " + c.args,
                                  dir / "stderr");
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    }
    EXPECT_EQ(fs::status(dir / "fifo").type(), fs::file_type::fifo) << "nothing replaced it";
}

// A screenshot through a link goes to the file the link names; the link stays.
TEST_F(Runner, WritesAScreenshotThroughALink) {
    write("real.bmp", "old");
    fs::create_symlink("real.bmp", dir / "link.bmp");
    RunResult r = run("--cycles 1000 --bmp " + shell_quote((dir / "link.bmp").string()));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir / "link.bmp"));
    EXPECT_EQ(fs::file_size(dir / "real.bmp"), 967734u);
}

// A machine stopped on an undefined opcode says so, with the opcode and its address, and ends
// with a status of its own.
TEST_F(Runner, AnUndefinedOpcodeIsReportedWithItsOwnStatus) {
    std::string rom(14336, '\0'); // $00 everywhere: undefined on the 6803
    rom[14334] = char(0xC8);      // the reset vector: $C800
    rom[14335] = char(0x00);
    write("roms/basic14.rom", rom);
    RunResult r = run("--cycles 100000 --screen");
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("undefined opcode $00 at $c800"), std::string::npos) << r.err;
}

// A tape file that someone else replaced during the run (here the run's own screenshot, written
// just before the tape) is not overwritten: the tape is saved beside it, and the runner says
// where and ends with status 2.
TEST_F(Runner, ATapeChangedOnDiskIsSavedBesideIt) {
    write("in.txt", "AB");
    write("t.k7", "");
    fs::path tape = dir / "t.k7";
    RunResult r = run("--tape " + shell_quote(tape.string()) + " --type " +
                      shell_quote((dir / "in.txt").string()) + " --until-idle --bmp " +
                      shell_quote(tape.string()));
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(fs::file_size(tape), 967734u) << "the other file is kept";
    EXPECT_EQ(read_file(dir / "t-kelvane-1.k7"), "AB");
    EXPECT_NE(r.err.find((dir / "t-kelvane-1.k7").string()), std::string::npos) << r.err;
}

} // namespace

namespace {

TEST_F(Runner, SavesAndLoadsStatesAndRecordsAndPlaysBackReplays) {
    write("in.txt", "hello\nWORLD\n");
    std::string state = shell_quote((dir / "end.kvs").string());
    std::string replay = shell_quote((dir / "run.kvr").string());
    RunResult recorded =
        run("--type " + shell_quote((dir / "in.txt").string()) +
            " --until-idle --screen --record " + replay + " --save-state " + state);
    ASSERT_EQ(recorded.status, 0) << recorded.err;

    RunResult played = run("--play " + replay + " --screen");
    EXPECT_EQ(played.status, 0) << played.err;
    EXPECT_EQ(played.out, recorded.out);

    // Going on from the saved state: the screen is there from the first cycle.
    RunResult resumed = run("--load-state " + state + " --cycles 10 --screen");
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_EQ(resumed.out, recorded.out);

    // Without the ROM the state was saved with (the built-in firmware instead), it is refused.
    RunResult other = run_process(shell_quote(KELVANE_RUN) + " --rom-dir " +
                                      shell_quote(dir.string()) + " --load-state " + state,
                                  dir / "stderr");
    EXPECT_EQ(other.status, 2);
    EXPECT_NE(other.err.find("14 KB BASIC"), std::string::npos) << other.err;

    write("damaged.kvr", "KVREPLAY and then nothing sensible");
    RunResult damaged = run("--play " + shell_quote((dir / "damaged.kvr").string()));
    EXPECT_EQ(damaged.status, 2);
    EXPECT_NE(damaged.err.find("cannot be played"), std::string::npos) << damaged.err;
    EXPECT_EQ(run("--play " + replay + " --load-state " + state).status, 2);
}

} // namespace
