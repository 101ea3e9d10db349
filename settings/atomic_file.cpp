/*
 * Replaces a file by way of a new one written beside it, and clears away such files when the
 * process that made them has gone. write_file_atomically resolves links first, so the temporary
 * file lies in the real target's folder, then writes, syncs, closes and renames in that order. The
 * temporary names carry the process id, which remove_stale_temporaries reads back.
 */
#include "settings/atomic_file.h"

#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <signal.h>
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
        // write may take fewer bytes than asked, so the loop goes on from where it stopped.
        data += done;
        size -= static_cast<size_t>(done);
    }
    return true;
}

// Creates a new file beside `target` that nobody else has: target + ".tmp-<pid>-<n>".
int create_temporary(const std::string& target, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        // O_EXCL fails with EEXIST when the name is taken; only that error moves on to the next
        // number.
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

} // namespace

std::string link_target(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path target = path;
    std::error_code error;
    // The limit of 40 ends the walk when links form a loop.
    for (int depth = 0; depth < 40 && fs::is_symlink(target, error); ++depth) {
        fs::path next = fs::read_symlink(target, error);
        if (error) break;
        // A relative link counts from its own folder: /a/x naming b/y gives /a/b/y.
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target.string();
}

int remove_stale_temporaries(const std::string& folder, const std::string& prefix) {
    namespace fs = std::filesystem;
    std::error_code error;
    int removed = 0;
    for (fs::directory_iterator it(folder.empty() ? "." : folder, error), end; !error && it != end;
         it.increment(error)) {
        std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        std::string rest = name.substr(prefix.size());
        size_t dash = rest.find('-');
        auto digits = [](const std::string& s) {
            // At most nine digits, so std::stol below cannot overflow.
            return !s.empty() && s.size() < 10 &&
                   s.find_first_not_of("0123456789") == std::string::npos;
        };
        if (dash == std::string::npos || !digits(rest.substr(0, dash)) ||
            !digits(rest.substr(dash + 1)))
            continue;
        long pid = std::stol(rest.substr(0, dash));
        if (pid <= 0 || pid == ::getpid()) continue;
        // Signal 0 only tests for the process; EPERM means it exists under another user.
        if (::kill(pid_t(pid), 0) == 0 || errno == EPERM) continue; // its writer still runs
        std::error_code link_error;
        if (!fs::is_regular_file(fs::symlink_status(it->path(), link_error))) continue;
        if (::unlink(it->path().c_str()) == 0) ++removed;
    }
    return removed;
}

AtomicWriteResult write_file_atomically(const std::string& path, const uint8_t* data, size_t size) {
    std::string target = link_target(path);
    std::string temporary;
    int fd = create_temporary(target, temporary);
    if (fd < 0) return {false, errno};

    bool written = write_all(fd, data, size);
    struct stat old {};
    if (written && ::stat(target.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
    written = written && ::fsync(fd) == 0;
    // Saved now, because close and unlink may change errno.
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
