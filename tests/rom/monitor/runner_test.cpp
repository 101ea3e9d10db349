// The 8 KB configuration in the program itself, through the headless runner: it boots the
// built-in monitor, and the monitor's tape commands live beside the 14 KB BASIC's recordings.
#include "monitor_rig.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

struct RunnerFolder : TapeFolder {
    // An empty ROM folder, so that no dump in the current folder stands in for a built-in one.
    std::filesystem::path roms() const {
        std::filesystem::create_directories(path / "roms");
        return path / "roms";
    }
    std::string run(const std::string& args) const {
        ProcessResult r = run_process(shell_quote(KELVANE_RUN) + " --rom-dir " +
                                          shell_quote(roms().string()) + " " + args,
                                      path / "stderr");
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        return r.out;
    }
};

TEST(MonitorRunner, TheEightKilobyteConfigurationBootsTheMonitor) {
    RunnerFolder folder;
    for (const char* ram : {"16", "32"}) {
        std::string out =
            folder.run(std::string("--basic 8 --ram ") + ram + " --screen --cycles 2000000");
        EXPECT_EQ(out.substr(0, out.find("\n\n")),
                  std::string("Marbeck III  KELVANE MONITOR 1.0\n") + ram + "K RAM\n>")
            << out;
    }
}

TEST(MonitorRunner, RecordingsOfTheBasicAndOfTheMonitorShareATape) {
    RunnerFolder folder;
    std::filesystem::path tape = folder.file("shared.k7");
    std::ofstream(folder.file("save.txt")) << "10 PRINT \"HI\"\nCSAVE \"PROG\"\n";
    std::string out = folder.run("--basic 14 --tape '" + tape.string() + "' --type '" +
                                 folder.file("save.txt").string() + "' --until-idle --screen");
    ASSERT_GT(std::filesystem::file_size(tape), 45u) << out;

    {
        MonitorRig rig;
        rig.mount(tape);
        EXPECT_EQ(rig.command("L"), "SEARCHING\nSKIP PROG\nEND OF TAPE\n>");
        tape_set_position(rig.tape, int64_t(rig.tape.length)); // append
        rig.poke(0x2000, {1, 2, 3, 4});
        EXPECT_EQ(rig.command("S DATA 2000 2003"), "SAVED\n>");
        ASSERT_EQ(tape_write_back(rig.tape).result, TapeResult::done);
    }
    {
        MonitorRig rig;
        rig.mount(tape);
        EXPECT_EQ(rig.command("L"), "SEARCHING\nSKIP PROG\nFOUND DATA\nLOADED 2000-2003\n>");
        EXPECT_EQ(rig.m.ram[0x2003], 4);
    }
    // The BASIC still finds its program on the tape the monitor added to.
    std::ofstream(folder.file("load.txt")) << "CLOAD \"PROG\"\nLIST\n";
    out = folder.run("--basic 14 --tape '" + tape.string() + "' --type '" +
                     folder.file("load.txt").string() + "' --until-idle --screen");
    EXPECT_NE(out.find("\n10 PRINT \"HI\"\n"), std::string::npos) << out;
}

} // namespace
