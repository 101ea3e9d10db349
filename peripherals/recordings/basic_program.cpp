// Tokenizing, storing and listing BASIC programs, step for step as the firmware does it
// (rom/program.asm: pg_crunch, pg_kwmatch, pg_linget, pg_insline, pg_listtxt).
#include "peripherals/recordings/basic_program.h"

#include "data/tokens/token_table.h"
#include "peripherals/recordings/machine_text.h"
#include "rom/firmware.h"

#include <algorithm>
#include <cstring>

namespace {

// pg_crunch's and pg_listtxt's state: in quotes, after REM, in DATA.
constexpr int in_quotes = 1;
// The states are separate bits because they can overlap: a quoted string inside DATA has in_quotes
// and in_data both set, 1 + 4 = 5.
constexpr int in_rem = 2;
constexpr int in_data = 4;

bool known_to(const BasicKeyword& k, BasicVersion v) {
    return v == BasicVersion::basic14 ? k.in_basic14 : k.in_basic8;
}

// Token $80 is entry 0 of the table, $81 entry 1, and so on, which holds only while the table
// stays in token order without gaps. Below $80 the subtraction wraps around, and the first test
// rejects the token.
const BasicKeyword* keyword_of(uint8_t token) {
    size_t i = size_t(token) - 0x80;
    return token >= 0x80 && i < basic_keyword_count ? &basic_keywords[i] : nullptr;
}

// The table is searched on the first call only; the static keeps the answer for the per-character
// loops that ask for it.
uint8_t token_rem() {
    static const uint8_t t = basic_token("REM");
    return t;
}
uint8_t token_data() {
    static const uint8_t t = basic_token("DATA");
    return t;
}
uint8_t token_print() {
    static const uint8_t t = basic_token("PRINT");
    return t;
}

// upcase: the machine's lower case ($C1-$DA) to upper case; the 14 KB BASIC folds ASCII
// lower case too.
uint8_t upcase(uint8_t c, BasicVersion v) {
    // $C1 - $80 = $41, the code of "A".
    if (c >= 0xC1 && c <= 0xDA) return uint8_t(c - 0x80);
    if (v == BasicVersion::basic14 && c >= 0x61 && c <= 0x7A) return uint8_t(c - 0x20);
    return c;
}

bool is_letter(uint8_t c) {
    return c >= 'A' && c <= 'Z';
}

// pg_kwmatch: the first keyword in token order that the codes from `at` spell (compared after
// upcase). Returns its token and length, or 0.
uint8_t keyword_match(std::span<const uint8_t> src, size_t at, BasicVersion v, size_t& length) {
    // The first match wins, not the longest, so the table order decides: a short keyword placed
    // ahead of a longer one that begins with it would hide the longer one. `length` is set only on
    // a match.
    for (size_t i = 0; i < basic_keyword_count; ++i) {
        const BasicKeyword& k = basic_keywords[i];
        if (!known_to(k, v)) continue;
        size_t n = std::strlen(k.text);
        size_t j = 0;
        while (j < n && at + j < src.size() && upcase(src[at + j], v) == uint8_t(k.text[j])) ++j;
        if (j == n) {
            length = n;
            return k.token;
        }
    }
    return 0;
}

void put16(std::vector<uint8_t>& out, unsigned v) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

size_t line_size(const BasicLine& l) {
    // Two bytes of link, two of line number, the text and its closing zero: a 3-byte text takes 8
    // bytes.
    return 4 + l.text.size() + 1;
}

} // namespace

uint8_t basic_token(std::string_view keyword) {
    for (size_t i = 0; i < basic_keyword_count; ++i)
        if (keyword == basic_keywords[i].text) return basic_keywords[i].token;
    return 0;
}

uint8_t basic_last_token(BasicVersion v) {
    uint8_t last = 0;
    // The last known entry is the highest token only because the table is in token order.
    for (size_t i = 0; i < basic_keyword_count; ++i)
        if (known_to(basic_keywords[i], v)) last = basic_keywords[i].token;
    return last;
}

std::vector<uint8_t> basic_crunch(std::span<const uint8_t> typed, BasicVersion v) {
    std::vector<uint8_t> out;
    out.reserve(typed.size());
    int state = 0;
    for (size_t i = 0; i < typed.size();) {
        uint8_t c = typed[i];
        if (c == 0) break; // the line ends at its zero
        // A quote closes a string but means nothing after REM. Only the quote bit is cleared, so
        // DATA "A:B",C goes back to being DATA after the closing quote.
        if (state & (in_quotes | in_rem)) {
            if (!(state & in_rem) && c == '"') state &= ~in_quotes;
            out.push_back(c);
            ++i;
            continue;
        }
        // Quotes are handled before the DATA branch, so that a colon inside a quoted DATA item
        // does not end the DATA.
        if (c == '"') {
            state |= in_quotes;
            out.push_back(c);
            ++i;
            continue;
        }
        if (c == ' ') {
            out.push_back(c);
            ++i;
            continue;
        }
        if (state & in_data) {
            if (c == ':') state = 0; // DATA text ends at a colon outside quotes
            out.push_back(c);
            ++i;
            continue;
        }
        c = upcase(c, v);
        // This test has to follow upcase: the machine's lower case letters also have the high bit
        // set and would be dropped with the graphic codes if it came first.
        if (c & 0x80) { // a graphic code outside quotes
            ++i;
            continue;
        }
        if (c == '?') {
            out.push_back(token_print());
            ++i;
            continue;
        }
        size_t length = 0;
        // The match runs on the typed codes from this position and folds case itself, so it does
        // not depend on the character before: a keyword inside a longer word is found too.
        uint8_t token = is_letter(c) ? keyword_match(typed, i, v, length) : 0;
        if (token) {
            // REM lasts to the end of the line, since no branch clears it: "REMark" becomes the
            // REM token followed by "ark" as typed.
            if (token == token_rem()) state = in_rem;
            if (token == token_data()) state = in_data;
            out.push_back(token);
            i += length;
            continue;
        }
        out.push_back(c);
        ++i;
    }
    return out;
}

LineEntry basic_line_entry(std::span<const uint8_t> typed, BasicVersion v) {
    // The whole line is tokenized before its number is read. This works because digits and spaces
    // outside quotes are copied unchanged.
    std::vector<uint8_t> buf = basic_crunch(typed, v);
    LineEntry e;
    size_t i = 0;
    while (i < buf.size() && buf[i] == ' ') ++i; // ev_chrget skips spaces
    if (i == buf.size()) return e;
    if (buf[i] < '0' || buf[i] > '9') {
        e.kind = LineEntry::command;
        return e;
    }
    // pg_linget: the digits, spaces between and after them passed over ("1 0" is 10); more than
    // 63999 is a syntax error.
    unsigned number = 0;
    for (; i < buf.size() && ((buf[i] >= '0' && buf[i] <= '9') || buf[i] == ' '); ++i) {
        if (buf[i] == ' ') continue;
        number = number * 10 + unsigned(buf[i] - '0');
        // Testing after each digit keeps the sum small: from 63999 the next step gives at most
        // 639999, so the number cannot overflow however many digits follow, and what passes fits
        // in 16 bits.
        if (number > basic_line_number_max) {
            e.kind = LineEntry::bad_number;
            return e;
        }
    }
    e.kind = LineEntry::stored;
    e.line.number = uint16_t(number);
    e.line.text.assign(buf.begin() + long(i), buf.end());
    return e;
}

size_t basic_program_size(const BasicProgram& p) {
    size_t n = 2; // the end marker
    for (const BasicLine& l : p.lines) n += line_size(l);
    return n;
}

bool basic_store_line(BasicProgram& p, const BasicLine& line, unsigned ram_top) {
    // The search relies on the lines being in ascending order, and inserting at the place it finds
    // keeps them so.
    auto at = std::lower_bound(p.lines.begin(), p.lines.end(), line.number,
                               [](const BasicLine& l, uint16_t n) { return l.number < n; });
    bool replaces = at != p.lines.end() && at->number == line.number;
    if (!line.text.empty()) {
        // pg_insline: room is checked when the new line is not shorter than the old one; the
        // variables start right after the program and must stay below the top of RAM.
        long grow = long(line_size(line)) - (replaces ? long(line_size(*at)) : 0);
        long vartab = long(basic_program_start) + long(basic_program_size(p));
        // A replacement of equal length is still checked, a shorter one is not. In an empty
        // program vartab is 1281 + 2 = 1283; a line with 10 bytes of text adds 15, giving 1298,
        // which must stay below ram_top.
        if (grow >= 0 && vartab + grow >= long(ram_top)) return false;
    }
    // This comes after the room check, so a refused line leaves the old one in place. erase
    // invalidates `at` and returns the following position, which is where the new line belongs.
    if (replaces) at = p.lines.erase(at);
    if (!line.text.empty()) p.lines.insert(at, line);
    return true;
}

std::vector<uint8_t> basic_program_bytes(const BasicProgram& p) {
    std::vector<uint8_t> out;
    out.reserve(basic_program_size(p));
    for (const BasicLine& l : p.lines) {
        // The link is the address of the next line: the start, plus the bytes already written,
        // plus this line's size. A first line with 3 bytes of text gets $0501 + 8 = $0509. The
        // last line's link points at the end marker.
        put16(out, unsigned(basic_program_start + out.size() + line_size(l))); // pg_relink
        put16(out, l.number);
        out.insert(out.end(), l.text.begin(), l.text.end());
        out.push_back(0);
    }
    put16(out, 0);
    return out;
}

// Converts the text to machine codes, then gathers them into lines and enters each through
// basic_line_entry and basic_store_line. Lines may come in any order and a repeated number
// replaces the earlier line. After an error the program still holds the lines stored before it.
ListingEntry basic_enter_listing(std::string_view text, BasicVersion v) {
    ListingEntry r;
    MachineCodes codes = machine_codes(text);
    // Line ends: LF, CR LF or CR.
    int line_number = 1;
    std::vector<uint8_t> typed;
    auto fail = [&](std::string message) {
        r.error = ListingError{line_number, std::move(message)};
    };
    auto enter = [&]() {
        // The length counts the typed codes before tokenizing, line number and spaces included:
        // 128 pass, 129 do not.
        if (typed.size() > size_t(basic_line_max_chars)) {
            fail("longer than the " + std::to_string(basic_line_max_chars) +
                 " characters a line may hold (" + std::to_string(typed.size()) + ")");
            return;
        }
        LineEntry e = basic_line_entry(typed, v);
        switch (e.kind) {
        case LineEntry::blank: break;
        case LineEntry::command:
            fail("no line number (the BASIC would run it as a command)");
            break;
        case LineEntry::bad_number:
            fail("a line number above " + std::to_string(basic_line_number_max));
            break;
        case LineEntry::stored:
            if (!basic_store_line(r.program, e.line))
                fail("the program no longer fits in the memory of a 32 KB machine");
            break;
        }
    };
    for (size_t i = 0; i < codes.codes.size() && !r.error; ++i) {
        uint8_t c = codes.codes[i];
        if (c == 0x0D || c == 0x0A) {
            enter();
            // The LF of a CR LF pair is skipped here; otherwise it would end a second, blank line
            // and put the line count off by one.
            if (c == 0x0D && i + 1 < codes.codes.size() && codes.codes[i + 1] == 0x0A) ++i;
            typed.clear();
            ++line_number;
        } else if (c >= 0x20) {
            typed.push_back(c);
        }
    }
    if (r.error) return r;
    // The unconvertible character is reported only after the loop, so an error in a line entered
    // there takes precedence.
    if (codes.bad) {
        line_number =
            1 + int(std::count(text.begin(), text.begin() + long(codes.bad_offset), '\n'));
        // A CR alone also ends a line.
        for (size_t k = 0; k < codes.bad_offset; ++k)
            if (text[k] == '\r' && (k + 1 >= text.size() || text[k + 1] != '\n')) ++line_number;
        fail("the character \"" + *codes.bad + "\" has no code on the machine");
        return r;
    }
    // A last line without a line end has not been entered by the loop.
    if (!typed.empty()) enter();
    return r;
}

ProgramRead basic_program_read(std::span<const uint8_t> bytes, uint16_t base) {
    ProgramRead r;
    size_t n = bytes.size();
    // Reads a word high byte first without checking bounds, so each use needs both bytes known to
    // be there.
    auto word = [&](size_t at) { return unsigned(bytes[at] << 8 | bytes[at + 1]); };
    auto fail = [&](size_t at, std::string text) {
        r.problem = std::move(text);
        r.problem_offset = at;
    };
    // The lines as relinking walks them (a zero link ends the program)...
    std::vector<size_t> starts;
    // Starting at -1 lets line number 0 come first; the test below then refuses equal numbers as
    // well as falling ones.
    long previous = -1;
    for (size_t p = 0;;) {
        if (p + 2 > n) {
            fail(p, "the program ends inside a line's link");
            break;
        }
        if (word(p) == 0) {
            if (p + 2 != n) fail(p + 2, "bytes follow the program's end marker");
            break;
        }
        if (p + 4 > n) {
            fail(p, "the program ends inside a line number");
            break;
        }
        BasicLine line;
        line.number = uint16_t(word(p + 2));
        // When the text would start right at the end of the bytes, the search range is empty and
        // the line is reported as having no end.
        const uint8_t* end = std::find(bytes.data() + p + 4, bytes.data() + n, uint8_t{0});
        if (end == bytes.data() + n) {
            fail(p, "line " + std::to_string(line.number) + " has no end");
            break;
        }
        if (long(line.number) <= previous) {
            fail(p, "line " + std::to_string(line.number) + " follows line " +
                        std::to_string(previous));
            break;
        }
        line.text.assign(bytes.data() + p + 4, end);
        previous = line.number;
        starts.push_back(p);
        // The next line is found from the zero that ends this one, not from the link, so a wrong
        // link does not lead the walk astray; it is caught in the second pass.
        p = size_t(end - bytes.data()) + 1;
        r.program.lines.push_back(std::move(line));
    }
    // ...then each link must point past its line's start and stay inside the program.
    size_t limit = r.ok() ? n - 2 : r.problem_offset;
    for (size_t i = 0; i < starts.size(); ++i) {
        unsigned link = word(starts[i]);
        if (link <= base + starts[i] || link > base + limit) {
            fail(starts[i], "the link of line " + std::to_string(r.program.lines[i].number) +
                                " points outside the program");
            // The bad link lies before any problem the walk found and replaces it, so the lines
            // are cut back to those ahead of the link.
            r.program.lines.resize(i);
            break;
        }
    }
    return r;
}

std::optional<ProgramRead> basic_program_in_memory(std::span<const uint8_t> memory) {
    auto word = [&](unsigned at) { return unsigned(memory[at] << 8 | memory[at + 1]); };
    // This must come before the words are read, since the lambda indexes memory unchecked.
    if (memory.size() < basic_ram_top_32k) return std::nullopt;
    unsigned start = word(basic_program_start_word);
    unsigned end = word(basic_program_end_word);
    // The end is the address after the end marker, so even an empty program needs two bytes: $0501
    // to $0503.
    if (start != basic_program_start || end < start + 2 || end > basic_ram_top_32k)
        return std::nullopt;
    return basic_program_read(memory.subspan(start, end - start));
}

std::vector<uint8_t> basic_list_codes(const BasicLine& line, BasicVersion v) {
    std::vector<uint8_t> out;
    std::string number = std::to_string(line.number);
    out.assign(number.begin(), number.end());
    out.push_back(' ');
    // Codes above this version's last token are not spelled out but copied as they are, and the
    // bound also keeps the keyword_of lookup below inside the table.
    const uint8_t last = basic_last_token(v);
    int state = 0;
    for (uint8_t c : line.text) {
        if (state == 0) {
            if (c == '"') {
                state = in_quotes;
            } else if (c >= 0x80 && c <= last) {
                if (c == token_rem()) state = in_rem;
                if (c == token_data()) state = in_data;
                const char* k = keyword_of(c)->text;
                out.insert(out.end(), k, k + std::strlen(k));
                continue;
            }
        } else if (!(state & in_rem)) {
            // Flipping the bit serves both cases: a plain string goes from 1 to 0, a string in
            // DATA from 4 to 5 and back to 4. The colon test wants in_data alone, so a colon
            // within such a string does not end the DATA.
            if (c == '"')
                state ^= in_quotes;
            else if (c == ':' && state == in_data)
                state = 0;
        }
        out.push_back(c);
    }
    return out;
}

std::string basic_list_line(const BasicLine& line, BasicVersion v) {
    return machine_text(basic_list_codes(line, v));
}

std::string basic_listing(const BasicProgram& p, BasicVersion v) {
    std::string out;
    for (const BasicLine& l : p.lines) out += basic_list_line(l, v) + "\n";
    return out;
}

// Follows quotes, REM and DATA as basic_list_codes does, because the same byte value there is a
// typed character and not a token. The state starts afresh on each line, so an unclosed quote ends
// with its line.
bool basic_needs_basic8(const BasicProgram& p) {
    const uint8_t last14 = basic_last_token(BasicVersion::basic14);
    const uint8_t last8 = basic_last_token(BasicVersion::basic8);
    for (const BasicLine& l : p.lines) {
        int state = 0;
        for (uint8_t c : l.text) {
            if (state == 0) {
                if (c == '"') state = in_quotes;
                // Only the tokens between the two versions' last ones count; a code above both is
                // a keyword in neither.
                if (c > last14 && c <= last8) return true;
                if (c == token_rem()) state = in_rem;
                if (c == token_data()) state = in_data;
            } else if (!(state & in_rem)) {
                if (c == '"')
                    state ^= in_quotes;
                else if (c == ':' && state == in_data)
                    state = 0;
            }
        }
    }
    return false;
}
