// The emulated picture as a Qt image, as the screenshots have it: 560 x 432 pixels, every
// picture row twice, so that it has the window's proportions at 100 % zoom. For PNG
// screenshots and Edit > Copy screen as picture.
#pragma once

#include "video/frame_buffer.h"

#include <QImage>

#include <cstdint>
#include <string>

QImage screen_picture_image(const FrameBuffer& picture);

// Writes the picture as a PNG file; false (errno set when the system gave a reason) when it
// cannot be written.
bool write_png(const FrameBuffer& picture, const std::string& path);
