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

TEST(Program, ATerminationSignalEndsAFirstRunWithTheAboutBoxOpen) {
    // No kelvane.ini: the About box greets the user before the window is used; a signal then
    // closes the box and ends the program the normal way, writing the settings.
    fs::path dir = test_folder("kelvane-program", "about");
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        execl(KELVANE_PROGRAM, KELVANE_PROGRAM, static_cast<char*>(nullptr));
        _exit(127);
    }
    for (int i = 0; i < 2000 && !catches(pid, SIGTERM); ++i) usleep(10 * 1000);
    usleep(300 * 1000); // the About box is up by now (the signal would be served all the same)
    kill(pid, SIGTERM);
    int status = 0;
    pid_t ended = 0;
    for (int i = 0; i < 1000 && ended == 0; ++i) { // ten seconds at most
        ended = waitpid(pid, &status, WNOHANG);
        if (ended == 0) usleep(10 * 1000);
    }
    if (ended == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        FAIL() << "the program did not end within ten seconds of SIGTERM";
    }
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(fs::file_size(dir / "kelvane.ini"), 17u + dir.string().size() + 1);
    EXPECT_TRUE(fs::exists(dir / "kelvane-extra.ini"));
    fs::remove_all(dir);
}

TEST(Program, CommandLineHelpVersionAndBadArguments) {
    fs::path dir = test_folder("kelvane-program", "arguments");
    std::string program = shell_quote(KELVANE_PROGRAM);
    ProcessResult help = run_process(program + " --help", dir / "err");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: kelvane"), std::string::npos) << help.out;
    ProcessResult version = run_process(program + " --version", dir / "err");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("kelvane ", 0), 0u) << version.out;
    for (const char* args : {"--ram 48", "--khz 50", "--bogus", "file.bin"}) {
        ProcessResult bad = run_process(program + " " + args, dir / "err");
        EXPECT_EQ(bad.status, 2) << args;
        EXPECT_NE(bad.err.find("kelvane: "), std::string::npos) << args << ": " << bad.err;
    }
    fs::remove_all(dir);
}

} // namespace
