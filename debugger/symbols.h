// Symbols: names for addresses, shown by the debugger's listings and accepted wherever it reads
// an address.
//
// What is modelled: a table of labels (a name for one 16-bit address, several names may share
// an address; the first one given is the address's label in listings), the two text forms it
// is read from, and the one form it is saved in:
//   - a symbol file: one `NAME $ADDR` a line (also `NAME = $ADDR`, `NAME EQU $ADDR`, `NAME ADDR`
//     with hex digits and no `$`), blank lines and lines starting with `;` or `#` skipped;
//   - an assembler listing's symbol table (lines such as ` C9DB   Abs GETKEY`); the listing's
//     other lines are passed over without complaint.
// Names are letters, digits, `_` and `.`, not starting with a digit, at most 31 characters;
// they are compared without regard to case and kept as written.
// The built-in firmware's labels come from its listings, filtered at build time to the labels
// of code and data (not constants), and are used only while a built-in image is mapped: a
// user's ROM dump has other addresses.
//
// What is left out: which file is read and when (the debugger decides).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct SymbolLineError {
    int line = 0;     // 1-based
    std::string text; // the line as read
};

struct SymbolReadReport {
    int added = 0;
    std::vector<SymbolLineError> bad_lines; // skipped; everything else was taken
};

// A label as the firmware build embeds it.
struct BuiltinSymbol {
    const char* name;
    uint16_t address;
};

// Whether `name` can be a symbol's name.
bool valid_symbol_name(std::string_view name);

class SymbolTable {
  public:
    // Adds or moves `name` (case-insensitively the same name replaces the old one).
    // Returns false, changing nothing, when the name is not valid.
    bool define(std::string_view name, uint16_t address);
    // Renames a symbol; false when `from` is unknown or `to` invalid or taken by another.
    bool rename(std::string_view from, std::string_view to);
    bool remove(std::string_view name);
    void clear();
    void add_all(const BuiltinSymbol* symbols, int count);
    void add_all(const SymbolTable& other); // other's names win

    std::optional<uint16_t> address_of(std::string_view name) const;
    // The label of exactly this address, or null.
    const std::string* label_at(uint16_t address) const;
    // "NAME" or "NAME+3" for the nearest label at or below `address` no further than
    // `max_offset` bytes; empty when there is none.
    std::string describe(uint16_t address, int max_offset = 255) const;

    bool empty() const { return by_name_.empty(); }
    size_t size() const { return by_name_.size(); }
    // Every symbol, in address order then name order, as `NAME $ADDR` lines.
    std::string to_text() const;

  private:
    struct Entry {
        std::string name;
        uint16_t address;
    };
    std::map<std::string, Entry> by_name_;            // key: upper-case name
    std::multimap<uint16_t, std::string> by_address_; // address -> key, in definition order
    void unlink(const std::string& key);
};

// Reads a symbol file or a listing's symbol table into `into` (see the header).
SymbolReadReport read_symbol_text(std::string_view text, SymbolTable& into);

// The labels of code and data defined in an assembler listing: the names that start a source
// line holding an instruction or a data directive (not `=` or `EQU`), with the addresses of the
// listing's symbol table. Local labels (starting with `.`) are left out.
std::vector<std::pair<std::string, uint16_t>> listing_code_labels(std::string_view listing);

// An address typed by the user: a symbol's name, optionally `+N`/`-N` (hex, `$` allowed), or
// 1 to 4 hex digits with an optional `$`. Anything else gives nullopt: no silent 0.
std::optional<uint16_t> parse_address_text(std::string_view text, const SymbolTable* symbols);
