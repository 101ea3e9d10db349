// The 8 KB configuration boots the built-in monitor in the program itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

TEST(MonitorRunner, TheEightKilobyteConfigurationBootsTheMonitor) {
    // An empty ROM folder, so that no dump in the current folder stands in for the monitor.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("kelvane-monitor-runner-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const char* ram : {"16", "32"}) {
        std::string cmd = std::string("'") + KELVANE_RUN + "' --basic 8 --ram " + ram +
                          " --rom-dir '" + dir.string() + "' --screen --cycles 2000000";
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string out;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        EXPECT_EQ(pclose(p), 0) << out;
        EXPECT_EQ(out.substr(0, out.find("\n\n")),
                  std::string("Marbeck III  KELVANE MONITOR\n") + ram + "K RAM\n>")
            << out;
    }
    std::filesystem::remove_all(dir);
}

} // namespace
