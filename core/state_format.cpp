// The machine-state container: header, sections, checksum.
#include "core/state_format.h"

#include <algorithm>
#include <cstring>

namespace {

// Eight tables, for eight bytes a step ("slicing by 8").
struct CrcTables {
    uint32_t t[8][256];
    constexpr CrcTables() : t() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            // One bit of the reflected CRC per turn: the low bit leaves, and the polynomial is
            // folded in when it was 1.
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][i] = c;
        }
        // t[k][i] is the effect of byte i once k more zero bytes have passed through the CRC. Each
        // entry needs t[k - 1][i], so k runs upward from the finished t[0].
        for (uint32_t i = 0; i < 256; ++i)
            for (int k = 1; k < 8; ++k) t[k][i] = t[0][t[k - 1][i] & 0xFF] ^ (t[k - 1][i] >> 8);
    }
};
constexpr CrcTables crc_tables;

// Assembled from the highest byte down, so the value is the same whatever the host's byte order,
// and `p` needs no alignment.
uint64_t load_le64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

void put_u16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void put_u32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    put_u16(b, at, uint16_t(v));
    put_u16(b, at + 2, uint16_t(v >> 16));
}
uint32_t get_u32(std::span<const uint8_t> b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

} // namespace

uint32_t state_crc32(std::span<const uint8_t> bytes) {
    const auto& t = crc_tables.t;
    uint32_t c = 0xFFFFFFFFu;
    const uint8_t* p = bytes.data();
    size_t n = bytes.size();
    for (; n >= 8; n -= 8, p += 8) {
        uint32_t lo = c ^ (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                           uint32_t(p[3]) << 24);
        // The first byte still has seven bytes after it in this step, so it uses t[7]; the eighth
        // has none and uses t[0]. The running CRC is 32 bits wide, so it is mixed into the first
        // four bytes only.
        c = t[7][lo & 0xFF] ^ t[6][lo >> 8 & 0xFF] ^ t[5][lo >> 16 & 0xFF] ^ t[4][lo >> 24] ^
            t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
    }
    for (; n > 0; --n, ++p) c = t[0][(c ^ *p) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// An empty span returns the seed unchanged. A hash can be continued by passing it as the next
// seed, but the result equals that of one pass only if the earlier part was a multiple of 8 bytes
// long.
uint64_t state_hash64(std::span<const uint8_t> bytes, uint64_t seed) {
    constexpr uint64_t prime = 0x100000001b3ULL;
    uint64_t h = seed;
    const uint8_t* p = bytes.data();
    size_t n = bytes.size();
    for (; n >= 8; n -= 8, p += 8) {
        h ^= load_le64(p);
        h *= prime;
        // The multiplication carries differences only towards the high bits; this brings them back
        // down to the low ones.
        h ^= h >> 29;
    }
    for (; n > 0; --n, ++p) {
        h ^= *p;
        h *= prime;
    }
    return h;
}

StateFileBuilder::StateFileBuilder() {
    bytes.reserve(48 * 1024);
    bytes.assign(state_magic.begin(), state_magic.end());
    // The fields after the magic stay zero until `finish` knows their values.
    bytes.resize(state_header_bytes, 0);
}

// The writer refers to `bytes` itself, so the builder must outlive it. There is one
// `section_start`, so sections cannot be nested: end one before beginning the next.
StateWriter StateFileBuilder::begin_section(const char tag[4]) {
    section_start = bytes.size();
    bytes.insert(bytes.end(), tag, tag + 4);
    bytes.resize(bytes.size() + 4, 0);
    return StateWriter{bytes};
}

void StateFileBuilder::end_section() {
    // For a first section with 10 payload bytes, the size is 34 and the start 16, so 34 - 16 - 8 =
    // 10 is stored at offset 20.
    size_t payload = bytes.size() - section_start - state_section_header_bytes;
    put_u32(bytes, section_start + 4, uint32_t(payload));
    ++sections;
}

// The header is filled in before the CRC is taken, because the checksum covers it. The length
// counts the checksum before it is appended: 34 bytes so far give a stored length of 38. Call this
// once, last, as it gives the buffer away.
std::vector<uint8_t> StateFileBuilder::finish() {
    put_u16(bytes, 8, state_format_version);
    put_u16(bytes, 10, sections);
    put_u32(bytes, 12, uint32_t(bytes.size() + state_checksum_bytes));
    uint32_t crc = state_crc32(bytes);
    bytes.resize(bytes.size() + 4);
    put_u32(bytes, bytes.size() - 4, crc);
    // `bytes` is a member, so a plain return would copy it.
    return std::move(bytes);
}

StateFile state_file_parse(std::span<const uint8_t> bytes) {
    StateFile f;
    if (bytes.size() < state_magic.size() ||
        !std::equal(state_magic.begin(), state_magic.end(), bytes.begin())) {
        f.error = StateFileError::not_a_state;
        return f;
    }
    // From here on there are at least 20 bytes, which keeps the fixed header reads in range and
    // the subtraction for `body` from wrapping.
    if (bytes.size() < state_header_bytes + state_checksum_bytes) {
        f.error = StateFileError::truncated;
        return f;
    }
    f.version = uint16_t(bytes[8] | bytes[9] << 8);
    if (f.version != state_format_version) {
        f.error = StateFileError::other_version;
        return f;
    }
    uint16_t count = uint16_t(bytes[10] | bytes[11] << 8);
    uint32_t length = get_u32(bytes, 12);
    if (bytes.size() < length) {
        f.error = StateFileError::truncated;
        return f;
    }
    if (bytes.size() > length) {
        f.error = StateFileError::too_long;
        return f;
    }
    size_t body = bytes.size() - state_checksum_bytes;
    if (state_crc32(bytes.first(body)) != get_u32(bytes, body)) {
        f.error = StateFileError::bad_checksum;
        return f;
    }
    size_t at = state_header_bytes;
    for (uint16_t i = 0; i < count; ++i) {
        // `at` never passes `body`, so the difference cannot wrap. Comparing what is left, rather
        // than adding `n` to `at`, keeps a huge stored length from overflowing the sum.
        if (body - at < state_section_header_bytes) {
            f.error = StateFileError::bad_sections;
            return f;
        }
        StateSection s;
        std::memcpy(s.tag.data(), bytes.data() + at, 4);
        uint32_t n = get_u32(bytes, at + 4);
        at += state_section_header_bytes;
        if (body - at < n) {
            f.error = StateFileError::bad_sections;
            return f;
        }
        s.payload = bytes.subspan(at, n);
        at += n;
        f.sections.push_back(s);
    }
    // The sections must end exactly where the checksum begins. On this error the sections already
    // listed remain in the result, so check `error` before using them.
    if (at != body) f.error = StateFileError::bad_sections;
    return f;
}

std::string state_file_error_text(const StateFile& f) {
    switch (f.error) {
    case StateFileError::none: return "";
    case StateFileError::not_a_state: return "not a Kelvane machine state";
    case StateFileError::other_version:
        return "made with another state format (version " + std::to_string(f.version) +
               "; this program reads version " + std::to_string(state_format_version) + ")";
    case StateFileError::truncated: return "truncated: the file ends before its last section";
    case StateFileError::too_long: return "damaged: there are bytes after its end";
    case StateFileError::bad_checksum: return "damaged: its checksum does not match its contents";
    case StateFileError::bad_sections: return "damaged: its sections do not fit the file";
    }
    return "";
}

// The pointer leads into `f.sections` and lasts only as long as that vector is neither changed nor
// destroyed.
const StateSection* state_find_section(const StateFile& f, const char tag[4]) {
    for (const StateSection& s : f.sections)
        if (s.is(tag)) return &s;
    return nullptr;
}
