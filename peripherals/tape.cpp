// The cassette image and its file operations (POSIX file calls, so that a write-back can be
// made atomic and every failure carries its errno).
#include "peripherals/tape.h"

#include "settings/atomic_file.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The host's view entries, by member.
using View = void (*Host::*)(void*);

void notify(const Tape& t, View view) {
    if (t.host && t.host->*view) (t.host->*view)(t.host->context);
}

void warn(const Tape& t, Message message) {
    if (t.host && t.host->post_warning) t.host->post_warning(t.host->context, message);
}

void refresh_counter_and_status(const Tape& t) {
    notify(t, &Host::refresh_tape_counter);
    notify(t, &Host::refresh_status_bar);
}

void refresh_all(const Tape& t) {
    notify(t, &Host::refresh_status_bar);
    notify(t, &Host::refresh_tape_counter);
    notify(t, &Host::refresh_tape_list);
    notify(t, &Host::refresh_tape_protection);
}

std::unique_ptr<uint8_t[]> zeroed_buffer(size_t bytes) {
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[bytes]());
}

void forget_image(Tape& t) {
    t.data.reset();
    t.capacity = t.length = t.position = 0;
    t.mounted = t.modified = t.read_only = t.change_reported = false;
    t.on_disk = {};
}

TapeReport failure(TapeResult result, int error_number, const std::string& path) {
    return TapeReport{result, error_number, path};
}

TapeFileIdentity identity_of(const struct stat& st) {
    TapeFileIdentity id;
    id.known = true;
    id.device = uint64_t(st.st_dev);
    id.inode = uint64_t(st.st_ino);
    id.size = int64_t(st.st_size);
    id.modified_ns = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return id;
}

// No one may write it: no write permission bit at all (even for a user whom the system would
// let through), or the system says no.
bool not_writable(const std::string& path, const struct stat& st) {
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0;
}

std::string temporary_prefix(const std::string& base) {
    // The temporary name must fit a folder entry even when the tape's own name nearly fills one.
    return "." + base.substr(0, 200) + ".kelvane-";
}

// Reads the regular file at `path` whole into a buffer with spare room. The open does not
// block, so that a pipe or device chosen by mistake is refused instead of hanging.
TapeReport read_image(Tape& t, const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return failure(TapeResult::open_failed, errno, path);
    struct stat st {};
    int error = 0;
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (S_ISDIR(st.st_mode))
        error = EISDIR;
    else if (!S_ISREG(st.st_mode))
        error = EINVAL;
    else if (size_t(st.st_size) > tape_max_file_bytes)
        error = EFBIG;
    if (!error) t.on_disk = identity_of(st);
    std::unique_ptr<uint8_t[]> buffer;
    size_t length = error ? 0 : size_t(st.st_size);
    if (!error) {
        buffer = zeroed_buffer(length + tape_spare_bytes);
        if (!buffer) error = ENOMEM;
    }
    for (size_t done = 0; !error && done < length;) {
        ssize_t got = ::read(fd, buffer.get() + done, length - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0)
            error = errno;
        else if (got == 0)
            error = EIO; // the file shrank while we read it
        else
            done += size_t(got);
    }
    ::close(fd);
    if (error) return failure(TapeResult::open_failed, error, path);
    t.data = std::move(buffer);
    t.capacity = length + tape_spare_bytes;
    t.length = length;
    return {};
}

bool write_all(int fd, const uint8_t* bytes, size_t count) {
    while (count > 0) {
        ssize_t put = ::write(fd, bytes, count);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        bytes += put;
        count -= size_t(put);
    }
    return true;
}

// Writes `count` bytes to `path` so that the file is either its old self or entirely the new
// bytes: a temporary file in the same folder, flushed, then renamed over it.
int replace_file(const std::string& path, const uint8_t* bytes, size_t count) {
    // Through a symbolic link, replace what it points to and keep the link.
    std::string target = link_target(path);
    size_t slash = target.rfind('/');
    std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string stem = dir + temporary_prefix(base) + std::to_string(::getpid());

    std::string temp;
    int fd = -1;
    for (int n = 0; fd < 0 && n < 100; ++n) {
        temp = stem + "-" + std::to_string(n);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return errno;
    }
    if (fd < 0) return EEXIST;

    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) (void)::fchmod(fd, old.st_mode & 07777);
    int error = 0;
    errno = 0;
    if (!write_all(fd, bytes, count) || ::fsync(fd) != 0) error = errno ? errno : EIO;
    if (::close(fd) != 0 && !error) error = errno;
    if (!error && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
    if (error) {
        ::unlink(temp.c_str());
        return error;
    }
    int dir_fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
        (void)::fsync(dir_fd);
        ::close(dir_fd);
    }
    return 0;
}

} // namespace

uint8_t tape_read_byte(Tape& t) {
    if (!t.mounted) return 0x00;
    if (t.position == t.length) {
        t.position = t.length + 1;
        warn(t, Message::tape_end);
    }
    if (t.position > t.length) return 0x00;
    uint8_t value = t.data[t.position++];
    if (t.position % tape_block_size == 0) refresh_counter_and_status(t);
    return value;
}

uint8_t tape_peek_byte(const Tape& t) {
    return t.mounted && t.position < t.length ? t.data[t.position] : 0x00;
}

void tape_write_byte(Tape& t, const Settings& s, uint8_t value) {
    if (!t.mounted) {
        t.refused = true;
        return;
    }
    if (s.tape_write_protect != 0) {
        t.refused = true;
        warn(t, Message::tape_protected);
        return;
    }
    if (t.position >= tape_max_file_bytes) { // the tape could not be mounted again
        t.refused = true;
        warn(t, Message::tape_full);
        return;
    }
    t.last_write_ms = tape_now_ms();
    if (t.position >= t.capacity) {
        size_t capacity = t.capacity ? t.capacity : tape_spare_bytes;
        while (capacity <= t.position) capacity *= 2;
        std::unique_ptr<uint8_t[]> grown = zeroed_buffer(capacity);
        if (!grown) { // out of memory: the byte is lost, the tape is kept
            t.refused = true;
            return;
        }
        std::memcpy(grown.get(), t.data.get(), t.length);
        t.data = std::move(grown);
        t.capacity = capacity;
    }
    t.data[t.position++] = value;
    if (t.position > t.length) t.length = t.position;
    t.modified = true;
    if (t.position % tape_block_size == 0) refresh_counter_and_status(t);
}

uint8_t tape_check_peek(const Tape& t) {
    uint8_t check = t.mounted ? 0 : tape_check_no_tape;
    if (t.refused) check |= tape_check_refused;
    return check;
}

uint8_t tape_check(Tape& t) {
    uint8_t check = tape_check_peek(t);
    t.refused = false;
    return check;
}

void tape_set_position(Tape& t, int64_t n) {
    if (n < 0) n = 0;
    t.position = uint64_t(n) > t.length ? t.length : size_t(n);
    refresh_counter_and_status(t);
}

TapeReport tape_write_back(Tape& t, bool overwrite) {
    if (!t.mounted || !t.modified) return {};
    std::string path = tape_path(t);
    if (t.name.empty()) return failure(TapeResult::write_back_failed, ENOENT, path);
    struct stat now {};
    if (::stat(path.c_str(), &now) == 0) {
        if (!overwrite && t.on_disk.known && !(identity_of(now) == t.on_disk))
            return failure(TapeResult::changed_on_disk, 0, path);
        if (not_writable(path, now)) return failure(TapeResult::write_back_failed, EACCES, path);
    }
    if (int error = replace_file(path, t.data.get(), t.length))
        return failure(TapeResult::write_back_failed, error, path);
    t.modified = t.change_reported = false;
    t.on_disk = ::stat(path.c_str(), &now) == 0 ? identity_of(now) : TapeFileIdentity{};
    return {};
}

int64_t tape_now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TapeReport tape_write_back_when_idle(Tape& t, int64_t now_ms) {
    if (!t.mounted || !t.modified || t.change_reported ||
        now_ms - t.last_write_ms < tape_write_back_delay_ms)
        return {};
    TapeReport r = tape_write_back(t);
    if (r.result == TapeResult::changed_on_disk) t.change_reported = true;
    return r;
}

std::string tape_path_beside(const std::string& path) {
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
        dot == (slash == std::string::npos ? 0 : slash + 1))
        dot = path.size();
    for (int n = 1;; ++n) {
        std::string candidate =
            path.substr(0, dot) + "-kelvane-" + std::to_string(n) + path.substr(dot);
        struct stat st {};
        if (::lstat(candidate.c_str(), &st) != 0 && errno == ENOENT) return candidate;
    }
}

int tape_remove_stale_temporaries(const std::string& path) {
    std::string target = link_target(path);
    size_t slash = target.rfind('/');
    std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    return remove_stale_temporaries(dir, temporary_prefix(base));
}

TapeReport tape_unload(Tape& t, Settings& s) {
    TapeReport saved = tape_write_back(t);
    if (saved.result != TapeResult::done) return saved;
    t.name.clear();
    s.tape_write_protect = 1;
    forget_image(t);
    notify(t, &Host::refresh_tape_counter);
    notify(t, &Host::refresh_tape_list);
    notify(t, &Host::refresh_tape_protection);
    notify(t, &Host::refresh_status_bar);
    return {};
}

namespace {

// The tape unit's Load, with the file from the chooser or the one given.
TapeReport mount(Tape& t, Settings& s, TapeMount how, const std::string* given) {
    TapeReport saved = tape_write_back(t);
    if (saved.result != TapeResult::done) {
        // Keep the recordings that could not be saved. A reload still rewinds.
        if (how == TapeMount::reload) tape_set_position(t, 0);
        return saved;
    }

    if (how == TapeMount::reload) {
        if (t.name.empty()) return {};
    } else {
        // The choice first: a cancelled chooser leaves the tape that is loaded.
        std::optional<std::string> chosen;
        if (given)
            chosen = *given;
        else if (t.host && t.host->choose_tape_path)
            chosen = t.host->choose_tape_path(t.host->context, t.folder);
        if (!chosen) return failure(TapeResult::cancelled, 0, "");
        if (!t.name.empty()) {
            TapeReport unloaded = tape_unload(t, s);
            if (unloaded.result != TapeResult::done) return unloaded;
        }
        size_t slash = chosen->rfind('/');
        t.folder = slash == std::string::npos ? "" : chosen->substr(0, slash + 1);
        t.name = slash == std::string::npos ? *chosen : chosen->substr(slash + 1);
        // A name that does not exist yet becomes a blank tape, made to be recorded on: it is
        // mounted writable. Never truncate an existing file.
        if (!t.name.empty()) {
            int fd = ::open(chosen->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0) {
                ::close(fd);
                s.tape_write_protect = 0;
            }
        }
    }

    std::string path = tape_path(t);
    if (!t.name.empty()) tape_remove_stale_temporaries(path);
    TapeReport loaded =
        t.name.empty() ? failure(TapeResult::open_failed, ENOENT, path) : read_image(t, path);
    if (loaded.result != TapeResult::done) {
        forget_image(t);
        t.folder = t.program_folder;
        t.name.clear();
        if (how == TapeMount::choose) warn(t, Message::tape_open_error);
        refresh_all(t);
        return loaded;
    }
    t.modified = t.change_reported = false;
    t.mounted = true;
    t.position = 0;
    struct stat st {};
    // A file the user may not write is mounted write-protected (the status bar says why).
    t.read_only = ::stat(path.c_str(), &st) == 0 && not_writable(path, st);
    if (t.read_only) s.tape_write_protect = 1;
    refresh_all(t);
    return {};
}

} // namespace

TapeReport tape_mount(Tape& t, Settings& s, TapeMount how) {
    return mount(t, s, how, nullptr);
}

TapeReport tape_mount_file(Tape& t, Settings& s, const std::string& path) {
    return mount(t, s, TapeMount::choose, &path);
}

std::vector<std::string> tape_file_list(const Tape& t) {
    std::vector<std::string> entries;
    if (!t.mounted || t.length < 45) return entries;
    for (size_t i = 0; i + 1 < t.length; ++i) {
        if (t.data[i] != 0x54 || t.data[i + 1] != 0x5A) continue;
        std::string name;
        for (size_t k = i + 2; k < t.length && k < i + 7; ++k) {
            uint8_t c = t.data[k];
            if (c == 0x0D || c == 0x00) break;
            name.push_back(char(c));
        }
        char number[24];
        std::snprintf(number, sizeof number, "%04lld", static_cast<long long>(i / tape_list_unit));
        entries.push_back(std::string(number) + " : " + name);
    }
    return entries;
}
