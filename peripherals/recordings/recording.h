// Recordings on a tape image, as both BASICs and the monitor write and read them.
//
// Every recording starts with a header: 40 bytes $00, "TZ", the name (at most 5 codes, none of
// them a carriage return), $0D. Then:
// - a BASIC program (CSAVE of either BASIC): its length (2 bytes, high first, below $8000, so
//   the first byte is below $80), the program's bytes as they stand in memory from $0501 (see
//   basic_program.h), and a check: the 16-bit sum of the two length bytes and the program
//   bytes, high byte first;
// - a memory recording (the monitor's S): the type byte $CD, the start address and the length
//   (2 bytes each, high first), a header check (the low byte of the sum of $CD and those four
//   bytes), the data, and a data check (the 16-bit sum of the data bytes, high byte first).
// The two BASICs write programs in the same form and each loads the other's; a program that
// holds the 8 KB BASIC's own keyword (MON) is counted as the 8 KB BASIC's.
//
// Finding them: every "TZ" followed by at most 5 codes and $0D is a header (and one whose name
// runs into zero bytes within 6 codes is a header cut short). A whole recording is passed
// over, so that bytes inside it are never taken for another header; after a damaged one the
// search goes on right after its header, so that the recordings after it are found too. A
// damaged header counts as a recording only when a zero byte stands before it (as the leader
// puts one there); elsewhere it is taken for stray bytes.
#pragma once

#include "peripherals/recordings/basic_program.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

constexpr int recording_leader_bytes = 40;
constexpr int recording_name_max = 5;
constexpr uint8_t recording_type_memory = 0xCD;
constexpr size_t recording_program_max = 0x7FFF; // the length's first byte stays below $80

enum class RecordingKind {
    basic,   // a BASIC program that both BASICs load and list alike
    basic8,  // a BASIC program with the 8 KB BASIC's own keyword
    memory,  // the monitor's memory recording
    unknown, // a header followed by a type byte no firmware here writes
};

struct Recording {
    size_t start = 0;          // where its leader of zeros begins (at most 40 before the header)
    size_t header = 0;         // the offset of "TZ"
    size_t end = 0;            // the first byte after it (as far as the tape holds it)
    std::vector<uint8_t> name; // codes
    RecordingKind kind = RecordingKind::unknown;
    uint8_t type = 0;          // the byte after the header
    uint16_t load_address = 0; // memory recordings: where the data goes
    size_t length = 0;         // the data length the recording gives
    std::vector<uint8_t> data; // the data (a program's bytes), as far as the tape holds it
    bool whole = false;        // every field there and every check right
    std::string problem;       // when not whole: what is wrong
    size_t problem_offset = 0; // and where
};

// Every recording on the tape, in order.
std::vector<Recording> recordings_find(std::span<const uint8_t> tape);

// The program of a BASIC recording, read line by line (see basic_program_read).
ProgramRead recording_program(const Recording& r);

// The BASIC a recording's program lists as.
BasicVersion recording_basic(const Recording& r);

// The name a BASIC gives a recording from its text: spaces left out; nullopt when more than 5
// codes remain or one is a carriage return.
std::optional<std::vector<uint8_t>> recording_name(std::span<const uint8_t> typed);

// A recording's bytes as the firmware writes them. The program must be at most 32,767 bytes;
// the memory data 1 to 65,535 bytes that end at or below $FFFF.
std::vector<uint8_t> recording_of_program(std::span<const uint8_t> name,
                                          std::span<const uint8_t> program);
std::vector<uint8_t> recording_of_memory(std::span<const uint8_t> name, uint16_t load_address,
                                         std::span<const uint8_t> data);

// "BASIC", "BASIC 8K", "MEMORY", "UNKNOWN".
const char* recording_kind_name(RecordingKind k);
