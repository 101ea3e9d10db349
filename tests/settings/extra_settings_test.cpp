/*
 * Checks that the extra settings survive the trip to an INI file and back, and that trouble with
 * the file costs neither the user's text nor a usable set of values. The tests work at three
 * levels: reading and writing a real file in a temporary folder, decoding settings from a string,
 * and the INI functions below them. Those on disk usually write a file by hand, read it, change a
 * value, write it and compare the raw text, because lines the program does not know must come
 * through as well. Permission checks are left out for root, whom file modes do not stop.
 */
#include "settings/extra_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Gives a test a folder of its own and removes it with its contents at the end of the scope, also
// when an ASSERT leaves the test early.
struct TempFolder {
    fs::path path;
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "kelvane-extra-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so it needs a writable string and not a constant.
        path = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ignored;
        // A test may leave the folder without write permission, and then its entries could not be
        // removed. The error_code overloads keep the destructor from throwing.
        fs::permissions(path, fs::perms::owner_all, ignored);
        fs::remove_all(path, ignored);
    }
    std::string folder() const { return path.string() + "/"; }
    std::string file() const { return extra_settings_path(folder()); }
};

std::string read_text(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_text(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the next line runs. Binary mode keeps "\r\n" as it is.
    std::ofstream(name, std::ios::binary) << text;
}

TEST(ExtraSettings, MissingFileGivesDefaultsAndAWriteCreatesAReadableVersionedFile) {
    TempFolder t;
    ExtraSettings e;
    // Set to something other than the default first, so that the check after the read shows a
    // missing file resetting the value, not just leaving it alone.
    e.keyboard_mode = KeyboardMode::positional;
    ASSERT_TRUE(extra_settings_read(e, t.folder()));
    EXPECT_EQ(e.keyboard_mode, KeyboardMode::symbolic);
    EXPECT_EQ(e.quick_screenshot_format, ScreenshotFormat::bmp);
    EXPECT_FALSE(e.full_screen_stretch);
    EXPECT_TRUE(e.recent_tapes.empty());

    e.keyboard_mode = KeyboardMode::positional;
    e.quick_screenshot_format = ScreenshotFormat::png;
    e.full_screen_stretch = true;
    // The second path ends in a space. Blanks around a value are dropped on reading, so the space
    // is written as \s, which is what the check for entry 2 looks for.
    e.recent_tapes = {"/tapes/b.k7", "/tapes/a b.k7 "};
    ASSERT_TRUE(extra_settings_write(e, t.folder()).ok);
    std::string text = read_text(t.file());
    EXPECT_NE(text.find("[kelvane]\nversion=1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("mode=positional"), std::string::npos) << text;
    EXPECT_NE(text.find("quick_format=png"), std::string::npos) << text;
    EXPECT_NE(text.find("2=/tapes/a b.k7\\s"), std::string::npos) << text;

    ExtraSettings back;
    ASSERT_TRUE(extra_settings_read(back, t.folder()));
    EXPECT_EQ(back.keyboard_mode, KeyboardMode::positional);
    EXPECT_EQ(back.quick_screenshot_format, ScreenshotFormat::png);
    EXPECT_TRUE(back.full_screen_stretch);
    EXPECT_EQ(back.recent_tapes, e.recent_tapes);
    // Nothing changed: the same text again.
    ASSERT_TRUE(extra_settings_write(back, t.folder()).ok);
    EXPECT_EQ(read_text(t.file()), text);
}

TEST(ExtraSettings, UnknownKeysSectionsAndCommentsSurviveAWrite) {
    TempFolder t;
    // Mixes what a write has to keep: a comment, a higher version number, unknown keys and
    // sections, and a line that is no entry. The known key has odd spacing and a capital, which
    // reading accepts; the "\r\n" comes back as "\n".
    const std::string original = "; written by hand\n"
                                 "[kelvane]\n"
                                 "version = 7\n"
                                 "future_option = 42\n"
                                 "\n"
                                 "[keyboard]\n"
                                 "  mode = Positional  \n"
                                 "layout=azerty\n"
                                 "\n"
                                 "[somebody_else]\n"
                                 "colour=green\r\n"
                                 "a line that is no entry\n";
    write_text(t.file(), original);
    ExtraSettings e;
    ASSERT_TRUE(extra_settings_read(e, t.folder()));
    EXPECT_EQ(e.keyboard_mode, KeyboardMode::positional);
    e.keyboard_mode = KeyboardMode::symbolic;
    ASSERT_TRUE(extra_settings_write(e, t.folder()).ok);
    std::string text = read_text(t.file());
    for (const char* kept :
         {"; written by hand\n", "version = 7\n", "future_option = 42\n", "layout=azerty\n",
          "[somebody_else]\ncolour=green\n", "a line that is no entry\n"})
        EXPECT_NE(text.find(kept), std::string::npos) << kept << " lost from\n" << text;
    // The changed key is rewritten in its old place, ahead of layout, and in the plain key=value
    // form, while unknown entries such as "version = 7" keep their spacing.
    EXPECT_NE(text.find("[keyboard]\nmode=symbolic\nlayout=azerty\n"), std::string::npos) << text;
    // New sections land at the end, each key once.
    EXPECT_NE(text.find("[screenshots]\nquick_format=bmp\n"), std::string::npos) << text;
    // Searches again from just past the first "mode="; finding none proves that the old entry was
    // replaced and not left beside a new one.
    EXPECT_EQ(text.find("mode=", text.find("mode=") + 1), std::string::npos) << text;
}

TEST(ExtraSettings, BadValuesFallBackToDefaultsAndDuplicatesCountOnce) {
    struct Case {
        const char* text;
        KeyboardMode mode;
        ScreenshotFormat format;
        bool stretch;
    };
    // Unknown words fall back to the default, while YES and PNG count in capitals. Of two mode
    // lines the first wins. The last text has an unclosed section, a key without "=" and a value
    // without a key, and none of them may set anything.
    const Case cases[] = {
        {"[keyboard]\nmode=qwerty\n[screenshots]\nquick_format=gif\n", KeyboardMode::symbolic,
         ScreenshotFormat::bmp, false},
        {"[display]\nfull_screen_stretch=maybe\n", KeyboardMode::symbolic, ScreenshotFormat::bmp,
         false},
        {"[display]\nfull_screen_stretch=YES\n[screenshots]\nquick_format=PNG\n",
         KeyboardMode::symbolic, ScreenshotFormat::png, true},
        {"[keyboard]\nmode=positional\nmode=symbolic\n", KeyboardMode::positional,
         ScreenshotFormat::bmp, false},
        {"mode=positional\n[other]\nmode=positional\n", KeyboardMode::symbolic,
         ScreenshotFormat::bmp, false}, // the key outside its section means nothing
        {"\xff\xfe garbage \x01\n[keyboard\nmode\n=positional\n", KeyboardMode::symbolic,
         ScreenshotFormat::bmp, false},
    };
    for (const Case& c : cases) {
        ExtraSettings e;
        extra_settings_decode(e, c.text);
        EXPECT_EQ(e.keyboard_mode, c.mode) << c.text;
        EXPECT_EQ(e.quick_screenshot_format, c.format) << c.text;
        EXPECT_EQ(e.full_screen_stretch, c.stretch) << c.text;
    }
}

TEST(ExtraSettings, RecentTapesKeepTheEightLatestMostRecentFirstWithoutRepeats) {
    std::vector<std::string> list;
    // Ten additions to a list of eight push out the two oldest, so it runs from 10 down to 3.
    for (int n = 1; n <= 10; ++n) recent_tapes_add(list, "/t/" + std::to_string(n) + ".k7");
    ASSERT_EQ(list.size(), recent_tapes_max);
    EXPECT_EQ(list.front(), "/t/10.k7");
    EXPECT_EQ(list.back(), "/t/3.k7");
    // Number 5 is already in the list, so it moves to the front and the size stays at eight.
    recent_tapes_add(list, "/t/5.k7");
    EXPECT_EQ(list.front(), "/t/5.k7");
    EXPECT_EQ(std::count(list.begin(), list.end(), "/t/5.k7"), 1);
    EXPECT_EQ(list.size(), recent_tapes_max);

    // From a file: holes, repeats and keys past the eighth are skipped.
    ExtraSettings e;
    // The key number sets the order, not the line: 1 gives /b.k7 and comes before 2. Entry 3 is
    // empty, 4 repeats /a.k7 and 9 is past the eighth.
    extra_settings_decode(e, "[recent_tapes]\n2=/a.k7\n1=/b.k7\n3=\n4=/a.k7\n9=/z.k7\n");
    EXPECT_EQ(e.recent_tapes, (std::vector<std::string>{"/b.k7", "/a.k7"}));
}

TEST(ExtraSettings, EscapesRoundTripEveryAwkwardPath) {
    // A literal "\s" must not come back as a space, so the backslash needs an escape of its own.
    // The empty path must still be found as an entry, which is why the pointer is checked before
    // the value.
    for (std::string path : {"/plain/path.k7", " leading", "trailing ", "back\\slash", "line\nfeed",
                             "tab\there", "\\s literally", ""}) {
        IniDocument d;
        ini_set(d, "s", "k", path);
        IniDocument back = ini_parse(ini_format(d));
        const std::string* v = ini_find(back, "s", "k");
        ASSERT_NE(v, nullptr) << path;
        EXPECT_EQ(*v, path);
    }
}

TEST(ExtraSettings, AFileThatCannotBeReadIsNotWrittenOver) {
    TempFolder t;
    // Too large to be a settings file of ours: its contents are not known.
    std::string huge = "[mine]\nprecious=1\n" + std::string(extra_settings_max_bytes, '#');
    write_text(t.file(), huge);
    ExtraSettings e;
    EXPECT_FALSE(extra_settings_read(e, t.folder()));
    EXPECT_EQ(e.keyboard_mode, KeyboardMode::symbolic);
    e.keyboard_mode = KeyboardMode::positional;
    // A write keeps the lines it does not know. When they could not be read it has to refuse, or
    // they would be lost.
    EXPECT_FALSE(extra_settings_write(e, t.folder()).ok);
    EXPECT_EQ(read_text(t.file()), huge);

    if (::geteuid() == 0) return; // root reads every file
    write_text(t.file(), "[mine]\nprecious=1\n");
    ::chmod(t.file().c_str(), 0);
    EXPECT_FALSE(extra_settings_read(e, t.folder()));
    EXPECT_FALSE(extra_settings_write(e, t.folder()).ok);
    ::chmod(t.file().c_str(), 0600);
    // Checked after the mode is restored, since read_text could not open the file before that.
    EXPECT_EQ(read_text(t.file()), "[mine]\nprecious=1\n");
}

// Without write permission on the folder no file can be created or renamed in it, though the
// settings file itself can still be written to. Writing in place would therefore succeed and fail
// this test.
TEST(ExtraSettings, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes in every folder";
    TempFolder t;
    write_text(t.file(), "[keyboard]\nmode=positional\n");
    ExtraSettings e;
    ASSERT_TRUE(extra_settings_read(e, t.folder()));
    e.keyboard_mode = KeyboardMode::symbolic;
    ::chmod(t.path.c_str(), 0500);
    EXPECT_FALSE(extra_settings_write(e, t.folder()).ok);
    ::chmod(t.path.c_str(), 0700);
    EXPECT_EQ(read_text(t.file()), "[keyboard]\nmode=positional\n");
    // One entry in the folder means the settings file alone, with no half-written temporary beside
    // it.
    EXPECT_EQ(std::distance(fs::directory_iterator(t.path), fs::directory_iterator()), 1);
}

// The last argument is the fallback, 7, which is no value in the text, so getting 7 means the
// entry was refused. A number out of range is refused and not clamped: 12 with a minimum of 13
// gives 7, not 13. "1 2" fails because the whole value must be one number.
TEST(ExtraSettings, IntegerReadingTakesOnlyWholeNumbersInRange) {
    IniDocument d = ini_parse("[a]\nn=12\nbig=99999999999999\nneg=-3\nx=1 2\nempty=\n");
    EXPECT_EQ(ini_int(d, "a", "n", 0, 100, 7), 12);
    EXPECT_EQ(ini_int(d, "a", "n", 13, 100, 7), 7);
    EXPECT_EQ(ini_int(d, "a", "big", 0, 1 << 30, 7), 7);
    EXPECT_EQ(ini_int(d, "a", "neg", -5, 5, 7), -3);
    EXPECT_EQ(ini_int(d, "a", "x", 0, 100, 7), 7);
    EXPECT_EQ(ini_int(d, "a", "empty", 0, 100, 7), 7);
    EXPECT_EQ(ini_int(d, "a", "missing", 0, 100, 7), 7);
}

} // namespace
