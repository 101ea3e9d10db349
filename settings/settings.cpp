#include "settings/settings.h"

#include "settings/atomic_file.h"

#include <climits>
#include <cstdio>
#include <filesystem>
#include <string_view>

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
    if (b[1] <= 1) r.language = b[1];
    int ram = static_cast<int8_t>(b[2]);
    if (ram <= 48) r.ram_option = ram;
    r.tape_write_protect = b[3] & 0x01;
    r.stop_on_invalid_opcode = (b[3] >> 3) & 1;
    r.reserved_flag = (b[3] >> 4) & 1;
    // A high byte with bit 7 set is out of range for all of these.
    int khz = read_be16(b + 4);
    if (khz >= 100 && khz <= 9999) r.cpu_khz = khz;
    int basic = static_cast<int8_t>(b[6]);
    if (basic <= 14) r.basic_variant = basic;
    int width = read_be16(b + 7);
    if (width >= 1 && width <= 999) r.zoom_width_percent = width;
    int height = read_be16(b + 9);
    if (height >= 1 && height <= 999) r.zoom_height_percent = height;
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

bool settings_read(Settings& s, const std::string& program_folder) {
    FILE* file = std::fopen(settings_file_path(program_folder).c_str(), "rbe");
    if (!file) return false;
    // Header, the longest path accepted, and one byte more to see that a path is longer.
    std::vector<uint8_t> bytes(settings_header_bytes + path_bytes_max + 1);
    size_t size = std::fread(bytes.data(), 1, bytes.size(), file);
    bool failed = std::ferror(file) != 0; // a folder, or a read error part way
    std::fclose(file);
    return !failed && settings_decode(s, bytes.data(), size, program_folder);
}

bool settings_init(Settings& s, const std::string& program_folder) {
    s = Settings{};
    extra_settings_read(s.extra, program_folder);
    return settings_read(s, program_folder);
}

SettingsWriteResult settings_write(const Settings& s, const std::string& program_folder) {
    const std::vector<uint8_t> bytes = settings_encode(s);
    AtomicWriteResult r =
        write_file_atomically(settings_file_path(program_folder), bytes.data(), bytes.size());
    return {r.ok, r.error_number};
}
