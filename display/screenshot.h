// Screenshots on disk: the picture as a 32-bit uncompressed BMP of 560 x 432 pixels (every
// picture row written twice, so the image has the proportions of the window at 100 % zoom),
// and the numbered names kelvane01.bmp .. kelvane99.bmp in a folder.
//
// What it leaves out: the message boxes and the pause around a screenshot belong to the shell.
//
// write_bmp never leaves a half-written image under the final name: it writes a temporary file
// beside the target, and only a complete file is renamed onto the path (replacing any file
// there). Plain C++ and POSIX, no Qt.
#pragma once

#include "video/frame_buffer.h"

#include <optional>
#include <string>

constexpr int bmp_header_bytes = 54;
constexpr int bmp_width = frame_width;                                        // 560
constexpr int bmp_height = frame_height * 2;                                  // 432
constexpr int bmp_file_bytes = bmp_header_bytes + bmp_width * bmp_height * 4; // 967,734

struct BmpWriteResult {
    bool ok = false;
    int error = 0; // the system's error number when !ok
};

// The file bytes write_bmp puts on disk.
std::string bmp_image(const FrameBuffer& fb);

BmpWriteResult write_bmp(const FrameBuffer& fb, const std::string& path);

// folder (ending in "/", or empty for the current folder) + "kelvane" + two digits +
// extension, for n in 1..99.
std::string screenshot_name(const std::string& folder, int n, const std::string& extension);

// The lowest-numbered screenshot name under which nothing exists yet, or none when all 99 are
// taken. Anything standing under a name (a file, even unreadable, a folder, a dangling link)
// takes its number, so a screenshot never replaces something already there. A folder that
// cannot be searched gives number 01, and writing there then reports the failure.
std::optional<std::string> find_free_screenshot_name(const std::string& folder,
                                                     const std::string& extension);
