/*
 * Keeps labels for 16-bit addresses in two linked indexes and reads them from plain symbol text or
 * an assembler listing. `by_name_` maps the upper-case name to the spelling as given and its
 * address; `by_address_` maps the address back to that key, and several names may share one
 * address. Every change has to touch both, because lookups by address follow the key into
 * `by_name_` with `at`, which throws if the entry is gone. The text readers feed `define`, and
 * `parse_address_text` turns typed names or hex into addresses through the same table.
 */
#include "debugger/symbols.h"

#include <cctype>
#include <cstdio>
#include <set>

namespace {

constexpr size_t max_name_length = 31;

// Makes the lookup key, so that "getkey" and "GETKEY" are one symbol. The unsigned char cast is
// needed because `toupper` is undefined for negative values, which a plain char can hold.
std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool is_name_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Splits on blanks.
std::vector<std::string_view> words(std::string_view s) {
    // The pieces are views into the caller's text and hold only as long as that text does.
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        size_t start = i;
        while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        if (i > start) out.push_back(s.substr(start, i - start));
    }
    return out;
}

// 1 to 4 hex digits, optionally after `$` (or `0x`), nothing else.
std::optional<uint16_t> parse_hex_word(std::string_view s) {
    if (!s.empty() && s.front() == '$')
        s.remove_prefix(1);
    else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        s.remove_prefix(2);
    // Also rejects a lone "$", which is empty once the prefix is gone. Four digits at most keep
    // `v` within $FFFF, so the final cast loses nothing.
    if (s.empty() || s.size() > 4) return std::nullopt;
    unsigned v = 0;
    for (char c : s) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        v = v * 16 +
            static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c))
                                      ? c - '0'
                                      : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10);
    }
    return static_cast<uint16_t>(v);
}

// Calls `f` with line numbers from 1 and the text without its line ending, LF or CR LF. Blank
// lines inside the text are passed on too, which keeps the numbers true to the text.
template <typename F> void for_each_line(std::string_view text, F f) {
    int number = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        ++number;
        // A final newline leaves an empty rest at the end of the text; it is not reported as
        // another line.
        if (!(end == text.size() && line.empty())) f(number, line);
        pos = end + 1;
    }
}

// ` C9DB   Abs GETKEY` (a flag character may stand before the address): name and address.
std::optional<std::pair<std::string_view, uint16_t>> listing_symbol_line(std::string_view line) {
    if (line.empty()) return std::nullopt;
    // The flag column is dropped unread, otherwise a flag would join the address into a
    // five-character word and fail the test below.
    std::string_view rest = line.substr(1);
    auto w = words(rest);
    if (w.size() != 3 || w[1] != "Abs" || w[0].size() != 4) return std::nullopt;
    auto address = parse_hex_word(w[0]);
    if (!address || !valid_symbol_name(w[2])) return std::nullopt;
    return std::pair{w[2], *address};
}

} // namespace

// Accepts 1 to 31 letters, digits, "_" or ".", not starting with a digit. A name such as "FACE" is
// therefore valid although it also reads as hex; `parse_address_text` settles which one wins.
bool valid_symbol_name(std::string_view name) {
    if (name.empty() || name.size() > max_name_length) return false;
    if (std::isdigit(static_cast<unsigned char>(name.front()))) return false;
    for (char c : name)
        if (!is_name_char(c)) return false;
    return true;
}

// Takes `key` out of both indexes; it must already be upper case. The address entry goes first,
// since finding it needs the address stored under the name. Other names at the same address stay.
void SymbolTable::unlink(const std::string& key) {
    auto it = by_name_.find(key);
    if (it == by_name_.end()) return;
    auto range = by_address_.equal_range(it->second.address);
    for (auto a = range.first; a != range.second; ++a) {
        if (a->second == key) {
            by_address_.erase(a);
            break;
        }
    }
    by_name_.erase(it);
}

bool SymbolTable::define(std::string_view name, uint16_t address) {
    if (!valid_symbol_name(name)) return false;
    std::string key = upper(name);
    // A second definition moves the name: without this the `emplace` below would keep the old
    // entry, and the old address would go on listing the name.
    unlink(key);
    by_name_.emplace(key, Entry{std::string(name), address});
    by_address_.emplace(address, key);
    return true;
}

bool SymbolTable::rename(std::string_view from, std::string_view to) {
    std::string from_key = upper(from), to_key = upper(to);
    auto it = by_name_.find(from_key);
    if (it == by_name_.end() || !valid_symbol_name(to)) return false;
    // A name taken by another symbol is refused, whereas `define` would replace it. Equal keys
    // pass, so "getkey" can become "GetKey".
    if (to_key != from_key && by_name_.count(to_key)) return false;
    // Copied out because erasing the entry below invalidates `it`.
    uint16_t address = it->second.address;
    // Keep the renamed label's place among the names of its address.
    auto range = by_address_.equal_range(address);
    for (auto a = range.first; a != range.second; ++a)
        if (a->second == from_key) a->second = to_key;
    by_name_.erase(it);
    by_name_.emplace(to_key, Entry{std::string(to), address});
    return true;
}

bool SymbolTable::remove(std::string_view name) {
    std::string key = upper(name);
    if (!by_name_.count(key)) return false;
    unlink(key);
    return true;
}

void SymbolTable::clear() {
    by_name_.clear();
    by_address_.clear();
}

void SymbolTable::add_all(const BuiltinSymbol* symbols, int count) {
    for (int i = 0; i < count; ++i) define(symbols[i].name, symbols[i].address);
}

// Walks by address so that names sharing an address arrive in their existing order. A name already
// present here moves to the address it has in `other`.
void SymbolTable::add_all(const SymbolTable& other) {
    for (const auto& [address, key] : other.by_address_)
        define(other.by_name_.at(key).name, address);
}

std::optional<uint16_t> SymbolTable::address_of(std::string_view name) const {
    auto it = by_name_.find(upper(name));
    if (it == by_name_.end()) return std::nullopt;
    return it->second.address;
}

// The pointer leads into the table and is good until that name is redefined, renamed or removed.
const std::string* SymbolTable::label_at(uint16_t address) const {
    auto it = by_address_.find(address);
    if (it == by_address_.end()) return nullptr;
    return &by_name_.at(it->second).name;
}

// Names an address by the nearest label at or below it: with GETKEY at $C9DB, $C9DE gives
// "GETKEY+3", the offset in decimal. Empty when no label lies below or the distance exceeds
// `max_offset`.
std::string SymbolTable::describe(uint16_t address, int max_offset) const {
    // The first entry above `address`; the one before it is the nearest at or below, and at
    // `begin` there is none.
    auto it = by_address_.upper_bound(address);
    if (it == by_address_.begin()) return {};
    --it;
    int offset = address - it->first;
    if (offset > max_offset) return {};
    // The first name given to that address.
    auto first = by_address_.lower_bound(it->first);
    const std::string& name = by_name_.at(first->second).name;
    if (offset == 0) return name;
    char buf[16];
    std::snprintf(buf, sizeof buf, "+%d", offset);
    return name + buf;
}

std::string SymbolTable::to_text() const {
    std::string out;
    for (const auto& [address, key] : by_address_) {
        // Exactly large enough: " $C9DB\n" is seven characters plus the terminator.
        char buf[8];
        std::snprintf(buf, sizeof buf, " $%04X\n", address);
        out += by_name_.at(key).name;
        out += buf;
    }
    return out;
}

SymbolReadReport read_symbol_text(std::string_view text, SymbolTable& into) {
    SymbolReadReport report;
    // The marker decides for the whole text. In a listing, lines that are not symbol entries are
    // skipped silently; in plain text they are reported as bad.
    bool listing = text.find("Crasm ") != std::string_view::npos;
    for_each_line(text, [&](int number, std::string_view raw) {
        if (listing) {
            if (auto sym = listing_symbol_line(raw)) {
                into.define(sym->first, sym->second);
                ++report.added;
            }
            return;
        }
        std::string_view line = trim(raw);
        if (line.empty() || line.front() == ';' || line.front() == '#') return;
        auto w = words(line);
        std::optional<uint16_t> address;
        // Accepted forms are "GETKEY $C9DB", "GETKEY = C9DB" and "GETKEY equ 0xC9DB"; any other
        // word count leaves `address` empty and the line is reported.
        if (w.size() == 2)
            address = parse_hex_word(w[1]);
        else if (w.size() == 3 && (w[1] == "=" || upper(w[1]) == "EQU"))
            address = parse_hex_word(w[2]);
        if (!address || !valid_symbol_name(w[0])) {
            report.bad_lines.push_back({number, std::string(raw)});
            return;
        }
        into.define(w[0], *address);
        ++report.added;
    });
    return report;
}

// Collects candidate names and the symbol table in one pass and joins them afterwards, because the
// values come last. The result is in upper case, sorted by name and without duplicates; a name
// missing from the table is left out.
std::vector<std::pair<std::string, uint16_t>> listing_code_labels(std::string_view listing) {
    // Source lines start after the address, code and line-number columns: a line whose source
    // field begins in its first column with a name defines that name. The symbol table at the
    // end gives every name's value in upper case.
    std::set<std::string> code_names;
    std::map<std::string, uint16_t> table;
    for_each_line(listing, [&](int, std::string_view line) {
        if (auto sym = listing_symbol_line(line)) {
            table.emplace(upper(sym->first), sym->second);
            return;
        }
        // "C9DB 7D00D3             17  getkey  tst keyflg": the line number, then two blanks.
        if (line.size() < 30) return;
        // The source field starts at column 28. In the example above, stepping back over the two
        // blanks gives 26, and over the digits of "17" gives 24, where a blank must precede the
        // number.
        size_t number_end = 28;
        while (number_end > 0 && line[number_end - 1] == ' ') --number_end;
        size_t number_start = number_end;
        while (number_start > 0 && std::isdigit(static_cast<unsigned char>(line[number_start - 1])))
            --number_start;
        if (number_start == number_end || number_start < 2 || line[number_start - 1] != ' ') return;
        std::string_view source = line.substr(28);
        // An indented instruction has a blank here and defines no label.
        if (source.empty() || !std::isalpha(static_cast<unsigned char>(source.front()))) return;
        size_t name_end = 0;
        while (name_end < source.size() && is_name_char(source[name_end])) ++name_end;
        std::string_view name = source.substr(0, name_end);
        auto after = words(source.substr(name_end));
        if (!after.empty()) {
            std::string op = upper(after[0]);
            // An assigned name is a value, not a place in the code. The next test catches "=5"
            // written without a blank.
            if (op == "=" || op == "EQU" || op.front() == ';') return;
            if (op.front() == '=') return;
        }
        // A label alone on its line, or before an instruction or data: it must carry code
        // bytes or an address in the listing's first column.
        if (!parse_hex_word(trim(line.substr(0, 4)))) return;
        code_names.insert(upper(name));
    });
    std::vector<std::pair<std::string, uint16_t>> out;
    for (const auto& name : code_names) {
        auto it = table.find(name);
        if (it != table.end()) out.emplace_back(name, it->second);
    }
    return out;
}

std::optional<uint16_t> parse_address_text(std::string_view text, const SymbolTable* symbols) {
    std::string_view s = trim(text);
    if (s.empty()) return std::nullopt;
    if (symbols) {
        // Starts at the second character, so a leading sign is not taken as a split after an empty
        // name.
        size_t split = s.find_first_of("+-", 1);
        std::string_view name = trim(s.substr(0, split));
        // Names come before hex: with a label FACE defined, "FACE" means the label, while "$FACE"
        // is still the number, as no name can contain "$".
        if (auto base = symbols->address_of(name)) {
            if (split == std::string_view::npos) return base;
            // The offset is hex even without "$": "GETKEY+10" is 16 bytes on.
            auto offset = parse_hex_word(trim(s.substr(split + 1)));
            if (!offset) return std::nullopt;
            int v = s[split] == '+' ? *base + *offset : *base - *offset;
            // Wraps around memory: a label at $0002 minus 3 gives $FFFF.
            return static_cast<uint16_t>(v);
        }
    }
    return parse_hex_word(s);
}
