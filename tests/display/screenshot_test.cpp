/*
 * Checks that a frame of 560 by 216 pixels turns into the right BMP bytes, that a save either
 * replaces the target whole or leaves it as it was, and that numbered screenshot names are picked
 * correctly. The saving tests write a picture from blank_picture() into a TempFolder with
 * write_bmp(), then check the bytes on disk through read_file(), le32() and le16(). Folder
 * listings are compared as well, so a visible leftover beside the target shows up. One write runs
 * in a child process under a file size limit.
 */
#include "display/screenshot.h"

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Owns a fresh folder for one test and removes it with its contents at the end of the scope. path
// ends in a slash, so a file name can be appended as it is.
struct TempFolder {
    std::string path;
    TempFolder() {
        std::string pattern = ::testing::TempDir() + "kelvane-shots-XXXXXX";
        path = mkdtemp(pattern.data()) ? pattern + "/" : "";
    }
    ~TempFolder() {
        for (const std::string& name : names()) std::remove((path + name).c_str());
        rmdir(path.c_str());
    }
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        if (DIR* dir = opendir(path.c_str())) {
            // Skipping names with a leading dot drops the . and .. entries, and hidden files with
            // them.
            while (dirent* entry = readdir(dir))
                if (entry->d_name[0] != '.') found.emplace_back(entry->d_name);
            closedir(dir);
        }
        return found;
    }
    void touch(const std::string& name) const { std::ofstream(path + name) << "x"; }
};

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Bytes go through uint8_t first because a signed char of 0x80 or more would be sign-extended and
// set the higher bits.
uint32_t le32(const std::string& bytes, size_t at) {
    return static_cast<uint32_t>(
        static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8 |
        static_cast<uint8_t>(bytes[at + 2]) << 16 | static_cast<uint8_t>(bytes[at + 3]) << 24);
}
uint32_t le16(const std::string& bytes, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at]) |
                                 static_cast<uint8_t>(bytes[at + 1]) << 8);
}

std::unique_ptr<FrameBuffer> blank_picture() {
    auto fb = std::make_unique<FrameBuffer>();
    reset_picture(*fb);
    return fb;
}

TEST(WriteBmp, HeaderAndDoubledRowsBottomFirst) {
    TempFolder folder;
    auto fb = blank_picture();
    // Pixels are 0x00RRGGBB, so the low byte, blue, comes first in the file: 0x00112233 is stored
    // as 33 22 11 00.
    frame_pixel(*fb, 0, 215) = 0x00112233;   // bottom left
    frame_pixel(*fb, 559, 215) = 0x00445566; // bottom right
    frame_pixel(*fb, 7, 0) = 0x00778899;     // top row
    std::string path = folder.path + "shot.bmp";
    BmpWriteResult result = write_bmp(*fb, path);
    ASSERT_TRUE(result.ok) << result.error;
    std::string bmp = read_file(path);
    ASSERT_EQ(bmp.size(), 967734u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    // 967734 is the 54 header bytes plus 560 * 432 * 4. The height is 432 because the 216 rows are
    // written twice, and it is positive, which in BMP means bottom row first.
    const struct {
        size_t at, size;
        uint32_t value;
    } fields[] = {
        {2, 4, 967734}, {6, 2, 0},    {8, 2, 0},  {10, 4, 54}, {14, 4, 40},
        {18, 4, 560},   {22, 4, 432}, {26, 2, 1}, {28, 2, 32}, {30, 4, 0},
        {34, 4, 0},     {38, 4, 0},   {42, 4, 0}, {46, 4, 0},  {50, 4, 0},
    };
    for (const auto& f : fields)
        EXPECT_EQ(f.size == 4 ? le32(bmp, f.at) : le16(bmp, f.at), f.value) << "offset " << f.at;
    // Blue, green, red, zero; the bottom row twice, then the rows above.
    EXPECT_EQ(bmp.substr(54, 4), std::string("\x33\x22\x11\x00", 4));
    // A stored row takes 560 * 4 = 2240 bytes, so the second copy of the bottom row starts at 54 +
    // 2240 = 2294.
    EXPECT_EQ(bmp.substr(2294, 4), std::string("\x33\x22\x11\x00", 4));
    EXPECT_EQ(le32(bmp, 54 + 559 * 4), 0x00445566u);
    EXPECT_EQ(le32(bmp, 2294 + 559 * 4), 0x00445566u);
    EXPECT_EQ(le32(bmp, 54 + 2 * 2240), 0x00202020u); // row 214
    // Stored rows 430 and 431, the last two of 432, both hold picture row 0.
    size_t top_rows = 54 + 430 * 2240;
    EXPECT_EQ(le32(bmp, top_rows + 7 * 4), 0x00778899u);
    EXPECT_EQ(le32(bmp, top_rows + 2240 + 7 * 4), 0x00778899u);
    EXPECT_EQ(bmp, bmp_image(*fb));
}

TEST(WriteBmp, BlankScreenIsDarkGreyThroughout) {
    std::string bmp = bmp_image(*blank_picture());
    for (size_t at = 54; at < bmp.size(); at += 4)
        ASSERT_EQ(bmp.substr(at, 4), std::string("\x20\x20\x20\x00", 4)) << at;
}

TEST(WriteBmp, ReplacesAnExistingFileAndLeavesNothingElse) {
    TempFolder folder;
    folder.touch("kelvane01.bmp");
    ASSERT_TRUE(write_bmp(*blank_picture(), folder.path + "kelvane01.bmp").ok);
    EXPECT_EQ(read_file(folder.path + "kelvane01.bmp").size(), 967734u);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"kelvane01.bmp"});
}

TEST(WriteBmp, FailuresAreReportedAndLeaveNoFile) {
    TempFolder folder;
    auto fb = blank_picture();
    BmpWriteResult missing = write_bmp(*fb, folder.path + "no/such/folder/shot.bmp");
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.error, ENOENT);

    mkdir((folder.path + "a folder").c_str(), 0755);
    BmpWriteResult onto_folder = write_bmp(*fb, folder.path + "a folder");
    EXPECT_FALSE(onto_folder.ok);
    // Which errno comes back for a folder in the way is left open; it just has to be nonzero.
    EXPECT_NE(onto_folder.error, 0);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"a folder"});
    rmdir((folder.path + "a folder").c_str());
}

// Runs in a child process: a file size limit makes the write stop a third of the way.
[[noreturn]] void write_with_size_limit(const std::string& path) {
    // The default action of SIGXFSZ ends the process. Ignored, it lets the write fail with EFBIG,
    // which is the path wanted here.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = 300000;
    setrlimit(RLIMIT_FSIZE, &limit);
    BmpWriteResult result = write_bmp(*blank_picture(), path);
    // The exit status carries the result to the parent: 0 means write_bmp() failed and passed
    // EFBIG on.
    std::_Exit(!result.ok && result.error == EFBIG ? 0 : 1);
}

TEST(WriteBmp, FailureMidwayKeepsTheOldFileUnderTheName) {
    TempFolder folder;
    std::string path = folder.path + "shot.bmp";
    std::ofstream(path) << "the previous picture";
    EXPECT_EXIT(write_with_size_limit(path), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(read_file(path), "the previous picture");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"shot.bmp"});
}

TEST(ScreenshotName, Format) {
    EXPECT_EQ(screenshot_name("/home/ann/", 7, ".bmp"), "/home/ann/kelvane07.bmp");
    EXPECT_EQ(screenshot_name("/home/ann", 12, ".bmp"), "/home/ann/kelvane12.bmp");
    EXPECT_EQ(screenshot_name("", 99, ".bmp"), "kelvane99.bmp");
}

TEST(ScreenshotName, FirstFreeNumber) {
    TempFolder folder;
    EXPECT_EQ(find_free_screenshot_name(folder.path, ".bmp"), folder.path + "kelvane01.bmp");
    ASSERT_TRUE(write_bmp(*blank_picture(), folder.path + "kelvane01.bmp").ok);
    EXPECT_EQ(find_free_screenshot_name(folder.path, ".bmp"), folder.path + "kelvane02.bmp");
    folder.touch("kelvane02.bmp");
    std::remove((folder.path + "kelvane01.bmp").c_str()); // a deleted number is taken again
    EXPECT_EQ(find_free_screenshot_name(folder.path, ".bmp"), folder.path + "kelvane01.bmp");
    // Other extensions count apart.
    EXPECT_EQ(find_free_screenshot_name(folder.path, ".png"), folder.path + "kelvane01.png");
}

TEST(ScreenshotName, AllNinetyNineTaken) {
    TempFolder folder;
    for (int n = 1; n <= 99; ++n) {
        // Number 50 is left for the link below, whose target does not exist. A search that
        // followed links would find 50 free.
        if (n == 50) continue;
        folder.touch(screenshot_name("", n, ".bmp"));
    }
    // Something unreadable still takes its number.
    symlink("nowhere", (folder.path + "kelvane50.bmp").c_str());
    EXPECT_EQ(find_free_screenshot_name(folder.path, ".bmp"), std::nullopt);
}

} // namespace
