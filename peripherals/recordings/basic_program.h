// BASIC programs as the two BASICs keep them, and as text: typed lines tokenized exactly as the
// firmware's line entry does, and stored programs spelled out exactly as LIST shows them.
//
// A stored program is what stands in memory from $0501 (both BASICs) up to the first free
// byte, and what a recording carries: lines [link to the next line, 2 bytes, high first][line
// number, 2 bytes][text][0], then a zero link. The text holds each keyword as its one-byte
// token (data/tokens/tokens.txt); string literals, REM text and DATA text keep the typed codes.
//
// Line entry (pg_crunch): a line of at most 128 characters; keywords are recognised wherever they
// stand, spaces or not, the first that fits in token order ("FORM" is FOR and M); "?" is
// PRINT; spaces are kept; inside quotes, after REM, and in DATA up to a colon outside quotes the
// codes are kept as typed; elsewhere lower case becomes upper case and graphic codes are
// dropped (the 14 KB BASIC also folds ASCII lower case, which the keyboard never gives). Then a
// line that starts with a number (up to 63999; spaces between its digits are passed over) is
// stored: it replaces the line of that number, an empty text deletes it. The 8 KB BASIC knows
// one keyword more (MON).
//
// LIST: the number, a space, the text with tokens spelled out except inside quotes, after REM
// and in DATA up to a colon outside quotes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class BasicVersion { basic14, basic8 };

constexpr uint16_t basic_program_start = 0x0501; // where both BASICs keep the first line
constexpr int basic_line_max_chars = 128;        // what line entry takes of a typed line
constexpr unsigned basic_line_number_max = 63999;
constexpr unsigned basic_ram_top_32k = 0x8000; // the first address above 32 KB of RAM

struct BasicLine {
    uint16_t number = 0;
    std::vector<uint8_t> text; // tokenized, without the zero that ends it
    bool operator==(const BasicLine&) const = default;
};

// Lines in ascending order of their numbers.
struct BasicProgram {
    std::vector<BasicLine> lines;
    bool operator==(const BasicProgram&) const = default;
};

// The token of a keyword (as spelled in the keyword list), 0 when there is none.
uint8_t basic_token(std::string_view keyword);
// The highest token a BASIC knows.
uint8_t basic_last_token(BasicVersion v);

// One typed line (machine codes, controls already left out) tokenized in place as the
// firmware's pg_crunch does.
std::vector<uint8_t> basic_crunch(std::span<const uint8_t> typed, BasicVersion v);

// What line entry makes of one typed line.
struct LineEntry {
    enum Kind {
        blank,      // nothing but spaces: ignored
        stored,     // a numbered line: `line` (an empty text deletes that line)
        command,    // no number: the BASIC would run it at once
        bad_number, // a number above 63999: ?SYNTAX ERROR
    };
    Kind kind = blank;
    BasicLine line;
};
LineEntry basic_line_entry(std::span<const uint8_t> typed, BasicVersion v);

// Stores a line as the BASIC does (replacing, or deleting when the text is empty). False, with
// the program unchanged, when it would not fit below `ram_top` (?OUT OF MEMORY).
bool basic_store_line(BasicProgram& p, const BasicLine& line, unsigned ram_top = basic_ram_top_32k);

// The bytes the program takes in memory and on tape, the end marker included.
size_t basic_program_size(const BasicProgram& p);
std::vector<uint8_t> basic_program_bytes(const BasicProgram& p);

// A text listing typed line after line into a new program. Lines end with LF, CR LF or CR;
// control characters in a line are left out, as line entry ignores them. Each line must be a
// program line: one the BASIC would refuse (longer than 128 characters, a number above 63999,
// no number: a command, a character the machine has no code for, or one that no longer fits
// in 32 KB) stops with an error naming the line (counted from 1).
struct ListingError {
    int line = 0;
    std::string message;
};
struct ListingEntry {
    BasicProgram program;
    std::optional<ListingError> error;
};
ListingEntry basic_enter_listing(std::string_view text, BasicVersion v);

// A stored program read back line by line, with the checks the BASICs make before taking a
// loaded program: every line ends with its zero, its link is nonzero, points past the line's
// start and stays inside the program, the numbers ascend, and the end marker ends it.
// `problem` is empty when it holds; otherwise it says what is wrong at byte `problem_offset`,
// and `program` has the lines before that.
struct ProgramRead {
    BasicProgram program;
    std::string problem;
    size_t problem_offset = 0;
    bool ok() const { return problem.empty(); }
};
ProgramRead basic_program_read(std::span<const uint8_t> bytes, uint16_t base = basic_program_start);

// The program a BASIC holds in the machine's memory (the 64 KB the processor sees, at least
// up to $8000), found through the words at $0004 and $0006 (rom/firmware.h); nullopt when
// they point at no program (no BASIC has started).
std::optional<ProgramRead> basic_program_in_memory(std::span<const uint8_t> memory);

// One line as LIST prints it: its codes, or its UTF-8 text.
std::vector<uint8_t> basic_list_codes(const BasicLine& line, BasicVersion v);
std::string basic_list_line(const BasicLine& line, BasicVersion v);
// The whole program as LIST shows it, each line ended by "\n".
std::string basic_listing(const BasicProgram& p, BasicVersion v);

// Whether the program holds a keyword only the 8 KB BASIC knows (the 14 KB BASIC would list
// it as a graphic character): such a program is the 8 KB BASIC's; any other lists the same in
// both.
bool basic_needs_basic8(const BasicProgram& p);
