// Breakpoint conditions: a small expression over the processor's registers and memory that a
// breakpoint must satisfy to stop the machine, such as `A=$0D AND [$00FC]>$10`.
//
// The language, case-insensitive, blanks free:
//   condition := term { OR term }            OR binds weaker than AND
//   term      := factor { AND factor }
//   factor    := ( condition ) | NOT factor | value relation value
//   value     := A | B | D | X | S | SP | PC | CC     registers (D is A:B)
//              | H | I | N | Z | V | C               flags, 0 or 1
//              | [ address ]                         the byte there, read without side effects
//              | number                              $hex, 0xhex, %binary or decimal, 0-65535
//   address   := number | symbol [ (+|-) number ]
//   relation  := = | == | <> | != | < | <= | > | >=  (unsigned comparison)
// `&&`/`||` stand for AND/OR. Words are separated from each other by blanks or punctuation, so
// `A=B` compares two registers; hex numbers always take a `$` or `0x`.
//
// Parsing reports the first fault with its position (0-based) and what was expected, and
// builds nothing; evaluation cannot fail.
#pragma once

#include "core/machine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class SymbolTable;

enum class ConditionFault {
    expected_value,    // a register, flag, [address] or number
    expected_relation, // = <> < <= > >=
    expected_close,    // a ")" or "]"
    expected_address,  // inside [ ]
    number_too_large,  // over 65535 ($FFFF)
    unknown_symbol,    // a name inside [ ] that no symbol has
    trailing_text,     // more after a whole condition
};

struct ConditionError {
    size_t position = 0;
    ConditionFault fault = ConditionFault::expected_value;
};

// English wording of a fault, for tools and tests ("expected a comparison such as A=$0D").
const char* condition_fault_text(ConditionFault fault);

struct ConditionNode;

// A parsed condition; an empty one (default) is always true.
class Condition {
  public:
    Condition() = default;
    bool empty() const { return !root_; }
    // `peek` reads one byte of memory without side effects.
    bool evaluate(const Registers& r, const std::function<uint8_t(uint16_t)>& peek) const;
    const std::string& text() const { return text_; }

  private:
    friend std::variant<Condition, ConditionError> parse_condition(std::string_view,
                                                                   const SymbolTable*);
    std::shared_ptr<const ConditionNode> root_;
    std::string text_;
};

// A blank text gives the empty condition (always true).
std::variant<Condition, ConditionError> parse_condition(std::string_view text,
                                                        const SymbolTable* symbols = nullptr);
