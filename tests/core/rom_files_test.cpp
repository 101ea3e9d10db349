// Loading ROM dumps from a folder.
#include "core/rom_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Creates a uniquely named folder and deletes it with its contents on destruction. Keep a single
// owner: a copy would delete the folder while the other still uses it.
struct TempFolder {
    std::string path; // ends with "/"
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "kelvane-roms-XXXXXX").string();
        // mkdtemp overwrites the trailing X characters in place, so it needs the string's writable
        // buffer, and pattern then holds the real name.
        char* made = mkdtemp(pattern.data());
        EXPECT_NE(made, nullptr);
        path = pattern + "/";
    }
    ~TempFolder() {
        // With an error code, remove_all reports file system failures without throwing, which
        // would terminate the program from a destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    void write(const std::string& name, size_t size) const {
        // Opening truncates an existing file, so a test can rewrite one name at several sizes. The
        // stream closes on return, so the data is there for the load that follows.
        std::ofstream out(path + name, std::ios::binary);
        for (size_t i = 0; i < size; ++i) out.put(static_cast<char>(i * 13 + 7));
    }
};

// Tests that loop over this list cover a new kind only once it is added here.
const RomFileKind kinds[] = {RomFileKind::basic14, RomFileKind::basic8, RomFileKind::monitor,
                             RomFileKind::charset};

// The first three sizes match the address windows they fill: 14336 is 0x3800 bytes from 0xC800,
// 8192 is 0x2000 from 0xC000, and 2048 is 0x800 from 0xF800.
TEST(RomFiles, NamesAndSizes) {
    EXPECT_STREQ(rom_file_name(RomFileKind::basic14), "basic14.rom");
    EXPECT_EQ(rom_file_size(RomFileKind::basic14), 14336);
    EXPECT_STREQ(rom_file_name(RomFileKind::basic8), "basic8.rom");
    EXPECT_EQ(rom_file_size(RomFileKind::basic8), 8192);
    EXPECT_STREQ(rom_file_name(RomFileKind::monitor), "monitor.rom");
    EXPECT_EQ(rom_file_size(RomFileKind::monitor), 2048);
    EXPECT_STREQ(rom_file_name(RomFileKind::charset), "charset.rom");
    EXPECT_EQ(rom_file_size(RomFileKind::charset), 1024);
}

TEST(RomFiles, ExactSizeIsLoadedByteForByte) {
    TempFolder dir;
    for (RomFileKind kind : kinds) {
        size_t size = static_cast<size_t>(rom_file_size(kind));
        dir.write(rom_file_name(kind), size);
        RomFile r = rom_file_load(dir.path, kind);
        ASSERT_EQ(r.status, RomFileStatus::loaded) << r.message;
        // This check is fatal because the loop below would index past the end of a shorter vector.
        ASSERT_EQ(r.bytes.size(), size);
        for (size_t i = 0; i < size; ++i) ASSERT_EQ(r.bytes[i], uint8_t(i * 13 + 7)) << i;
        EXPECT_TRUE(r.message.empty());
    }
    // The folder's closing "/" may be missing.
    std::string bare = dir.path.substr(0, dir.path.size() - 1);
    EXPECT_EQ(rom_file_load(bare, RomFileKind::monitor).status, RomFileStatus::loaded);
}

TEST(RomFiles, MissingFileMeansTheBuiltInImage) {
    TempFolder dir;
    for (RomFileKind kind : kinds) {
        RomFile r = rom_file_load(dir.path, kind);
        EXPECT_EQ(r.status, RomFileStatus::absent);
        EXPECT_TRUE(r.bytes.empty());
        EXPECT_NE(r.message.find("built-in"), std::string::npos);
    }
    // A missing folder counts as a missing file, not as a refusal.
    EXPECT_EQ(rom_file_load(dir.path + "no-such-folder/", RomFileKind::basic8).status,
              RomFileStatus::absent);
}

TEST(RomFiles, WrongSizeIsRefusedWithNameAndSizes) {
    TempFolder dir;
    for (RomFileKind kind : kinds) {
        size_t expected = static_cast<size_t>(rom_file_size(kind));
        // Covers empty, one byte either side, and double; for the monitor that is 0, 2047, 2049
        // and 4096. None may be padded or cut to fit.
        for (size_t size : {size_t{0}, expected - 1, expected + 1, 2 * expected}) {
            dir.write(rom_file_name(kind), size);
            RomFile r = rom_file_load(dir.path, kind);
            EXPECT_EQ(r.status, RomFileStatus::refused) << size;
            EXPECT_TRUE(r.bytes.empty());
            EXPECT_NE(r.message.find(dir.path + rom_file_name(kind)), std::string::npos);
            // The leading space makes the whole number match, so 12047 could not pass for 2047.
            EXPECT_NE(r.message.find(" " + std::to_string(size) + " bytes"), std::string::npos)
                << r.message;
            EXPECT_NE(r.message.find(std::to_string(expected) + " expected"), std::string::npos)
                << r.message;
        }
    }
}

// Something exists under the name, so the result is refused rather than absent.
TEST(RomFiles, FolderInPlaceOfTheFileIsRefused) {
    TempFolder dir;
    fs::create_directory(dir.path + "basic8.rom");
    RomFile r = rom_file_load(dir.path, RomFileKind::basic8);
    EXPECT_EQ(r.status, RomFileStatus::refused);
    EXPECT_NE(r.message.find("basic8.rom is not a file"), std::string::npos) << r.message;
}

} // namespace
