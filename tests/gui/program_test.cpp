// The kelvane program itself, started as a user's desktop starts it (offscreen here): asked to
// end by a signal, it closes the normal way and saves its settings.
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Whether process `pid` has a handler of its own for `sig` (SigCgt in /proc/<pid>/status).
bool catches(pid_t pid, int sig) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (sig - 1)) & 1;
    return false;
}

TEST(Program, ATerminationSignalClosesTheWindowAndSavesTheSettings) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        fs::path dir = test_folder("kelvane-program", std::to_string(sig));
        // A valid settings file without a tape path: the exit writes one back with the folder.
        const char header[] = "\x01\x01\x01\x01\x03\xe8\x01\x00\x64\x00\x64\x00\x00\xf0\x00\x00";
        std::ofstream(dir / "kelvane.ini", std::ios::binary).write(header, 16).put('\0');
        ASSERT_EQ(fs::file_size(dir / "kelvane.ini"), 17u);

        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (chdir(dir.c_str()) != 0) _exit(127);
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            execl(KELVANE_PROGRAM, KELVANE_PROGRAM, static_cast<char*>(nullptr));
            _exit(127);
        }
        // Ask it to end as soon as it listens: the signal is served once its event loop runs.
        for (int i = 0; i < 2000 && !catches(pid, sig); ++i) usleep(10 * 1000);
        if (!catches(pid, sig)) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            FAIL() << "the program does not catch the signal";
        }
        kill(pid, sig);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status)) << "the program was killed by the signal";
        EXPECT_EQ(WEXITSTATUS(status), 0);
        std::string written = read_file(dir / "kelvane.ini");
        EXPECT_EQ(written.substr(16), (dir.string() + "/") + std::string(1, '\0'));
        fs::remove_all(dir);
    }
}

} // namespace
