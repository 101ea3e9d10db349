// Finding, checking and making recordings.
#include "peripherals/recordings/recording.h"

#include <algorithm>
#include <cstdio>

namespace {

// Masked to 16 bits, so a running sum prints as the tape would hold it: $12345 shows as $2345.
std::string hex4(unsigned v) {
    char b[8];
    std::snprintf(b, sizeof b, "$%04X", v & 0xFFFF);
    return b;
}

std::string hex2(unsigned v) {
    char b[8];
    std::snprintf(b, sizeof b, "$%02X", v & 0xFF);
    return b;
}

// High byte first. Bits above the low 16 are dropped, which is what turns a plain running sum into
// the 16-bit check: $1234F goes out as $23 $4F.
void put16(std::vector<uint8_t>& out, unsigned v) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

// The name is copied unchecked: with more than 5 codes or a carriage return inside,
// recordings_find would not read the same name back. A 5-code name gives 40 + 2 + 5 + 1 = 48
// bytes.
std::vector<uint8_t> header_bytes(std::span<const uint8_t> name) {
    std::vector<uint8_t> out(recording_leader_bytes, 0x00);
    out.push_back('T');
    out.push_back('Z');
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0x0D);
    return out;
}

// Reads the fields after the type byte at `at`, filling `r`; false once the tape ends.
struct Reader {
    std::span<const uint8_t> tape;
    size_t at;
    // On failure neither `at` nor `out` changes, so `at` never passes the tape's end and the
    // callers may subtract it from the size.
    bool byte(uint8_t& out) {
        if (at >= tape.size()) return false;
        out = tape[at++];
        return true;
    }
    bool word(unsigned& out) {
        uint8_t hi, lo;
        // With a single byte left, `hi` uses it up before `lo` fails: `at` then stands at the
        // tape's end and `out` keeps its old value.
        if (!byte(hi) || !byte(lo)) return false;
        out = unsigned(hi << 8 | lo);
        return true;
    }
};

// Fields filled so far stay as they are, so a damaged recording still shows its name and the data
// that was read. `end` is left to the caller.
void damaged(Recording& r, size_t at, std::string problem) {
    r.whole = false;
    r.problem = std::move(problem);
    r.problem_offset = at;
}

// The program's data and check, the type byte being the length's high byte.
void read_program(Recording& r, Reader& in) {
    r.kind = RecordingKind::basic;
    uint8_t lo;
    if (!in.byte(lo)) return damaged(r, in.at, "the tape ends inside its length");
    // Type $01 and low byte $2C give $012C, 300 bytes.
    r.length = size_t(r.type) << 8 | lo;
    // Both length bytes count towards the check, so the sum starts from them: $01 + $2C = $2D.
    unsigned sum = r.type + lo;
    size_t data_at = in.at;
    size_t have = std::min(r.length, in.tape.size() - data_at);
    r.data.assign(in.tape.begin() + long(data_at), in.tape.begin() + long(data_at + have));
    in.at += have;
    if (have < r.length) {
        r.end = in.at;
        return damaged(r, in.at,
                       "the tape ends " + std::to_string(have) + " bytes into its " +
                           std::to_string(r.length) + " bytes of program");
    }
    for (uint8_t b : r.data) sum += b;
    unsigned check = 0;
    bool got = in.word(check);
    r.end = in.at;
    if (!got) return damaged(r, in.at, "the tape ends inside its check");
    if (check != (sum & 0xFFFF))
        return damaged(r, in.at - 2,
                       "bad check: " + hex4(check) + " on tape, " + hex4(sum) + " for its bytes");
    // Lines are read only once the check has matched. The reader's problem offset counts from the
    // program's first byte, so `data_at` is added to make it a tape offset.
    ProgramRead program = basic_program_read(r.data);
    if (!program.ok())
        return damaged(r, data_at + program.problem_offset,
                       "the BASICs refuse its lines: " + program.problem);
    r.whole = true;
    // Only a program that reads without a problem can become basic8; a damaged one keeps the plain
    // basic kind set at the start.
    r.kind = basic_needs_basic8(program.program) ? RecordingKind::basic8 : RecordingKind::basic;
}

void read_memory(Recording& r, Reader& in) {
    r.kind = RecordingKind::memory;
    unsigned start = 0, length = 0;
    uint8_t header_check = 0;
    if (!in.word(start) || !in.word(length) || !in.byte(header_check)) {
        r.end = in.at;
        return damaged(r, in.at, "the tape ends inside its header");
    }
    r.load_address = uint16_t(start);
    r.length = length;
    // The cast keeps the low byte, so adding `start` and `length` whole adds just their low bytes.
    // For $0501 and $0010: $CD + $05 + $01 + $00 + $10 = $E3.
    uint8_t sum = uint8_t(recording_type_memory + (start >> 8) + start + (length >> 8) + length);
    if (header_check != sum) {
        r.end = in.at;
        return damaged(r, in.at - 1, "bad header check");
    }
    // Zero needs its own test, since $0501 with length 0 would give a last address of $0500 and
    // pass. 16 bytes at $FFF0 end at $FFFF and are accepted; 17 are refused.
    if (length == 0 || start + length - 1 > 0xFFFF) {
        r.end = in.at;
        // Five bytes back, over the header check, length and start, is where the start address
        // begins.
        return damaged(r, in.at - 5,
                       "its range " + hex4(start) + " and " + std::to_string(length) +
                           " bytes is no range of memory");
    }
    size_t data_at = in.at;
    size_t have = std::min(size_t(length), in.tape.size() - data_at);
    r.data.assign(in.tape.begin() + long(data_at), in.tape.begin() + long(data_at + have));
    in.at += have;
    if (have < length) {
        r.end = in.at;
        return damaged(r, in.at,
                       "the tape ends " + std::to_string(have) + " bytes into its " +
                           std::to_string(length) + " bytes of data");
    }
    // Starts from zero, unlike a program's sum: the start address and length are covered by the
    // header check.
    unsigned data_sum = 0;
    for (uint8_t b : r.data) data_sum += b;
    unsigned check = 0;
    bool got = in.word(check);
    r.end = in.at;
    if (!got) return damaged(r, in.at, "the tape ends inside its check");
    if (check != (data_sum & 0xFFFF))
        return damaged(r, in.at - 2,
                       "bad check: " + hex4(check) + " on tape, " + hex4(data_sum) +
                           " for its bytes");
    r.whole = true;
}

} // namespace

std::vector<Recording> recordings_find(std::span<const uint8_t> tape) {
    std::vector<Recording> found;
    size_t n = tape.size();
    size_t passed = 0; // leaders start after the recording found last
    for (size_t i = 0; i + 1 < n; ++i) {
        if (tape[i] != 'T' || tape[i + 1] != 'Z') continue;
        Recording r;
        r.header = i;
        // The name: up to 5 codes, then the carriage return.
        size_t k = i + 2;
        while (k < n && tape[k] != 0x0D && k - (i + 2) < size_t(recording_name_max)) ++k;
        bool zero_before = i == 0 || tape[i - 1] == 0x00;
        bool cut = false; // the header ends before its carriage return
        // Still inside the tape and not on a carriage return, the scan must have stopped at the
        // limit, so `k` is on the sixth code, i + 7.
        if (k < n && tape[k] != 0x0D) {
            // A sixth code: no header, unless the name ran into zeros (a header cut short
            // and followed by the next leader).
            cut = std::find(tape.begin() + long(i + 2), tape.begin() + long(k + 1), 0x00) !=
                  tape.begin() + long(k + 1);
            if (!cut) continue;
        }
        r.name.assign(tape.begin() + long(i + 2), tape.begin() + long(k));
        // Counts back over at most 40 zeros and never into what was already passed. With 60 zeros
        // before a header at 100, the start is 60.
        size_t lead = i;
        while (lead > passed && i - lead < size_t(recording_leader_bytes) && tape[lead - 1] == 0)
            --lead;
        r.start = lead;
        if (cut) {
            // "AB" followed by zeros was taken as a 5-code name; cutting at the first zero leaves
            // "AB", and the end falls right behind it.
            r.name.erase(std::find(r.name.begin(), r.name.end(), 0x00), r.name.end());
            r.end = i + 2 + r.name.size();
            damaged(r, r.end, "its header ends inside the name");
        } else if (k >= n) {
            r.end = n;
            damaged(r, n, "the tape ends inside its name");
        } else if (k + 1 >= n) {
            r.end = n;
            damaged(r, n, "the tape ends after its name");
        } else {
            // `k` is on the carriage return, so the type byte is at k + 1, which the branch above
            // has shown to be on the tape.
            Reader in{tape, k + 1};
            in.byte(r.type);
            if (r.type < 0x80) {
                read_program(r, in);
            } else if (r.type == recording_type_memory) {
                read_memory(r, in);
            } else {
                r.end = in.at;
                damaged(r, k + 1, "its type " + hex2(r.type) + " is none these machines write");
            }
        }
        // A whole recording counts even with no zero before it, as its checks vouch for it.
        if (r.whole) {
            found.push_back(std::move(r));
            passed = found.back().end;
            // The loop's ++i then lands exactly on `passed`, the first byte after the recording.
            i = passed - 1; // on after it
        } else if (zero_before) {
            // Only the header's "TZ" is passed, so the next recording may start before this one's
            // `end`, for instance when a damaged length reaches over it.
            passed = r.header + 2;
            found.push_back(std::move(r));
            // and on right after the header: what follows may be whole
        }
    }
    return found;
}

ProgramRead recording_program(const Recording& r) {
    return basic_program_read(r.data);
}

// Every kind but basic8 gives basic14, including memory, unknown and damaged programs.
BasicVersion recording_basic(const Recording& r) {
    return r.kind == RecordingKind::basic8 ? BasicVersion::basic8 : BasicVersion::basic14;
}

// Nothing typed, or only spaces, gives an empty name, not nullopt.
std::optional<std::vector<uint8_t>> recording_name(std::span<const uint8_t> typed) {
    std::vector<uint8_t> name;
    for (uint8_t c : typed) {
        // Spaces are skipped before the count, so "A B C D E" still fits as five codes.
        if (c == ' ') continue;
        if (c == 0x0D || name.size() == size_t(recording_name_max)) return std::nullopt;
        name.push_back(c);
    }
    return name;
}

std::vector<uint8_t> recording_of_program(std::span<const uint8_t> name,
                                          std::span<const uint8_t> program) {
    std::vector<uint8_t> out = header_bytes(name);
    // The length's high byte doubles as the type byte, so a program over $7FFF bytes would not be
    // read back as a program.
    put16(out, unsigned(program.size()));
    unsigned sum = unsigned(program.size() >> 8) + unsigned(program.size() & 0xFF);
    out.insert(out.end(), program.begin(), program.end());
    for (uint8_t b : program) sum += b;
    put16(out, sum);
    return out;
}

std::vector<uint8_t> recording_of_memory(std::span<const uint8_t> name, uint16_t load_address,
                                         std::span<const uint8_t> data) {
    std::vector<uint8_t> out = header_bytes(name);
    out.push_back(recording_type_memory);
    unsigned length = unsigned(data.size());
    put16(out, load_address);
    put16(out, length);
    // Must stay the same sum as in read_memory, or recordings made here would be reported with a
    // bad header check.
    out.push_back(uint8_t(recording_type_memory + (load_address >> 8) + load_address +
                          (length >> 8) + length));
    out.insert(out.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (uint8_t b : data) sum += b;
    put16(out, sum);
    return out;
}

const char* recording_kind_name(RecordingKind k) {
    switch (k) {
    case RecordingKind::basic: return "BASIC";
    case RecordingKind::basic8: return "BASIC 8K";
    case RecordingKind::memory: return "MEMORY";
    case RecordingKind::unknown: break;
    }
    return "UNKNOWN";
}
