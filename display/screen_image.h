// The emulated picture as a Qt image, as the screenshots have it: 560 x 432 pixels, every
// picture row twice, so that it has the window's proportions at 100 % zoom. For PNG
// screenshots and Edit > Copy screen as picture.
#pragma once

#include <QImage>

#include <cstdint>
#include <string>

QImage screen_picture_image(const uint32_t* pixels); // pixels: 560 x 216, 0x00RRGGBB

// Writes the picture as a PNG file; false (errno set when the system gave a reason) when it
// cannot be written.
bool write_png(const uint32_t* pixels, const std::string& path);
