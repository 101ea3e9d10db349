// The built-in BASIC driven by kelvane-run as a script would: a typed listing that runs, and a
// program saved to a .k7 file in one run and loaded back from it in another.
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

class BasicRunner : public ::testing::Test {
  protected:
    fs::path dir;

    void SetUp() override {
        dir = test_folder("kelvane-basic-run",
                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir / "roms"); // empty: the built-in images are used
    }
    void TearDown() override { fs::remove_all(dir); }

    // Types `text` and returns the screen once the machine waits for a key again.
    std::string run(const std::string& text, const std::string& more = "") {
        std::ofstream(dir / "in.txt", std::ios::binary) << text;
        return run_process(shell_quote(KELVANE_RUN) + " --rom-dir " +
                               shell_quote((dir / "roms").string()) + " --type " +
                               shell_quote((dir / "in.txt").string()) +
                               " --until-idle --cycles 200000000 --screen " + more,
                           dir / "stderr")
            .out;
    }
};

TEST_F(BasicRunner, TypedListingRuns) {
    std::string listing;
    for (int i = 1; i <= 100; ++i)
        listing += std::to_string(i * 10) + " S=S+" + std::to_string(i) + "\n";
    listing += "2000 PRINT \"SUM\";S\nRUN\n";
    std::string screen = run(listing);
    EXPECT_NE(screen.find("\nSUM 5050\nREADY\n"), std::string::npos) << screen;
}

TEST_F(BasicRunner, SavedToAK7FileAndLoadedBack) {
    std::string tape = shell_quote((dir / "t.k7").string());
    run("10 PRINT \"FROM TAPE\";7*6\nCSAVE \"DEMO\"\n", "--tape " + tape);
    std::string bytes = read_file(dir / "t.k7");
    ASSERT_GT(bytes.size(), 48u);
    EXPECT_EQ(bytes.substr(0, 40), std::string(40, '\0'));
    EXPECT_EQ(bytes.substr(40, 7), "TZDEMO\r");
    std::string screen = run("CLOAD \"DEMO\"\nRUN\n", "--tape " + tape);
    EXPECT_NE(screen.find("FOUND DEMO\nREADY\nRUN\nFROM TAPE 42\nREADY\n"), std::string::npos)
        << screen;
}

} // namespace
