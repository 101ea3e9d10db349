#include "settings/atomic_file.h"

#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool write_all(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t done = ::write(fd, data, size);
        if (done < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += done;
        size -= static_cast<size_t>(done);
    }
    return true;
}

// Creates a new file beside `target` that nobody else has: target + ".tmp-<pid>-<n>".
int create_temporary(const std::string& target, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

} // namespace

AtomicWriteResult write_file_atomically(const std::string& path, const uint8_t* data, size_t size) {
    std::string target = path;
    std::error_code error_code;
    if (std::filesystem::is_symlink(target, error_code)) {
        std::filesystem::path real = std::filesystem::canonical(target, error_code);
        if (!error_code) target = real.string();
    }
    std::string temporary;
    int fd = create_temporary(target, temporary);
    if (fd < 0) return {false, errno};

    bool written = write_all(fd, data, size);
    struct stat old {};
    if (written && ::stat(target.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
    written = written && ::fsync(fd) == 0;
    int error = written ? 0 : errno;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && ::rename(temporary.c_str(), target.c_str()) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        ::unlink(temporary.c_str());
        return {false, error};
    }
    return {true, 0};
}
