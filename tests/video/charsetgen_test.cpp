// The build's check of the drawn character generator: a malformed drawing stops the build
// instead of giving a font with missing or shifted glyphs.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

// Status is the generator's exit status, or -1 when it did not exit normally, so a crash can't
// pass for a refusal with status 1.
struct GeneratorRun {
    int status;
    std::string output;
};

// Each call works in a new folder of its own, and the output is read into memory before that
// folder is removed. If no output file was written, `output` is empty.
GeneratorRun run_generator(const std::string& source) {
    std::string pattern = (fs::temp_directory_path() / "kelvane-charsetgen-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the string's writable buffer.
    fs::path dir = ::mkdtemp(pattern.data());
    // The temporary stream closes at the end of this statement, so the drawing is on disk before
    // the generator starts.
    std::ofstream(dir / "charset.txt", std::ios::binary) << source;
    std::string command = std::string("'") + KELVANE_CHARSETGEN + "' '" +
                          (dir / "charset.txt").string() + "' '" + (dir / "out.cpp").string() +
                          "' 2>/dev/null";
    int raw = std::system(command.c_str());
    GeneratorRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ""};
    std::ifstream in(dir / "out.cpp", std::ios::binary);
    run.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    fs::remove_all(dir);
    return run;
}

// 128 glyphs; glyph g lights pixel g % 8 of row 7 - g / 16 (distinct, row 0 blank below 16).
std::string drawing() {
    std::string text = "; a comment\n\n";
    for (int g = 0; g < 128; ++g) {
        text += "glyph " + std::to_string(g) + ": test\n";
        for (int r = 0; r < 8; ++r) {
            std::string row(8, '.');
            // Glyph 17, for example, lights pixel 1 of row 6.
            if (r == 7 - g / 16) row[g % 8] = '#';
            text += row + "\n";
        }
    }
    return text;
}

// `from` must occur in `text`: otherwise find gives npos and replace throws std::out_of_range.
// Only the first occurrence changes.
std::string replace_once(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

TEST(CharsetSource, WellFormedDrawingBecomesBytes) {
    // Glyph 1 also gets a header ending in CR LF, which must be accepted. Its new top row lights
    // pixels 1 to 3; the leftmost pixel is bit 0, so the byte is 2 + 4 + 8 = 14.
    GeneratorRun run = run_generator(
        replace_once(drawing(), "glyph 1: test\n........\n", "glyph 1: test\r\n.###....\n"));
    ASSERT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("    0, 0, 0, 0, 0, 0, 0, 1, // 0\n"), std::string::npos);
    EXPECT_NE(run.output.find("    14, 0, 0, 0, 0, 0, 0, 2, // 1\n"), std::string::npos);
    // Glyph 127 lights pixel 7 of row 0, hence 128 in the first byte.
    EXPECT_NE(run.output.find("    128, 0, 0, 0, 0, 0, 0, 0, // 127\n"), std::string::npos);
}

TEST(CharsetSource, MalformedDrawingsStopTheBuild) {
    const std::string good = drawing();
    const struct {
        const char* what;
        std::string source;
    } cases[] = {
        {"row too short", replace_once(good, "glyph 5: test\n........", "glyph 5: test\n.......")},
        {"row too long", replace_once(good, "glyph 5: test\n........", "glyph 5: test\n.........")},
        {"foreign pixel", replace_once(good, "glyph 5: test\n........", "glyph 5: test\n...x....")},
        {"seven rows", replace_once(good, "glyph 6: test\n........\n", "glyph 6: test\n")},
        {"nine rows", replace_once(good, "glyph 6: test\n", "glyph 6: test\n........\n")},
        {"glyph skipped", replace_once(good, "glyph 7:", "glyph 8:")},
        {"no number", replace_once(good, "glyph 7:", "glyph :")},
        {"ends early", good.substr(0, good.find("glyph 127:"))},
        {"glyph 128", good + "glyph 128: extra\n" + std::string(8 * 9, '.')},
        {"row before any glyph", "........\n" + good},
    };
    for (const auto& c : cases) EXPECT_EQ(run_generator(c.source).status, 1) << c.what;
}

} // namespace
