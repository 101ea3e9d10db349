// BMP screenshots and their numbered names.
#include "display/screenshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Low byte first, the order BMP fields use: 0x1234 is stored as 34 12. It overwrites bytes in
// place, so the string must already reach past at + 1.
void put16(std::string& out, size_t at, uint32_t value) {
    out[at] = static_cast<char>(value & 0xFF);
    out[at + 1] = static_cast<char>(value >> 8 & 0xFF);
}

void put32(std::string& out, size_t at, uint32_t value) {
    put16(out, at, value & 0xFFFF);
    put16(out, at + 2, value >> 16);
}

// A write may take only part of the data, so the loop goes on from where it stopped. On failure
// errno is left for the caller to read.
bool write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

} // namespace

std::string bmp_image(const FrameBuffer& fb) {
    std::string out(bmp_file_bytes, '\0');
    out[0] = 'B';
    out[1] = 'M';
    put32(out, 2, bmp_file_bytes);
    put32(out, 10, bmp_header_bytes);
    put32(out, 14, 40);
    put32(out, 18, bmp_width);
    put32(out, 22, bmp_height); // positive: bottom row first
    put16(out, 26, 1);
    put16(out, 28, 32);
    // Compression, image size, resolutions and colour counts stay 0.
    constexpr size_t row_bytes = frame_width * 4;
    size_t at = bmp_header_bytes;
    // The last picture row goes first, at byte 54, and its copy 2240 bytes later; after row 0 `at`
    // equals bmp_file_bytes.
    for (int y = frame_height - 1; y >= 0; --y) {
        const uint32_t* row = frame_row(fb, y);
        for (int copy = 0; copy < 2; ++copy, at += row_bytes) {
            for (int x = 0; x < frame_width; ++x) put32(out, at + 4 * x, row[x]);
        }
    }
    return out;
}

BmpWriteResult write_bmp(const FrameBuffer& fb, const std::string& path) {
    std::string image = bmp_image(fb);

    // A fresh temporary name beside the target, so that the final rename stays on one file
    // system and never crosses into another folder.
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = path + ".part" + std::to_string(getpid()) + "-" + std::to_string(attempt);
        // O_EXCL refuses a name that exists, so no other file is overwritten; EEXIST moves on to
        // the next number, and any other error ends the search.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return {false, errno};

    int error = 0;
    // The data is forced to disk before the rename, so the final name cannot point at an image
    // still unwritten.
    if (!write_all(fd, image.data(), image.size()) || ::fsync(fd) != 0) error = errno;
    // Runs even after a failed write, to free the descriptor, but keeps the first error.
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        // Returns the saved number, since unlink may change errno.
        return {false, error};
    }
    return {true, 0};
}

std::string screenshot_name(const std::string& folder, int n, const std::string& extension) {
    std::string prefix = folder;
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    const char* format = "%skelvane%02i%s";
    // This first call only measures; the length leaves out the terminating null, hence the + 1
    // below.
    int size = std::snprintf(nullptr, 0, format, prefix.c_str(), n, extension.c_str());
    std::string name(static_cast<size_t>(size), '\0');
    std::snprintf(name.data(), name.size() + 1, format, prefix.c_str(), n, extension.c_str());
    return name;
}

std::optional<std::string> find_free_screenshot_name(const std::string& folder,
                                                     const std::string& extension) {
    for (int n = 1; n <= 99; ++n) {
        std::string path = screenshot_name(folder, n, extension);
        struct stat info;
        // lstat looks at a link itself, so a dangling one still counts as taken.
        if (::lstat(path.c_str(), &info) != 0) return path;
    }
    return std::nullopt;
}
