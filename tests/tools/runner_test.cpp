// kelvane-run as a script sees it: options, exit statuses, screen text, typing, tape and
// screenshots, against a small stand-in firmware given as a user's ROM dump.
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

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
