// kelvane-tape through its command line, as a user runs it, with the headless runner as the
// machine: listings added by the tool are CLOADed and LISTed by the emulated BASICs, programs
// CSAVEd by them are extracted by the tool, and the bytes the tool adds are the bytes CSAVE
// and the monitor's S write. Then what the tool lists, and what it refuses.
#include "data/tokens/token_table.h"
#include "peripherals/recordings/basic_program.h"
#include "peripherals/recordings/recording.h"
#include "tests/support/fixture_cases.h"
#include "tests/support/process.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One program for the round trip. `name` goes into the test's name and `text` is typed and stored
// as it stands; `basic8` picks the BASIC for both the tool and the machine. It comes last with a
// default so that entries can be built from name and text alone.
struct Listing {
    std::string name;
    std::string text;
    bool basic8 = false;
};
// GoogleTest finds this by argument-dependent lookup and prints a failing parameter with it
// instead of the raw bytes of the struct.
void PrintTo(const Listing& l, std::ostream* os) {
    *os << (l.basic8 ? "8 KB " : "14 KB ") << l.name;
}

// Puts screens, tool output and listings into one form, so that they compare equal whatever
// padding follows the text. Empty lines in the middle stay, those at the end go: "A  \n\nB\n\n"
// gives "A", "", "B".
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        while (!l.empty() && l.back() == ' ') l.pop_back();
        out.push_back(l);
    }
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
}

// Each test works in a folder of its own, where typed text, tapes and captured error output all
// lie. The fixture only starts processes and reads files, so state passes from one step to the
// next through the files in `dir` and nowhere else.
struct TapeTool : testing::Test {
    // Set while GoogleTest constructs the fixture for a test; `current_test_info()` is null
    // outside a running test.
    fs::path dir = test_folder("kelvane-tape-tool",
                               testing::UnitTest::GetInstance()->current_test_info()->name());
    // Runs after a failed ASSERT in the test body too, so the folder does not outlive the test.
    void TearDown() override { fs::remove_all(dir); }

    // `args` is shell text and is not quoted here. Callers quote file names with `path()`, and can
    // pass an empty name as "" or an escaped dollar sign.
    ProcessResult tool(const std::string& args) {
        return run_process(shell_quote(KELVANE_TAPE) + " " + args, dir / "stderr");
    }
    std::string path(const std::string& name) { return shell_quote((dir / name).string()); }
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before a process is started on it. Binary mode keeps the bytes as given, and an existing
    // file is replaced.
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    std::string bytes(const std::string& name) { return read_file(dir / name); }

    // Types `text` into a fresh machine with the tape mounted; the screen's lines. The 8 KB
    // BASIC is entered from the monitor's prompt first.
    enum Firmware { basic14, basic8, monitor };
    // Only `basic14` runs with --basic 14; `basic8` and `monitor` both run with --basic 8 and
    // differ in the "B" typed first. Each call is a new process, so a program survives between
    // calls only on the tape.
    std::vector<std::string> machine(Firmware f, const std::string& tape, std::string text) {
        fs::create_directories(dir / "roms"); // empty: the built-in images are used
        write("typed.txt", (f == basic8 ? "B\n" : "") + text);
        ProcessResult r = run_process(shell_quote(KELVANE_RUN) + " --rom-dir " + path("roms") +
                                          (f == basic14 ? " --basic 14" : " --basic 8") +
                                          " --tape " + path(tape) + " --type " + path("typed.txt") +
                                          " --until-idle --screen --cycles 400000000",
                                      dir / "stderr");
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns one. After a failure the caller goes on with whatever was printed.
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        return lines_of(r.out);
    }
};

// Collects the base programs first, then pairs them with the two BASICs. It runs while GoogleTest
// registers the parameterised tests, outside any test, so it cannot use the fixture or its folder.
std::vector<Listing> listings() {
    std::vector<Listing> base;
    for (const char* file : {KELVANE_ROM_PROGRAMS, KELVANE_BASIC8_PROGRAMS, KELVANE_PROGRAMS8})
        for (const FixtureCase& c : load_fixture_cases(file)) base.push_back({c.name, c.text("")});
    // Every keyword each BASIC knows, a few a line.
    for (bool eight : {false, true}) {
        std::string every;
        int number = 10;
        int on_line = 0;
        for (size_t i = 0; i < basic_keyword_count; ++i) {
            // Skipped before `on_line` is counted, so the lines hold six keywords of this BASIC,
            // whatever gaps the table has.
            if (!(eight ? basic_keywords[i].in_basic8 : basic_keywords[i].in_basic14)) continue;
            // Keywords 0, 6, 12 and so on open a new line, numbered 10, 11, 12. The leading X=1
            // lets each keyword follow a colon: "10 X=1:", a keyword, " 1:", the next keyword. The
            // statements need not make sense, since the test lists and saves the programs but
            // never runs them.
            if (on_line++ % 6 == 0)
                every += (every.empty() ? "" : "\n") + std::to_string(number++) + " X=1";
            every += std::string(":") + basic_keywords[i].text + " 1";
        }
        // The closing newline matters: the test appends CSAVE straight after the text, and it must
        // start on a line of its own.
        base.push_back({eight ? "every_keyword_8" : "every_keyword_14", every + "\n", eight});
    }
    std::vector<Listing> out;
    // The flag in `base` is not read here. Ordinary programs go out twice, once for each BASIC,
    // while a keyword list goes out only for the BASIC whose keywords it holds.
    for (const Listing& l : base) {
        if (l.name != "every_keyword_8") out.push_back({l.name, l.text, false});
        if (l.name != "every_keyword_14") out.push_back({l.name, l.text, true});
    }
    return out;
}

// Takes `WithParamInterface` instead of `TestWithParam`, since `TapeTool` already derives from
// `testing::Test` and a second copy of that base would be ambiguous.
struct ListingRoundTrip : TapeTool, testing::WithParamInterface<Listing> {};

// The rows LIST shows for `lines` after CLS: READY, LIST, the lines (64 characters a row), READY.
std::vector<std::string> list_screen(const std::vector<std::string>& lines,
                                     const std::string& command) {
    std::vector<std::string> rows{"READY", command};
    for (const std::string& l : lines)
        for (size_t at = 0; at < l.size() || at == 0; at += 64) {
            // The `at == 0` in the loop gives an empty line its one row. 64 characters make one
            // row with no blank row after it, 65 make two. Trailing spaces go because `lines_of`
            // has taken them off the real screen.
            std::string row = l.substr(at, 64);
            while (!row.empty() && row.back() == ' ') row.pop_back();
            rows.push_back(row);
        }
    rows.push_back("READY");
    return rows;
}

// The library's listing is the yardstick. The tool's tape must LIST as it in the machine, the
// machine's own tape must equal the tool's byte for byte, and extracting that tape must give the
// same lines again.
TEST_P(ListingRoundTrip, ComesBackThroughTheEmulatedBasic) {
    const Listing& l = GetParam();
    const std::string basic = l.basic8 ? " --basic 8" : " --basic 14";
    // What LIST shows: the listing as typed, but for keywords typed in lower case (the tests
    // of the firmware prove the library's listing to be the BASIC's).
    const BasicVersion v = l.basic8 ? BasicVersion::basic8 : BasicVersion::basic14;
    ListingEntry entry = basic_enter_listing(l.text, v);
    ASSERT_FALSE(entry.error);
    const std::vector<std::string> lines = lines_of(basic_listing(entry.program, v));
    // Stops a listing that enters as more or fewer lines than its text has, before the screens are
    // compared.
    ASSERT_EQ(lines.size(), lines_of(l.text).size());

    write("listing.txt", l.text);
    ProcessResult added =
        tool("add " + path("added.k7") + " " + path("listing.txt") + " --name PROG" + basic);
    ASSERT_EQ(added.status, 0) << added.err;

    // CLOADed and LISTed, a screen at a time.
    for (size_t first = 0; first < lines.size();) {
        size_t rows = 0, last = first;
        // `last` ends one past the final line taken. Rows are rounded up: 64 characters count 1,
        // 65 count 2. Twelve rows with READY, the command and the closing READY make 15, which
        // leaves the 16th screen line to the cursor, so nothing scrolls off. A line must fit in
        // twelve rows for the loop to advance.
        while (last < lines.size() && rows + (lines[last].size() + 63) / 64 <= 12)
            rows += (lines[last++].size() + 63) / 64;
        // The line number is the text before the first space: "10 REM KEPT" gives "10". LIST
        // includes both ends of its range, hence `last - 1`.
        auto number = [&](size_t i) { return lines[i].substr(0, lines[i].find(' ')); };
        std::string command = "LIST " + number(first) + "-" + number(last - 1);
        // A fresh machine holds no program, so each screenful loads the tape again. CLS removes
        // the output of CLOAD, which makes READY the first row, as `list_screen` expects.
        std::vector<std::string> screen = machine(l.basic8 ? basic8 : basic14, "added.k7",
                                                  "CLOAD \"PROG\"\nCLS\n" + command + "\n");
        EXPECT_EQ(screen,
                  list_screen({lines.begin() + long(first), lines.begin() + long(last)}, command));
        first = last;
    }

    // Typed into the BASIC and CSAVEd: the same bytes, and extracted, the same listing.
    machine(l.basic8 ? basic8 : basic14, "saved.k7", l.text + "CSAVE \"PROG\"\n");
    // Compares whole files. Both recordings bear the name PROG and each is the first on its tape,
    // so no difference is expected anywhere.
    EXPECT_EQ(bytes("saved.k7"), bytes("added.k7"));
    // No --basic is passed: the tool has to list the program in the right dialect from the
    // recording itself.
    ProcessResult extracted = tool("extract " + path("saved.k7") + " PROG");
    ASSERT_EQ(extracted.status, 0) << extracted.err;
    EXPECT_EQ(lines_of(extracted.out), lines);
}

// GoogleTest wants unique names of letters, digits and underscores. The index keeps them unique
// where a program appears twice: the first one is "basic14_0_" and "basic8_1_" plus its name.
std::string listing_name(const testing::TestParamInfo<Listing>& p) {
    return std::string(p.param.basic8 ? "basic8_" : "basic14_") + std::to_string(p.index) + "_" +
           p.param.name;
}
INSTANTIATE_TEST_SUITE_P(Listings, ListingRoundTrip, testing::ValuesIn(listings()), listing_name);

TEST_F(TapeTool, MemoryRecordingsAreTheMonitorsOwn) {
    // The end address is inclusive: 4000 to 4002 is three bytes. The tool gets only the start and
    // takes the length from the data file.
    machine(monitor, "saved.k7", "E 4000 11 22 33\nS DUMP 4000 4002\n");
    write("data.bin", "\x11\x22\x33");
    ProcessResult added = tool("add-memory " + path("added.k7") + " " + path("data.bin") +
                               " --from 4000 --name DUMP");
    ASSERT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(bytes("added.k7"), bytes("saved.k7"));
    // Asked for in lower case although it was saved as DUMP, so the lookup must ignore case.
    ProcessResult out = tool("extract " + path("saved.k7") + " dump");
    EXPECT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(out.out, "\x11\x22\x33");
    // and the monitor loads the tool's recording
    std::vector<std::string> screen = machine(monitor, "added.k7", "L DUMP\nD 4000 4002\n");
    // Guards the index below, which reads the last line but one.
    ASSERT_GE(screen.size(), 2u);
    EXPECT_NE(screen[screen.size() - 2].find("4000 11 22 33"), std::string::npos)
        << testing::PrintToString(screen);
}

TEST_F(TapeTool, ListsEveryRecordingWithItsKindLengthAndCheck) {
    write("p.bas", "10 PRINT \"HI\"\n");
    write("m.bas", "10 MON\n");
    write("data.bin", std::string(300, 'x'));
    ASSERT_EQ(tool("add " + path("t.k7") + " " + path("p.bas") + " --name HELLO").status, 0);
    ASSERT_EQ(tool("add " + path("t.k7") + " " + path("m.bas") + " --name \"\" --basic 8").status,
              0);
    // The backslash keeps the shell from expanding $C000 as a variable.
    ASSERT_EQ(
        tool("add-memory " + path("t.k7") + " " + path("data.bin") + " --from \\$C000 --name PIC")
            .status,
        0);
    ProcessResult check = tool("check " + path("t.k7"));
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_EQ(check.out, "");

    // Stray bytes, then a copy of the first recording with its first program byte changed,
    // then one cut short.
    std::string tape = bytes("t.k7");
    // The positions expected below rest on these sizes. Program or data, name and the rest add up
    // as 13+5+47, 8+0+47 and 300+3+51.
    ASSERT_EQ(tape.size(), 65u + 55 + 354);
    std::string first = tape.substr(0, 65);
    std::string broken = first;
    // Byte 50 is the first of the program. The flipped bit was clear, so the sum rises by $20,
    // from $01B0 to $01D0, while the check on the tape stays the same.
    broken[50] ^= 0x20;
    // The three recordings take 474 bytes and the stray text 15, so the broken copy starts at 489
    // and its check, 63 bytes in, at 552. The cut copy starts at 554 and stops at 604, just before
    // its program.
    write("t.k7", tape + "garbage TZ here" + broken + first.substr(0, 50));
    const std::vector<std::string> expected{
        "0000         0  \"HELLO\"  BASIC             13  OK",
        "0000        65  \"\"       BASIC 8K           8  OK",
        "0000       120  \"PIC\"    MEMORY $C000     300  OK",
        "0000       489  \"HELLO\"  BASIC             13  BAD: bad check: $01B0 on tape, $01D0 for "
        "its bytes (at byte 552)",
        "0001       554  \"HELLO\"  BASIC             13  BAD: the tape ends 0 bytes into its 13 "
        "bytes of program (at byte 604)",
    };
    ProcessResult list = tool("list " + path("t.k7"));
    // `list` succeeds even with damaged recordings; `check` returns 1 for the same tape and prints
    // only the bad ones, which are the last two rows.
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(lines_of(list.out), expected);
    check = tool("check " + path("t.k7"));
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(lines_of(check.out), std::vector<std::string>(expected.begin() + 3, expected.end()));
}

// Everything the tool refuses: exit status 2, a message that names the file or the line, and
// the tape left exactly as it was, with no temporary file beside it.
TEST_F(TapeTool, RefusesWithAClearMessageAndLeavesTheTapeAlone) {
    write("p.bas", "10 PRINT 1\n");
    ASSERT_EQ(tool("add " + path("t.k7") + " " + path("p.bas") + " --name KEEP").status, 0);
    const std::string tape = bytes("t.k7");
    write("long.bas", "10 A=1\n20 REM " + std::string(130, 'X') + "\n");
    write("number.bas", "10 A=1\n\n70000 B=2\n");
    write("command.bas", "10 A=1\nRUN\n");
    write("empty.bas", "\n\n");
    write("data.bin", "abc");
    fs::create_directories(dir / "folder");
    struct Case {
        std::string args;
        std::string message;
    };
    // Files are written @name.
    const Case cases[] = {
        {"add @t.k7 @p.bas --name TOOLONG", "longer than the 5 characters"},
        {"add @t.k7 @p.bas --name 'A B C D E F'", "longer than the 5 characters"},
        {"add @t.k7 @long.bas --name X", "long.bas:2: longer than the 128 characters"},
        {"add @t.k7 @number.bas --name X", "number.bas:3: a line number above 63999"},
        {"add @t.k7 @command.bas --name X", "command.bas:2: no line number"},
        {"add @t.k7 @empty.bas --name X", "no program lines"},
        {"add @t.k7 @missing.bas --name X", "cannot read"},
        {"add @t.k7 @folder --name X", "cannot read"},
        {"add @t.k7 @p.bas --basic 9", "--basic is 14 or 8"},
        {"add @t.k7 @p.bas --name", "--name needs a value"},
        {"add-memory @t.k7 @data.bin --from FFFE --name X", "run past $FFFF"},
        {"add-memory @t.k7 @data.bin --from 12345 --name X", "hexadecimal address"},
        {"add-memory @t.k7 @data.bin --from 4000 --name 'A B'", "holds a space"},
        {"add-memory @t.k7 @data.bin --from 4000", "needs --name NAME"},
        {"list @folder", "cannot read"},
        {"list @missing.k7", "cannot read"},
        {"check @missing.k7", "cannot read"},
        {"extract @t.k7 OTHER", "no recording named \"OTHER\""},
        {"extract @t.k7", "takes a tape file and a name"},
        {"frobnicate @t.k7", "unknown verb frobnicate"},
        {"list @t.k7 --name X", "list takes no --name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::string args;
        // Replaces each @name by its quoted path in the test folder and copies all other
        // characters.
        for (size_t i = 0; i < c.args.size(); ++i) {
            if (c.args[i] != '@') {
                args += c.args[i];
                continue;
            }
            size_t end = c.args.find(' ', i);
            if (end == std::string::npos) end = c.args.size();
            args += path(c.args.substr(i + 1, end - i - 1));
            // The loop's own increment then lands on the space after the name, which is copied as
            // usual, or on the end of the text.
            i = end - 1;
        }
        ProcessResult r = tool(args);
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Checked inside the loop, so that a changed tape is reported with the arguments that
        // changed it.
        EXPECT_EQ(bytes("t.k7"), tape);
    }
    // A tape the user may not change.
    ::chmod((dir / "t.k7").c_str(), 0444);
    // Asks the system instead of trusting the mode bits, and skips the case where they do not bind
    // the user.
    if (::access((dir / "t.k7").c_str(), W_OK) != 0) { // (root may write anyway)
        ProcessResult r = tool("add " + path("t.k7") + " " + path("p.bas") + " --name X");
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("cannot change"), std::string::npos) << r.err;
    }
    ::chmod((dir / "t.k7").c_str(), 0644);
    EXPECT_EQ(bytes("t.k7"), tape);
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".kelvane-"), std::string::npos) << e.path();
}

TEST_F(TapeTool, EveryVerbHasItsHelp) {
    for (const char* verb : {"list", "check", "extract", "add", "add-memory"}) {
        ProcessResult r = tool(std::string(verb) + " --help");
        EXPECT_EQ(r.status, 0) << verb;
        // `rfind` with position 0 tries only the start of the text, so this is a prefix test. The
        // space after the verb tells "add" from "add-memory".
        EXPECT_EQ(r.out.rfind("Usage: kelvane-tape " + std::string(verb) + " ", 0), 0u) << r.out;
    }
    ProcessResult r = tool("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("add-memory FILE.k7 DATA --from HEX --name NAME"), std::string::npos);
    // With no verb at all the tool must fail as it does for a wrong one, with status 2.
    EXPECT_EQ(tool("").status, 2);
}

} // namespace
