#include "settings/settings.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A fresh, empty folder per test, removed at the end.
struct TempFolder {
    fs::path path;
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "kelvane-settings-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    std::string folder() const { return folder_with_slash(path.string()); }
    std::string ini() const { return settings_file_path(folder()); }
};

std::vector<uint8_t> read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The header a first run writes.
std::vector<uint8_t> default_header() {
    return {0x01, 0x00, 0x01, 0x01, 0x03, 0xE8, 0x01, 0x00,
            0x64, 0x00, 0x64, 0x00, 0x00, 0xF0, 0x00, 0x00};
}

bool same_settings(const Settings& a, const Settings& b) {
    return a.language == b.language && a.ram_option == b.ram_option &&
           a.basic_variant == b.basic_variant && a.cpu_khz == b.cpu_khz &&
           a.stop_on_invalid_opcode == b.stop_on_invalid_opcode &&
           a.zoom_width_percent == b.zoom_width_percent &&
           a.zoom_height_percent == b.zoom_height_percent &&
           a.tape_write_protect == b.tape_write_protect && a.reserved_flag == b.reserved_flag &&
           a.debug_break_address == b.debug_break_address &&
           a.debug_dump_address == b.debug_dump_address && a.tape_folder == b.tape_folder &&
           a.tape_name == b.tape_name;
}

TEST(SettingsFile, FirstRunWritesTheSeventeenByteFile) {
    TempFolder dir;
    Settings s;
    s.language = 1; // overwritten by the defaults
    s.tape_name = "old.k7";
    EXPECT_FALSE(settings_init(s, dir.folder())); // no file: the caller shows About
    EXPECT_TRUE(same_settings(s, Settings{}));
    EXPECT_TRUE(s.tape_folder.empty());
    EXPECT_TRUE(s.tape_name.empty());

    ASSERT_TRUE(settings_write(s, dir.folder()).ok);
    std::vector<uint8_t> expected = default_header();
    expected.push_back(0x00);
    EXPECT_EQ(read_file(dir.ini()), expected);
    // Nothing else is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);

    // The next start reads it back as valid, with the program folder as tape folder.
    Settings again;
    EXPECT_TRUE(settings_init(again, dir.folder()));
    EXPECT_EQ(again.tape_folder, dir.folder());
    EXPECT_EQ(again.tape_name, "");
}

TEST(SettingsFile, EveryFieldSurvivesAWriteAndARead) {
    TempFolder dir;
    Settings s;
    s.language = 1;
    s.ram_option = 0;
    s.basic_variant = 0;
    s.cpu_khz = 9999;
    s.stop_on_invalid_opcode = 1;
    s.zoom_width_percent = 999;
    s.zoom_height_percent = 1;
    s.tape_write_protect = 0;
    s.reserved_flag = 1;
    s.debug_break_address = 0xC9CD;
    s.debug_dump_address = 0x8000;
    s.tape_folder = "/home/user/k7 tapes/";
    s.tape_name = "jeu été.k7";
    ASSERT_TRUE(settings_write(s, dir.folder()).ok);
    Settings back;
    ASSERT_TRUE(settings_init(back, dir.folder()));
    EXPECT_TRUE(same_settings(s, back));
}

TEST(SettingsFile, LongPathSurvivesAWriteAndARead) {
    // Far beyond the 259 characters of the original fixed buffers, within PATH_MAX.
    std::string folder = "/";
    while (folder.size() < 3000) folder += "a-rather-long-folder-name/";
    const std::string name(200, 'n');
    TempFolder dir;
    Settings s;
    s.tape_folder = folder;
    s.tape_name = name + ".k7";
    ASSERT_TRUE(settings_write(s, dir.folder()).ok);
    Settings back;
    ASSERT_TRUE(settings_read(back, dir.folder()));
    EXPECT_EQ(back.tape_folder, folder);
    EXPECT_EQ(back.tape_name, name + ".k7");
}

TEST(SettingsFile, PathLongerThanTheSystemAcceptsIsDroppedNotCut) {
    // A path cut short would name another file: no tape instead.
    std::vector<uint8_t> bytes = default_header();
    std::string path = "/" + std::string(PATH_MAX, 'x') + "/game.k7";
    bytes.insert(bytes.end(), path.begin(), path.end());
    bytes.push_back(0);
    Settings s;
    ASSERT_TRUE(settings_decode(s, bytes.data(), bytes.size(), "/prog/"));
    EXPECT_EQ(s.tape_folder, "/prog/");
    EXPECT_EQ(s.tape_name, "");

    // The longest accepted path: PATH_MAX - 1 characters.
    bytes = default_header();
    path = "/" + std::string(PATH_MAX - 1 - 9, 'x') + "/game.k7";
    ASSERT_EQ(path.size(), size_t(PATH_MAX - 1));
    bytes.insert(bytes.end(), path.begin(), path.end());
    bytes.push_back(0);
    ASSERT_TRUE(settings_decode(s, bytes.data(), bytes.size(), "/prog/"));
    EXPECT_EQ(s.tape_name, "game.k7");
    EXPECT_EQ(s.tape_folder.size(), size_t(PATH_MAX - 1 - 7));
}

// A field out of its range gets its default (never the bad value, which would then be written
// back), and is named once for the user. A RAM option above 2 or a BASIC variant other than 0
// and 1 is out of range: the latter boots a machine with no firmware and a black screen.
TEST(SettingsFile, OutOfRangeFieldsKeepTheirDefaultsAndAreNamed) {
    struct Case {
        const char* what;
        size_t offset;
        std::vector<uint8_t> value;
        int Settings::*field;
        int expected;
        const char* reset = nullptr; // the field named as reset
    };
    const Case cases[] = {
        {"clock 50", 4, {0x00, 0x32}, &Settings::cpu_khz, 1000, "clock"},
        {"clock 99", 4, {0x00, 0x63}, &Settings::cpu_khz, 1000, "clock"},
        {"clock 100", 4, {0x00, 0x64}, &Settings::cpu_khz, 100},
        {"clock 10000", 4, {0x27, 0x10}, &Settings::cpu_khz, 1000, "clock"},
        {"clock high bit", 4, {0x80, 0x64}, &Settings::cpu_khz, 1000, "clock"},
        {"language 2", 1, {0x02}, &Settings::language, 0, "language"},
        {"language 1", 1, {0x01}, &Settings::language, 1},
        {"ram 2", 2, {0x02}, &Settings::ram_option, 2},
        {"ram 3", 2, {0x03}, &Settings::ram_option, 1, "RAM"},
        {"ram 48", 2, {0x30}, &Settings::ram_option, 1, "RAM"},
        {"ram signed byte", 2, {0xFF}, &Settings::ram_option, 1, "RAM"},
        {"basic 2", 6, {0x02}, &Settings::basic_variant, 1, "BASIC"},
        {"basic 14", 6, {0x0E}, &Settings::basic_variant, 1, "BASIC"},
        {"basic $80", 6, {0x80}, &Settings::basic_variant, 1, "BASIC"},
        {"basic 0", 6, {0x00}, &Settings::basic_variant, 0},
        {"width 0", 7, {0x00, 0x00}, &Settings::zoom_width_percent, 100, "zoom width"},
        {"width 1000", 7, {0x03, 0xE8}, &Settings::zoom_width_percent, 100, "zoom width"},
        {"width 999", 7, {0x03, 0xE7}, &Settings::zoom_width_percent, 999},
        {"height 0", 9, {0x00, 0x00}, &Settings::zoom_height_percent, 100, "zoom height"},
        {"height high bit", 9, {0x80, 0x01}, &Settings::zoom_height_percent, 100, "zoom height"},
        {"height 1", 9, {0x00, 0x01}, &Settings::zoom_height_percent, 1},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = default_header();
        bytes[4] = 0x07; // clock 2000 unless the case changes it, to see that it is taken
        bytes[5] = 0xD0;
        bytes[11] = 0x12; // and a break address, always taken
        bytes[12] = 0x34;
        std::copy(c.value.begin(), c.value.end(), bytes.begin() + std::ptrdiff_t(c.offset));
        Settings s;
        ASSERT_TRUE(settings_decode(s, bytes.data(), bytes.size(), "/p/")) << c.what;
        EXPECT_EQ(s.*c.field, c.expected) << c.what;
        if (c.offset != 4) {
            EXPECT_EQ(s.cpu_khz, 2000) << c.what;
        }
        EXPECT_EQ(s.debug_break_address, 0x1234) << c.what;
        std::vector<uint8_t> written = settings_encode(s);
        EXPECT_EQ(written[c.offset], c.reset ? default_header()[c.offset] : c.value[0])
            << c.what << ": the bad value is not written back";
        s.language = 1;
        EXPECT_EQ(settings_reset_message(s),
                  c.reset ? std::string("Some values of kelvane.ini were out of range and were set "
                                        "back to their defaults: ") +
                                c.reset + "."
                          : "")
            << c.what;
    }
    Settings s;
    std::vector<uint8_t> bytes = default_header();
    bytes[1] = 0; // French
    bytes[2] = 9;
    bytes[6] = 0xFF;
    ASSERT_TRUE(settings_decode(s, bytes.data(), bytes.size(), "/p/"));
    EXPECT_EQ(settings_reset_message(s), "Des valeurs de kelvane.ini étaient hors limites et ont "
                                         "été remises à leur valeur par défaut : RAM, BASIC.");
}

TEST(SettingsFile, FlagByte) {
    struct Case {
        uint8_t flags;
        int protect, stop, reserved;
    };
    for (Case c : {Case{0x19, 1, 1, 1}, Case{0x00, 0, 0, 0}, Case{0xE6, 0, 0, 0},
                   Case{0x08, 0, 1, 0}, Case{0x11, 1, 0, 1}}) {
        std::vector<uint8_t> bytes = default_header();
        bytes[3] = c.flags;
        Settings s;
        s.tape_write_protect = 1 - c.protect; // always taken, whatever was there
        ASSERT_TRUE(settings_decode(s, bytes.data(), bytes.size(), "/p/"));
        EXPECT_EQ(s.tape_write_protect, c.protect) << int(c.flags);
        EXPECT_EQ(s.stop_on_invalid_opcode, c.stop) << int(c.flags);
        EXPECT_EQ(s.reserved_flag, c.reserved) << int(c.flags);
        // Written back, only bits 0, 3 and 4 can be set.
        EXPECT_EQ(settings_encode(s)[3], c.flags & 0x19) << int(c.flags);
    }
}

TEST(SettingsFile, WritesLowBitsBigEndian) {
    Settings s;
    s.ram_option = 0x102;
    s.cpu_khz = 0x12345;
    s.zoom_width_percent = 1234;
    s.debug_dump_address = 0xABCD;
    std::vector<uint8_t> bytes = settings_encode(s);
    EXPECT_EQ(bytes[2], 0x02);
    EXPECT_EQ(bytes[4], 0x23);
    EXPECT_EQ(bytes[5], 0x45);
    EXPECT_EQ(bytes[7], 0x04);
    EXPECT_EQ(bytes[8], 0xD2);
    EXPECT_EQ(bytes[13], 0xAB);
    EXPECT_EQ(bytes[14], 0xCD);
    EXPECT_EQ(bytes[15], 0x00);
}

TEST(SettingsFile, ShortMissingOrForeignFilesLeaveEverythingAlone) {
    TempFolder dir;
    Settings custom;
    custom.language = 1;
    custom.cpu_khz = 4000;
    custom.tape_folder = "/x/";
    custom.tape_name = "y.k7";

    Settings s = custom;
    EXPECT_FALSE(settings_read(s, dir.folder())); // missing
    EXPECT_TRUE(same_settings(s, custom));

    std::vector<uint8_t> full = default_header();
    full.push_back(0);
    std::vector<uint8_t> short_file(full.begin(), full.begin() + 15);
    std::vector<uint8_t> foreign = full;
    foreign[0] = 2;
    std::vector<uint8_t> text = {'[',  's', 'e', 't', 't',  'i', 'n', 'g', 's', ']',
                                 '\n', 'a', '=', '1', '\n', 'b', '=', '2', '\n'};
    for (const auto& bytes : {std::vector<uint8_t>{}, short_file, foreign, text}) {
        write_file(dir.ini(), bytes);
        s = custom;
        EXPECT_FALSE(settings_read(s, dir.folder())) << bytes.size();
        EXPECT_TRUE(same_settings(s, custom)) << bytes.size();
        // settings_init falls back to the defaults and asks for the About box.
        EXPECT_FALSE(settings_init(s, dir.folder()));
        EXPECT_TRUE(same_settings(s, Settings{}));
    }

    // A folder where the file should be is unreadable, not a crash.
    fs::remove(dir.ini());
    fs::create_directory(dir.ini());
    s = custom;
    EXPECT_FALSE(settings_read(s, dir.folder()));
    EXPECT_TRUE(same_settings(s, custom));
}

TEST(SettingsFile, TapePathSplitsAtTheLastSlash) {
    struct Case {
        std::string stored;
        bool terminated;
        std::string folder, name;
    };
    const Case cases[] = {
        {"/home/u/k7/game.k7", true, "/home/u/k7/", "game.k7"},
        {"/home/u/k7/", true, "/home/u/k7/", ""}, // a folder, no tape
        {"/game.k7", true, "/", "game.k7"},       // the root folder
        {"game.k7", true, "/prog/", ""},          // no "/": program folder, no tape
        {"", true, "/prog/", ""},                 // empty string
        {"", false, "/prog/", ""},                // file ends right after the header
        {"/a/b.k7", false, "/a/", "b.k7"},        // no zero byte before the end
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = default_header();
        bytes.insert(bytes.end(), c.stored.begin(), c.stored.end());
        if (c.terminated) bytes.push_back(0);
        // Strings after the first are read and ignored.
        if (c.terminated) bytes.insert(bytes.end(), {'/', 'z', '/', 'q', 0, 'r', 0});
        Settings s;
        ASSERT_TRUE(settings_decode(s, bytes.data(), bytes.size(), "/prog/")) << c.stored;
        EXPECT_EQ(s.tape_folder, c.folder) << c.stored;
        EXPECT_EQ(s.tape_name, c.name) << c.stored;
    }
}

TEST(SettingsFile, WriteReplacesTheOldFileAndKeepsItsMode) {
    TempFolder dir;
    write_file(dir.ini(), std::vector<uint8_t>(100, 0xAA));
    ::chmod(dir.ini().c_str(), 0640);
    Settings s;
    ASSERT_TRUE(settings_write(s, dir.folder()).ok);
    EXPECT_EQ(read_file(dir.ini()).size(), 17u);
    struct stat st {};
    ASSERT_EQ(::stat(dir.ini().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
}

TEST(SettingsFile, WriteThroughASymbolicLinkKeepsTheLink) {
    TempFolder dir;
    TempFolder elsewhere;
    const std::string real = elsewhere.folder() + "kept-here.ini";
    write_file(real, {0xAA});
    fs::create_symlink(real, dir.ini());
    Settings s;
    s.language = 1;
    ASSERT_TRUE(settings_write(s, dir.folder()).ok);
    EXPECT_TRUE(fs::is_symlink(dir.ini()));
    EXPECT_EQ(read_file(real).size(), 17u);
    Settings back;
    ASSERT_TRUE(settings_read(back, dir.folder()));
    EXPECT_EQ(back.language, 1);
}

// A link whose file is gone is written through too: the file it names is created and the
// link stays a link.
TEST(SettingsFile, WriteThroughADanglingLinkCreatesItsFile) {
    TempFolder dir;
    TempFolder elsewhere;
    const std::string real = elsewhere.folder() + "not-yet.ini";
    fs::create_symlink(real, dir.ini());
    ASSERT_TRUE(settings_write(Settings{}, dir.folder()).ok);
    EXPECT_TRUE(fs::is_symlink(dir.ini()));
    EXPECT_EQ(read_file(real).size(), 17u);
}

// Only a regular file is read, and the reading never waits: a FIFO or a folder named
// kelvane.ini is no settings file (the defaults stay, as on a first run).
TEST(SettingsFile, AFifoOrAFolderIsNotReadAndNothingWaits) {
    for (bool fifo : {true, false}) {
        TempFolder dir;
        if (fifo)
            ASSERT_EQ(::mkfifo(dir.ini().c_str(), 0600), 0);
        else
            fs::create_directory(dir.ini());
        // In a child process, so that a read that blocked could be stopped.
        pid_t child = ::fork();
        if (child == 0) {
            Settings s;
            ::_exit(settings_read(s, dir.folder()) ? 1 : 0);
        }
        int status = -1;
        for (int k = 0; k < 500 && ::waitpid(child, &status, WNOHANG) == 0; ++k) ::usleep(10000);
        if (::waitpid(child, &status, WNOHANG) == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ADD_FAILURE() << (fifo ? "FIFO" : "folder") << ": the read did not end within 5 s";
            continue;
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << (fifo ? "FIFO" : "folder");
    }
}

// Start-up removes the temporary files that writes killed part way left, only those of our
// own pattern whose writer is gone.
TEST(SettingsFile, StartUpRemovesLeftoverTemporariesOfDeadWriters) {
    TempFolder dir;
    pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    std::string dead = "kelvane.ini.tmp-" + std::to_string(gone) + "-0";
    std::vector<std::string> kept = {"kelvane.ini.tmp-" + std::to_string(::getppid()) + "-0",
                                     "kelvane.ini.tmp-" + std::to_string(gone),
                                     "kelvane.ini.tmp-" + std::to_string(gone) + "-0.bak",
                                     "other.ini.tmp-" + std::to_string(gone) + "-0"};
    write_file(dir.folder() + dead, {1});
    for (const std::string& name : kept) write_file(dir.folder() + name, {1});
    Settings s;
    settings_init(s, dir.folder());
    EXPECT_FALSE(fs::exists(dir.folder() + dead));
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(dir.folder() + name)) << name;
}

TEST(SettingsFile, WriteFailureIsReportedAndDestroysNothing) {
    TempFolder dir;
    Settings s;
    SettingsWriteResult missing = settings_write(s, dir.folder() + "no/such/folder/");
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.error_number, ENOENT);

    // kelvane.ini is a folder: the rename cannot replace it; no temporary file is left.
    fs::create_directory(dir.ini());
    SettingsWriteResult blocked = settings_write(s, dir.folder());
    EXPECT_FALSE(blocked.ok);
    EXPECT_NE(blocked.error_number, 0);
    EXPECT_TRUE(fs::is_directory(dir.ini()));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);

    // A folder that cannot be written to keeps the old file as it was (not as root, who may
    // write anywhere).
    if (::geteuid() != 0) {
        fs::remove(dir.ini());
        std::vector<uint8_t> old = default_header();
        old.push_back(0);
        old[1] = 1;
        write_file(dir.ini(), old);
        ::chmod(dir.path.c_str(), 0500);
        SettingsWriteResult denied = settings_write(s, dir.folder());
        ::chmod(dir.path.c_str(), 0700);
        EXPECT_FALSE(denied.ok);
        EXPECT_EQ(denied.error_number, EACCES);
        EXPECT_EQ(read_file(dir.ini()), old);
    }
}

TEST(ProgramFolder, EndsWithOneSlash) {
    EXPECT_EQ(folder_with_slash("/home/user"), "/home/user/");
    EXPECT_EQ(folder_with_slash("/home/user/"), "/home/user/");
    EXPECT_EQ(folder_with_slash("/"), "/");
    std::string folder = program_folder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(fs::equivalent(folder, fs::current_path()));
}

} // namespace
