#include "settings/settings.h"

#include "settings/atomic_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#ifndef PATH_MAX
#define PATH_MAX 4096
#endif

namespace {

// The longest tape path string read from the file, terminating zero included.
constexpr size_t path_bytes_max = PATH_MAX;

int read_be16(const uint8_t* b) {
    return b[0] << 8 | b[1];
}

void put_be16(std::vector<uint8_t>& out, int value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

} // namespace

std::string folder_with_slash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

std::string program_folder() {
    std::error_code error;
    std::filesystem::path cwd = std::filesystem::current_path(error);
    if (error || cwd.empty()) return "./";
    return folder_with_slash(cwd.string());
}

std::string settings_file_path(const std::string& folder) {
    return folder + settings_file_name;
}

void settings_split_tape_path(const std::string& path, const std::string& fallback_folder,
                              std::string& folder, std::string& name) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        folder = fallback_folder;
        name.clear();
        return;
    }
    folder = path.substr(0, slash + 1);
    name = path.substr(slash + 1);
}

PathParts split_path(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {"./", path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

std::vector<uint8_t> settings_encode(const Settings& s) {
    std::vector<uint8_t> out;
    out.reserve(settings_header_bytes + s.tape_folder.size() + s.tape_name.size() + 1);
    out.push_back(1);
    out.push_back(static_cast<uint8_t>(s.language));
    out.push_back(static_cast<uint8_t>(s.ram_option));
    out.push_back(static_cast<uint8_t>((s.tape_write_protect ? 0x01 : 0) |
                                       (s.stop_on_invalid_opcode ? 0x08 : 0) |
                                       (s.reserved_flag ? 0x10 : 0)));
    put_be16(out, s.cpu_khz);
    out.push_back(static_cast<uint8_t>(s.basic_variant));
    put_be16(out, s.zoom_width_percent);
    put_be16(out, s.zoom_height_percent);
    put_be16(out, s.debug_break_address);
    put_be16(out, s.debug_dump_address);
    out.push_back(0);
    out.insert(out.end(), s.tape_folder.begin(), s.tape_folder.end());
    out.insert(out.end(), s.tape_name.begin(), s.tape_name.end());
    out.push_back(0);
    return out;
}

bool settings_decode(Settings& s, const uint8_t* b, size_t size,
                     const std::string& program_folder) {
    if (size < settings_header_bytes || b[0] != 1) return false;
    Settings r = s;
    r.reset_fields.clear();
    // A value out of its range keeps the default, and the field is named for the user.
    auto take = [&r](int value, int low, int high, int& field, const char* name) {
        if (value >= low && value <= high)
            field = value;
        else
            r.reset_fields.push_back(name);
    };
    take(b[1], 0, 1, r.language, "language");
    // RAM 0-2 (2, offered by no control, gives 32 KB); BASIC 0-1: any other variant would boot
    // a machine with no firmware at all.
    take(b[2], 0, 2, r.ram_option, "RAM");
    r.tape_write_protect = b[3] & 0x01;
    r.stop_on_invalid_opcode = (b[3] >> 3) & 1;
    r.reserved_flag = (b[3] >> 4) & 1;
    // A high byte with bit 7 set is out of range for all of these.
    take(read_be16(b + 4), 100, 9999, r.cpu_khz, "clock");
    take(b[6], 0, 1, r.basic_variant, "BASIC");
    take(read_be16(b + 7), 1, 999, r.zoom_width_percent, "zoom width");
    take(read_be16(b + 9), 1, 999, r.zoom_height_percent, "zoom height");
    r.debug_break_address = static_cast<uint16_t>(read_be16(b + 11));
    r.debug_dump_address = static_cast<uint16_t>(read_be16(b + 13));

    // The tape path: up to a zero byte or the end of the file. One that fills path_bytes_max
    // without its zero is longer than any path the system opens, and is dropped whole.
    std::string_view rest(reinterpret_cast<const char*>(b) + settings_header_bytes,
                          size - settings_header_bytes);
    size_t zero = rest.find('\0');
    std::string_view path = rest.substr(0, zero);
    if (path.size() >= path_bytes_max) path = {};
    settings_split_tape_path(std::string(path), program_folder, r.tape_folder, r.tape_name);
    s = std::move(r);
    return true;
}

std::string settings_reset_message(const Settings& s) {
    if (s.reset_fields.empty()) return {};
    bool french = s.language == 0;
    std::string names;
    for (const std::string& name : s.reset_fields) {
        std::string shown = name;
        if (french && name == "language") shown = "langue";
        if (french && name == "clock") shown = "horloge";
        if (french && name == "zoom width") shown = "zoom en largeur";
        if (french && name == "zoom height") shown = "zoom en hauteur";
        names += (names.empty() ? "" : ", ") + shown;
    }
    return (french ? "Des valeurs de kelvane.ini étaient hors limites et ont été remises "
                     "à leur valeur par défaut : "
                   : "Some values of kelvane.ini were out of range and were set back to "
                     "their defaults: ") +
           names + ".";
}

bool settings_read(Settings& s, const std::string& program_folder) {
    // Only a regular file is read, and opening never waits: a pipe or a device put there by
    // mistake must not hold the start-up for ever.
    int fd = ::open(settings_file_path(program_folder).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // Header, the longest path accepted, and one byte more to see that a path is longer.
    std::vector<uint8_t> bytes(settings_header_bytes + path_bytes_max + 1);
    size_t size = 0;
    bool failed = false;
    while (size < bytes.size()) {
        ssize_t got = ::read(fd, bytes.data() + size, bytes.size() - size);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) failed = true; // a read error part way
        if (got <= 0) break;
        size += size_t(got);
    }
    ::close(fd);
    return !failed && settings_decode(s, bytes.data(), size, program_folder);
}

bool settings_init(Settings& s, const std::string& program_folder) {
    s = Settings{};
    // What writes killed part way left beside the file (kelvane.ini.tmp-<pid>-<n>).
    std::string target = link_target(settings_file_path(program_folder));
    remove_stale_temporaries(target.substr(0, target.rfind('/') + 1),
                             target.substr(target.rfind('/') + 1) + ".tmp-");
    extra_settings_read(s.extra, program_folder);
    return settings_read(s, program_folder);
}

SettingsWriteResult settings_write(const Settings& s, const std::string& program_folder) {
    const std::vector<uint8_t> bytes = settings_encode(s);
    AtomicWriteResult r =
        write_file_atomically(settings_file_path(program_folder), bytes.data(), bytes.size());
    return {r.ok, r.error_number};
}
