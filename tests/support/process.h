// Running a program of ours as a script would, for tests: a command line with its arguments
// quoted for the shell, its standard output, standard error and exit status.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// `s` as one shell word.
inline std::string shell_quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

struct ProcessResult {
    int status = -1; // exit status, -1 when killed or not started
    std::string out;
    std::string err;
};

// Runs `command` through the shell, its standard error kept in `err_file`.
inline ProcessResult run_process(const std::string& command,
                                 const std::filesystem::path& err_file) {
    ProcessResult r;
    std::string cmd = command + " 2>" + shell_quote(err_file.string());
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.err = read_file(err_file);
    return r;
}

// A fresh folder for one test, named after it; removed by remove_all when the test ends.
inline std::filesystem::path test_folder(const std::string& prefix, const std::string& test) {
    auto dir = std::filesystem::temp_directory_path() /
               (prefix + "-" + std::to_string(::getpid()) + "-" + test);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}
