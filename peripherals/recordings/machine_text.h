// The machine's character codes as text, for listings that leave the emulator and come back.
//
// A code reads as the glyph the terminal shows for it: $20-$5F as ASCII ($5E is the up arrow,
// written "^" as it is typed), $C1-$DA as the lower-case letters, $DB-$DF as "{|}~`", the
// semigraphic glyphs ($A0-$BF, which the keyboard gives, and $60-$7F, $E0-$FF, which show the
// same) as the Unicode box-drawing, block and shade characters nearest them, the solid 5 x 7
// block ($C0) as "▮", $80-$9F (shown as @, A-Z, [, \, ], ^, _) as those characters, and a
// control code $00-$1F as its Unicode control picture (U+2400 on).
//
// Text becomes codes the other way round, one code a character: ASCII $20-$5F as it is (and
// "↑" as $5E), a-z and "{|}~`" as $C1-$DF, the semigraphic characters as $A0-$BF, "▮" as $C0,
// control characters as their codes (which line entry then drops). A text that is not valid
// UTF-8 is taken as 8-bit codes, as the keyboard simulation types a file: bytes from $7F as
// they are, the rest as above. Any other character has no code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The UTF-8 text of one code.
std::string machine_char_text(uint8_t code);

// The UTF-8 text of a run of codes.
std::string machine_text(std::span<const uint8_t> codes);

// The code a Unicode character is typed as, if any.
std::optional<uint8_t> machine_code_of(char32_t c);

// A text as codes. On a character without a code: `codes` up to it, and `bad` set to that
// character (as UTF-8) with its byte offset in the text.
struct MachineCodes {
    std::vector<uint8_t> codes;
    std::optional<std::string> bad;
    size_t bad_offset = 0;
};
MachineCodes machine_codes(std::string_view text);
