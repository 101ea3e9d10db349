// The keywords of both BASICs and their tokens, generated at build time from tokens.txt beside
// this header, the same file the firmware's token numbers and keyword tables are made from.
// `basic_keywords` is in token order, from $80 with no gap.
#pragma once

#include <cstddef>
#include <cstdint>

enum class KeywordClass { statement, word, function };

struct BasicKeyword {
    uint8_t token;
    const char* text; // as typed and listed: "PRINT", "TAB(", "STR$"
    KeywordClass kind;
    bool in_basic14;  // known to the 14 KB BASIC
    bool in_basic8;   // known to the 8 KB BASIC
    const char* name; // the firmware's name: tok_<name>
};

extern const BasicKeyword basic_keywords[];
extern const size_t basic_keyword_count;
