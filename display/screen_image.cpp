/*
 * Converts a frame buffer to an image with doubled rows and saves it as PNG, reporting failure
 * through errno.
 */
#include "display/screen_image.h"

#include "display/screen_widget.h"

#include <QFile>

#include <cerrno>
#include <cstring>

QImage screen_picture_image(const FrameBuffer& picture) {
    QImage image(screen_picture_width, screen_picture_height * 2, QImage::Format_RGB32);
    for (int row = 0; row < screen_picture_height; ++row) {
        const uint32_t* source = frame_row(picture, row);
        for (int copy = 0; copy < 2; ++copy)
            std::memcpy(image.scanLine(row * 2 + copy), source, screen_picture_width * 4);
    }
    return image;
}

bool write_png(const FrameBuffer& picture, const std::string& path) {
    QFile file(QString::fromStdString(path));
    // Cleared so that an older error is not taken for the cause of this one.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (errno == 0) errno = EACCES;
        return false;
    }
    bool ok = screen_picture_image(picture).save(&file, "PNG");
    // Kept because closing may alter errno. The file's error is checked after the close, when
    // buffered data has been flushed.
    int saved_errno = errno;
    file.close();
    if (!ok || file.error() != QFileDevice::NoError) {
        errno = saved_errno ? saved_errno : EIO;
        return false;
    }
    return true;
}
