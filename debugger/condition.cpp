/*
 * Turns condition text into a tree of nodes and evaluates that tree against the registers and
 * memory. The parser is recursive descent with one method per level of binding: OR calls AND,
 * which calls a single factor, which reads the two values of a comparison. A fault at any depth is
 * thrown as an exception and becomes an ordinary error result at the public entry point.
 * Evaluation has two halves that must stay in step with the parser: one gives the truth of logical
 * and comparison nodes, the other the number behind an operand.
 */
#include "debugger/condition.h"

#include "debugger/symbols.h"

#include <cctype>

// The meaning of `value` depends on `kind`, and only logical and comparison nodes have children;
// op_not uses `left` alone. Nodes are const once built, so copies of a Condition can share one
// tree.
struct ConditionNode {
    enum class Kind { number, reg, flag, memory, compare, op_and, op_or, op_not } kind;
    uint32_t value = 0; // number; register or flag index; relation
    std::shared_ptr<const ConditionNode> left, right;
};

namespace {

using Node = std::shared_ptr<const ConditionNode>;
using Kind = ConditionNode::Kind;

enum Reg : uint32_t { reg_a, reg_b, reg_ab, reg_x, reg_s, reg_pc, reg_cc };
enum Relation : uint32_t { rel_eq, rel_ne, rel_lt, rel_le, rel_gt, rel_ge };

// Carries a fault out of the recursion; parse_condition catches it, so it does not reach callers.
struct Failure {
    ConditionError error;
};

// Holds a view of the text, which must outlive the parser. `i_` is the next character to read; it
// moves forward only and does not pass the end.
class Parser {
  public:
    Parser(std::string_view text, const SymbolTable* symbols) : s_(text), symbols_(symbols) {}

    // Each further OR wraps what was read so far, so chains group from the left. `A=1 OR B=2 AND
    // X=3` becomes OR(A=1, AND(B=2, X=3)), because term() takes the AND before control returns
    // here.
    Node condition() {
        Node left = term();
        while (keyword("OR") || symbol("||")) left = binary(Kind::op_or, left, term());
        return left;
    }

    // Without this check `A=1 B=2` would be accepted as `A=1`; here it fails at position 4, the
    // start of the second comparison.
    void finish() {
        blanks();
        if (i_ < s_.size()) fail(ConditionFault::trailing_text);
    }

  private:
    std::string_view s_;
    const SymbolTable* symbols_;
    size_t i_ = 0;

    [[noreturn]] void fail(ConditionFault fault, size_t at) { throw Failure{{at, fault}}; }
    // Skips blanks first, so the reported position is that of the offending character and not of
    // the gap before it.
    [[noreturn]] void fail(ConditionFault fault) {
        blanks();
        fail(fault, i_);
    }

    void blanks() {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
    }
    static bool word_char(char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
    }
    // The word at the position, without taking it.
    std::string_view peek_word() {
        blanks();
        size_t j = i_;
        while (j < s_.size() && word_char(s_[j])) ++j;
        return s_.substr(i_, j - i_);
    }
    // Only `a` is folded to upper case; `b` must already be upper case or nothing matches.
    static bool same(std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (size_t k = 0; k < a.size(); ++k)
            if (std::toupper(static_cast<unsigned char>(a[k])) != b[k]) return false;
        return true;
    }
    // Compares the whole word, so a word such as `ORDER` is not taken for OR. On a mismatch only
    // blanks have been consumed, and another alternative can be tried.
    bool keyword(const char* upper) {
        std::string_view w = peek_word();
        if (!same(w, upper)) return false;
        i_ += w.size();
        return true;
    }
    // Matches a prefix with no regard to what follows, so callers must try longer symbols before
    // shorter ones that begin the same way.
    bool symbol(std::string_view sym) {
        blanks();
        if (s_.substr(i_, sym.size()) != sym) return false;
        i_ += sym.size();
        return true;
    }

    static Node leaf(Kind kind, uint32_t value) {
        auto n = std::make_shared<ConditionNode>();
        n->kind = kind;
        n->value = value;
        return n;
    }
    static Node binary(Kind kind, Node left, Node right, uint32_t value = 0) {
        auto n = std::make_shared<ConditionNode>();
        n->kind = kind;
        n->value = value;
        n->left = std::move(left);
        n->right = std::move(right);
        return n;
    }

    Node term() {
        Node left = factor();
        while (keyword("AND") || symbol("&&")) left = binary(Kind::op_and, left, factor());
        return left;
    }

    // NOT applies to one factor only: `NOT A=1 AND B=2` means (NOT A=1) AND B=2. Brackets enclose
    // a whole condition, not a value, so `(A)=1` fails at the `)` for want of a relation.
    Node factor() {
        if (keyword("NOT") || (peek_char() == '!' && !next_is('='))) {
            if (peek_char() == '!') ++i_;
            return binary(Kind::op_not, factor(), nullptr);
        }
        blanks();
        if (symbol("(")) {
            Node inner = condition();
            if (!symbol(")")) fail(ConditionFault::expected_close);
            return inner;
        }
        Node left = value();
        uint32_t relation = 0;
        // The two-character relations come first. If `<` were tried before `<=`, `A<=5` would take
        // the `<` and then find `=` where a value belongs.
        if (symbol("==") || symbol("="))
            relation = rel_eq;
        else if (symbol("<>") || symbol("!="))
            relation = rel_ne;
        else if (symbol("<="))
            relation = rel_le;
        else if (symbol(">="))
            relation = rel_ge;
        else if (symbol("<"))
            relation = rel_lt;
        else if (symbol(">"))
            relation = rel_gt;
        else
            fail(ConditionFault::expected_relation);
        return binary(Kind::compare, left, value(), relation);
    }

    char peek_char() {
        blanks();
        return i_ < s_.size() ? s_[i_] : '\0';
    }
    bool next_is(char c) { return i_ + 1 < s_.size() && s_[i_ + 1] == c; }

    // A number at the position, or nullopt when none starts there.
    std::optional<uint32_t> number() {
        blanks();
        size_t start = i_;
        int base = 10;
        if (i_ < s_.size() && s_[i_] == '$') {
            base = 16;
            ++i_;
        } else if (i_ < s_.size() && s_[i_] == '%') {
            base = 2;
            ++i_;
        } else if (i_ + 1 < s_.size() && s_[i_] == '0' &&
                   (s_[i_ + 1] == 'x' || s_[i_ + 1] == 'X')) {
            base = 16;
            i_ += 2;
        } else if (i_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[i_]))) {
            return std::nullopt;
        }
        size_t digits = i_;
        uint64_t v = 0;
        while (i_ < s_.size()) {
            int c = std::toupper(static_cast<unsigned char>(s_[i_]));
            int d = std::isdigit(c) ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : 99;
            // The 99 given to non-digits ends the number in any base. A letter also ends a decimal
            // number, since A counts as 10.
            if (d >= base) break;
            v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
            // Testing after each digit keeps `v` small however long the text is, so it cannot
            // overflow: 65535 passes, 65536 fails on its last digit.
            if (v > 0xFFFF) fail(ConditionFault::number_too_large, start);
            ++i_;
        }
        if (i_ == digits) fail(ConditionFault::expected_value, start);
        // A number must not run into a word: `12A` stops at the A and is refused as a whole, with
        // the position of its first digit.
        if (i_ < s_.size() && word_char(s_[i_])) fail(ConditionFault::expected_value, start);
        return static_cast<uint32_t>(v);
    }

    Node value() {
        blanks();
        size_t start = i_;
        if (symbol("[")) {
            uint32_t address = memory_address();
            if (!symbol("]")) fail(ConditionFault::expected_close);
            return leaf(Kind::memory, address);
        }
        // Numbers are tried before names. There is no clash, as hex needs its prefix: `A` is the
        // register and `$A` is ten.
        if (auto n = number()) return leaf(Kind::number, *n);
        std::string_view w = peek_word();
        static constexpr struct {
            const char* name;
            Kind kind;
            uint32_t value;
        } names[] = {
            {"A", Kind::reg, reg_a},   {"B", Kind::reg, reg_b},   {"D", Kind::reg, reg_ab},
            {"X", Kind::reg, reg_x},   {"S", Kind::reg, reg_s},   {"SP", Kind::reg, reg_s},
            {"PC", Kind::reg, reg_pc}, {"CC", Kind::reg, reg_cc}, {"H", Kind::flag, cc_h},
            {"I", Kind::flag, cc_i},   {"N", Kind::flag, cc_n},   {"Z", Kind::flag, cc_z},
            {"V", Kind::flag, cc_v},   {"C", Kind::flag, cc_c},
        };
        for (const auto& n : names) {
            if (same(w, n.name)) {
                i_ += w.size();
                return leaf(n.kind, n.value);
            }
        }
        fail(ConditionFault::expected_value, start);
    }

    // An offset is accepted only after a symbol; `[$10+1]` fails because `]` is expected right
    // after the number. Offsets follow the number rules of this language, so `+10` adds ten and
    // `+$10` adds sixteen.
    uint32_t memory_address() {
        if (auto n = number()) return *n;
        blanks();
        size_t start = i_;
        std::string_view w = peek_word();
        if (w.empty()) fail(ConditionFault::expected_address);
        // With no symbol table every name is reported as unknown.
        std::optional<uint16_t> base = symbols_ ? symbols_->address_of(w) : std::nullopt;
        if (!base) fail(ConditionFault::unknown_symbol, start);
        i_ += w.size();
        int32_t address = *base;
        if (symbol("+")) {
            auto n = number();
            if (!n) fail(ConditionFault::expected_address);
            address += static_cast<int32_t>(*n);
        } else if (symbol("-")) {
            auto n = number();
            if (!n) fail(ConditionFault::expected_address);
            address -= static_cast<int32_t>(*n);
        }
        // The sum is kept signed and wraps to 16 bits here: a symbol at $0010 less $20 gives
        // $FFF0.
        return static_cast<uint16_t>(address);
    }
};

// Operands are widened to 32 bits without sign, so 8-bit and 16-bit values compare directly: A
// holding $FF is less than $0100. A flag gives 1 or 0, not its mask, which lets `Z=1` work for
// every flag.
uint32_t value_of(const ConditionNode& n, const Registers& r,
                  const std::function<uint8_t(uint16_t)>& peek) {
    switch (n.kind) {
    case Kind::number: return n.value;
    case Kind::flag: return (r.cc & n.value) ? 1 : 0;
    case Kind::memory: return peek(static_cast<uint16_t>(n.value));
    case Kind::reg:
        switch (n.value) {
        case reg_a: return r.a;
        case reg_b: return r.b;
        case reg_ab: return reg_d(r);
        case reg_x: return r.x;
        case reg_s: return r.s;
        case reg_pc: return r.pc;
        default: return r.cc;
        }
    default: return 0;
    }
}

// AND and OR stop as soon as the left side decides, so `peek` may not be called for the right
// side.
bool truth(const ConditionNode& n, const Registers& r,
           const std::function<uint8_t(uint16_t)>& peek) {
    switch (n.kind) {
    case Kind::op_and: return truth(*n.left, r, peek) && truth(*n.right, r, peek);
    case Kind::op_or: return truth(*n.left, r, peek) || truth(*n.right, r, peek);
    case Kind::op_not: return !truth(*n.left, r, peek);
    case Kind::compare: {
        uint32_t a = value_of(*n.left, r, peek), b = value_of(*n.right, r, peek);
        switch (n.value) {
        case rel_eq: return a == b;
        case rel_ne: return a != b;
        case rel_lt: return a < b;
        case rel_le: return a <= b;
        case rel_gt: return a > b;
        default: return a >= b;
        }
    }
    default: return false;
    }
}

} // namespace

const char* condition_fault_text(ConditionFault fault) {
    switch (fault) {
    case ConditionFault::expected_value:
        return "expected a register, a flag, [address] or a number";
    case ConditionFault::expected_relation: return "expected = <> < <= > or >=";
    case ConditionFault::expected_close: return "expected a closing bracket";
    case ConditionFault::expected_address: return "expected an address";
    case ConditionFault::number_too_large: return "number larger than $FFFF";
    case ConditionFault::unknown_symbol: return "no symbol has this name";
    case ConditionFault::trailing_text: return "expected AND, OR or the end";
    }
    return "";
}

// No tree means no condition, which holds without touching registers or memory.
bool Condition::evaluate(const Registers& r, const std::function<uint8_t(uint16_t)>& peek) const {
    return !root_ || truth(*root_, r, peek);
}

std::variant<Condition, ConditionError> parse_condition(std::string_view text,
                                                        const SymbolTable* symbols) {
    Condition c;
    bool blank = true;
    for (char ch : text)
        if (!std::isspace(static_cast<unsigned char>(ch))) blank = false;
    if (blank) return c;
    try {
        Parser p(text, symbols);
        Node root = p.condition();
        p.finish();
        // The tree and text are stored only after finish() has accepted the whole input, so a
        // fault leaves no half-built condition.
        c.root_ = std::move(root);
        c.text_ = std::string(text);
        return c;
    } catch (const Failure& f) {
        return f.error;
    }
}
