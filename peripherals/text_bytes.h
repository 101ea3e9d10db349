// Characters of a host text (Unicode) as the bytes the keyboard simulation types: the machine's
// texts are 8-bit, in the Windows-1252 code page, so ASCII and Latin-1 characters are their own
// code and the code page's $80-$9F characters (the euro sign, curly quotes, dashes) theirs.
//
// Both the typing of texts (clipboard, files dropped on the window) and the keyboard's symbolic
// mode go through this one lookup, then through keyboard_simulation_code for the machine code.
#pragma once

#include <string>
#include <string_view>

// The byte of a character, or -1 when the code page has none.
int text_byte_of_char(char32_t c);

// A whole text; characters without a byte become '?'.
std::string text_bytes_of(std::u32string_view text);
