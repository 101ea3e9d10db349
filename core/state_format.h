// The machine-state file (".kvs"): a saved machine as a sequence of bytes, and the plain
// byte writer and reader its sections are made with.
//
// Layout. Every integer is little-endian with the width given; nothing depends on the host's
// padding or pointer size.
//
//   offset 0   8 bytes   magic "KVSTATE" followed by $1A
//   offset 8   u16       format version (state_format_version)
//   offset 10  u16       number of sections
//   offset 12  u32       length of the whole file in bytes, checksum included
//   offset 16  sections, each:
//                u8[4]   tag, four ASCII letters ("MACH", "ROMS", ...)
//                u32     length of the payload that follows
//                ...     payload
//   last 4     u32       CRC-32 (the zlib/PNG polynomial, reflected, initial and final
//                        complement) of every byte before it
//
// A reader checks, in this order, and says which check failed: the magic (not a state file),
// the version (another format version), the length (truncated or with bytes after the end),
// the checksum (damaged), then the sections one by one (each owner checks its own payload).
// The section payloads are defined where their contents live: the machine's in
// core/machine_state.h, the terminal's in video/terminal_state.h, the tape's and the keyboard
// simulation's in peripherals/peripheral_state.h, the whole list in shell/system_state.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

constexpr std::array<uint8_t, 8> state_magic = {'K', 'V', 'S', 'T', 'A', 'T', 'E', 0x1A};
constexpr uint16_t state_format_version = 1;
constexpr size_t state_header_bytes = 16;
constexpr size_t state_section_header_bytes = 8;
constexpr size_t state_checksum_bytes = 4;

// CRC-32 as zlib computes it.
uint32_t state_crc32(std::span<const uint8_t> bytes);

// The identity hash of ROM images and tape contents: FNV-1a's step (xor, multiply by the
// 64-bit FNV prime) over the bytes taken as little-endian 64-bit words, each step followed by
// h ^= h >> 29; the last bytes that make no whole word are taken one at a time.
uint64_t state_hash64(std::span<const uint8_t> bytes, uint64_t seed = 0xcbf29ce484222325ULL);

// Appends little-endian fields to a byte vector.
struct StateWriter {
    std::vector<uint8_t>& out;

    void u8(uint8_t v) { out.push_back(v); }
    void u16(uint16_t v) {
        u8(uint8_t(v));
        u8(uint8_t(v >> 8));
    }
    void u32(uint32_t v) {
        u16(uint16_t(v));
        u16(uint16_t(v >> 16));
    }
    void u64(uint64_t v) {
        u32(uint32_t(v));
        u32(uint32_t(v >> 32));
    }
    void i32(int32_t v) { u32(uint32_t(v)); }
    void bytes(std::span<const uint8_t> b) { out.insert(out.end(), b.begin(), b.end()); }
    // A u32 length, then the bytes.
    void blob(std::span<const uint8_t> b) {
        u32(uint32_t(b.size()));
        bytes(b);
    }
    void text(std::string_view s) { blob({reinterpret_cast<const uint8_t*>(s.data()), s.size()}); }
};

// Reads little-endian fields from a span. Reading past the end sets `failed` and yields
// zeros, so a caller reads a whole record and checks `failed` (and `at_end`) once.
struct StateReader {
    std::span<const uint8_t> in;
    size_t at = 0;
    bool failed = false;

    bool have(size_t n) {
        if (failed || in.size() - at < n) {
            failed = true;
            return false;
        }
        return true;
    }
    uint8_t u8() { return have(1) ? in[at++] : 0; }
    uint16_t u16() {
        uint16_t lo = u8();
        return uint16_t(lo | u8() << 8);
    }
    uint32_t u32() {
        uint32_t lo = u16();
        return lo | uint32_t(u16()) << 16;
    }
    uint64_t u64() {
        uint64_t lo = u32();
        return lo | uint64_t(u32()) << 32;
    }
    int32_t i32() { return int32_t(u32()); }
    // n bytes in place (an empty span when they are not there).
    std::span<const uint8_t> bytes(size_t n) {
        if (!have(n)) return {};
        auto s = in.subspan(at, n);
        at += n;
        return s;
    }
    // A u32 length and its bytes; refused (failed) beyond `max_bytes`.
    std::span<const uint8_t> blob(size_t max_bytes) {
        uint32_t n = u32();
        if (n > max_bytes) failed = true;
        return failed ? std::span<const uint8_t>{} : bytes(n);
    }
    std::string text(size_t max_bytes) {
        auto b = blob(max_bytes);
        return {b.begin(), b.end()};
    }
    bool at_end() const { return at == in.size(); }
};

// One section as found in a file: its tag and its payload (pointing into the file's bytes).
struct StateSection {
    std::array<char, 4> tag{};
    std::span<const uint8_t> payload;

    bool is(const char* t) const {
        return tag[0] == t[0] && tag[1] == t[1] && tag[2] == t[2] && tag[3] == t[3];
    }
    std::string tag_text() const { return {tag.begin(), tag.end()}; }
};

// Builds a file: add the sections in order, then `finish` writes the header fields and the
// checksum.
struct StateFileBuilder {
    std::vector<uint8_t> bytes;
    uint16_t sections = 0;

    StateFileBuilder();
    // Starts a section; write its payload through the returned writer, then call end_section.
    StateWriter begin_section(const char tag[4]);
    void end_section();
    std::vector<uint8_t> finish();

  private:
    size_t section_start = 0;
};

enum class StateFileError {
    none,
    not_a_state,   // no magic
    other_version, // a format version this program does not read
    truncated,     // shorter than its header says (or than a header)
    too_long,      // bytes after the end its header gives
    bad_checksum,  // the bytes are not those that were written
    bad_sections,  // the section list does not fit the file
};

struct StateFile {
    StateFileError error = StateFileError::none;
    uint16_t version = 0; // as read, also when it is another one
    std::vector<StateSection> sections;
};

// Checks the container (magic, version, length, checksum, section list) and lists the
// sections; the payloads point into `bytes`, which must outlive the result.
StateFile state_file_parse(std::span<const uint8_t> bytes);

// "not a Kelvane machine state", "made by another format version (3)", ...
std::string state_file_error_text(const StateFile& f);

// The first section of `f` with `tag`, or null.
const StateSection* state_find_section(const StateFile& f, const char tag[4]);
