// Reading ROM dumps from a folder, by exact size.
#include "core/rom_files.h"

#include "core/machine.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

const char* rom_file_name(RomFileKind kind) {
    switch (kind) {
    case RomFileKind::basic14: return "basic14.rom";
    case RomFileKind::basic8: return "basic8.rom";
    case RomFileKind::monitor: return "monitor.rom";
    case RomFileKind::charset: return "charset.rom";
    }
    return "";
}

int rom_file_size(RomFileKind kind) {
    switch (kind) {
    case RomFileKind::basic14: return basic14_rom_bytes;
    case RomFileKind::basic8: return basic8_rom_bytes;
    case RomFileKind::monitor: return monitor_rom_bytes;
    case RomFileKind::charset: return charset_rom_bytes;
    }
    return 0;
}

namespace {

// Builds the result for each failure after the file was found. Callers pass only the reason; the
// closing words are added here, and `bytes` stays empty.
RomFile refuse(std::string message) {
    RomFile r;
    r.status = RomFileStatus::refused;
    r.message = std::move(message) + "; the built-in image is used instead";
    return r;
}

} // namespace

RomFile rom_file_load(const std::string& folder, RomFileKind kind) {
    namespace fs = std::filesystem;
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    path += rom_file_name(kind);
    // Unsigned like the result of `file_size`, so the comparisons below do not mix signs.
    const auto expected = static_cast<uintmax_t>(rom_file_size(kind));

    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    // Tested before `ec`, because a missing file may set `ec` too. In the other order an absent
    // dump would be reported as refused.
    if (st.type() == fs::file_type::not_found) {
        RomFile r;
        r.message = std::string("no ") + path + ": the built-in image is used";
        return r;
    }
    if (ec) return refuse(path + " cannot be read (" + ec.message() + ")");
    if (!fs::is_regular_file(st)) return refuse(path + " is not a file");
    uintmax_t size = fs::file_size(path, ec);
    if (ec) return refuse(path + " cannot be read (" + ec.message() + ")");
    // Comparing sizes before reading means that a huge file is never loaded into memory.
    if (size != expected)
        return refuse(path + " has " + std::to_string(size) + " bytes, " +
                      std::to_string(expected) + " expected");

    std::ifstream in(path, std::ios::binary);
    if (!in) return refuse(path + " cannot be opened (" + std::strerror(errno) + ")");
    RomFile r;
    r.bytes.resize(static_cast<size_t>(expected));
    in.read(reinterpret_cast<char*>(r.bytes.data()), static_cast<std::streamsize>(expected));
    // The file can shrink or fail between the size check and the read. A short count drops `r`
    // with its partly filled buffer, and `refuse` returns a fresh result.
    if (static_cast<uintmax_t>(in.gcount()) != expected)
        return refuse(path + " could not be read whole");
    // Set last, since a new RomFile starts as absent and only a complete read may change that.
    r.status = RomFileStatus::loaded;
    return r;
}
