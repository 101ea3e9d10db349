// The 8 KB BASIC in the program itself, through the headless runner as a script would drive it:
// the monitor's B typed by the keyboard simulation, a listing that runs, and a program saved to
// a .k7 file under one BASIC and loaded under the other.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

class Basic8Runner : public ::testing::Test {
  protected:
    fs::path dir;

    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("kelvane-basic8-run-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "roms"); // empty: the built-in images are used
    }
    void TearDown() override { fs::remove_all(dir); }

    // Types `text` (a file of lines) into the chosen configuration and gives the screen.
    std::string run(const std::string& basic, const std::string& text) {
        fs::path typed = dir / "typed.txt";
        std::ofstream(typed) << text;
        std::string cmd = std::string("'") + KELVANE_RUN + "' --rom-dir '" +
                          (dir / "roms").string() + "' --basic " + basic + " --tape '" +
                          (dir / "t.k7").string() + "' --type '" + typed.string() +
                          "' --until-idle --screen --cycles 100000000";
        FILE* p = popen(cmd.c_str(), "r");
        EXPECT_NE(p, nullptr);
        if (!p) return {};
        std::string out;
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        EXPECT_EQ(pclose(p), 0) << out;
        return out;
    }
};

TEST_F(Basic8Runner, TheMonitorsBEntersBasicAndAListingRuns) {
    std::string screen = run("8", "B\n10 FOR I=1 TO 3:PRINT I*I;:NEXT\nRUN\n");
    EXPECT_NE(screen.find("KELVANE 8K BASIC 1.0\n31485 BYTES FREE\nREADY\n"), std::string::npos)
        << screen;
    EXPECT_NE(screen.find("RUN\n 1  4  9\nREADY\n"), std::string::npos) << screen;
}

TEST_F(Basic8Runner, AProgramCrossesBetweenTheBasicsOnATapeFile) {
    std::string saved = run("8", "B\n10 PRINT \"FROM EIGHT\"\nCSAVE \"A\"\n");
    std::string loaded = run("14", "CLOAD \"A\"\nRUN\n");
    EXPECT_NE(loaded.find("FOUND A\nREADY\nRUN\nFROM EIGHT\n"), std::string::npos) << loaded;

    run("14", "NEW\n10 PRINT \"FROM FOURTEEN\"\nCSAVE \"B\"\n");
    loaded = run("8", "B\nCLOAD \"B\"\nRUN\n");
    EXPECT_NE(loaded.find("FOUND B\nREADY\nRUN\nFROM FOURTEEN\n"), std::string::npos) << loaded;
}

} // namespace
