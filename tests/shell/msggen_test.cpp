// The build's check of the message table file: a malformed table must stop the build.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The status is the exit code of the command, or -1 if it did not end by a normal exit. Tests must
// check it before trusting the two texts, which are empty when the generator wrote no file.
struct GeneratorRun {
    int status;
    std::string output; // the table
    std::string names;  // the header with the names
};

// Runs the real generator program through the shell in a folder of its own, passing the table, the
// C++ output, the header output and the expected number of entries, in that order. Its error
// messages are discarded, since most tables here are meant to be refused.
GeneratorRun run_generator(const std::string& table, int count) {
    std::string pattern = (fs::temp_directory_path() / "kelvane-msggen-XXXXXX").string();
    fs::path dir = ::mkdtemp(pattern.data());
    // The unnamed stream is closed at the end of this statement, so the table is fully on disk
    // before the generator starts.
    std::ofstream(dir / "messages.txt", std::ios::binary) << table;
    std::string command = std::string("'") + KELVANE_MSGGEN + "' '" +
                          (dir / "messages.txt").string() + "' '" + (dir / "out.cpp").string() +
                          "' '" + (dir / "names.h").string() + "' " + std::to_string(count) +
                          " 2>/dev/null";
    int raw = std::system(command.c_str());
    GeneratorRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, "", ""};
    std::ifstream in(dir / "out.cpp", std::ios::binary);
    run.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::ifstream names(dir / "names.h", std::ios::binary);
    run.names.assign(std::istreambuf_iterator<char>(names), std::istreambuf_iterator<char>());
    fs::remove_all(dir);
    return run;
}

TEST(MessageTableFile, WellFormedTableBecomesCpp) {
    // Also covers the loose layout that is allowed: comments, blank lines, leading spaces and bars
    // without spaces around them. Entry 2 has no name, which is accepted because both its texts
    // are empty; it counts towards the 3 but gets no enumerator.
    GeneratorRun run = run_generator("# comment\n"
                                     "0 coffee | \"caf\xC3\xA9\" | \"coffee\"\n"
                                     "\n"
                                     "  1 quote_2|\"a\\nb \\\"q\\\" \\\\\"|  \"\" \n"
                                     "2 | \"\" | \"\"\n",
                                     3);
    ASSERT_EQ(run.status, 0);
    // Bytes outside ASCII come out as octal escapes, C3 A9 as \303\251. An octal escape ends after
    // three digits, so the character after it cannot be drawn in.
    EXPECT_NE(run.output.find(R"({"caf\303\251", "coffee"})"), std::string::npos);
    EXPECT_NE(run.output.find(R"({"a\nb \"q\" \\", ""})"), std::string::npos);
    EXPECT_NE(run.names.find("enum class Message : int {\n    coffee = 0,\n    quote_2 = 1,\n};"),
              std::string::npos)
        << run.names;
    EXPECT_NE(run.names.find("constexpr int message_count = 3;"), std::string::npos);
}

TEST(MessageTableFile, MalformedTablesStopTheBuild) {
    struct Case {
        const char* what;
        const char* table;
        int count;
    };
    // The last three cases are invalid UTF-8: a lone E9, C0 AF (a two-byte form of "/", which fits
    // in one byte), and the first two bytes of a three-byte sequence.
    const Case cases[] = {
        {"text without a name", "0 | \"a\" | \"b\"\n", 1},
        {"name twice", "0 a | \"a\" | \"b\"\n1 a | \"c\" | \"d\"\n", 2},
        {"name in capitals", "0 Exit | \"a\" | \"b\"\n", 1},
        {"name with a dash", "0 ex-it | \"a\" | \"b\"\n", 1},
        {"number missing", "0 a | \"a\" | \"b\"\n2 c | \"c\" | \"d\"\n", 3},
        {"number twice", "0 a | \"a\" | \"b\"\n0 b | \"c\" | \"d\"\n", 2},
        {"too few", "0 a | \"a\" | \"b\"\n", 2},
        {"too many", "0 a | \"a\" | \"b\"\n1 b | \"c\" | \"d\"\n", 1},
        {"no number", "| \"a\" | \"b\"\n", 1},
        {"one column", "0 a | \"a\"\n", 1},
        {"no bar", "0 a | \"a\" \"b\"\n", 1},
        {"unterminated", "0 a | \"a\" | \"b\n", 1},
        {"trailing text", "0 a | \"a\" | \"b\" x\n", 1},
        {"unknown escape", "0 a | \"a\\t\" | \"b\"\n", 1},
        {"raw tab", "0 a | \"a\tb\" | \"b\"\n", 1},
        {"Latin-1 byte", "0 a | \"caf\xE9\" | \"b\"\n", 1},
        {"overlong form", "0 a | \"\xC0\xAF\" | \"b\"\n", 1},
        {"cut sequence", "0 a | \"a\" | \"\xE2\x82\"\n", 1},
    };
    // The status must be exactly 1, so a crash or a generator that could not be started does not
    // pass for a refusal.
    for (const Case& c : cases) EXPECT_EQ(run_generator(c.table, c.count).status, 1) << c.what;
}

} // namespace
