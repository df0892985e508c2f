/*
 * Cuts the plural expression out of a catalog header and evaluates it for one number while reading
 * it, without building a tree. Each precedence level is a method that reads its operands through
 * the next tighter level, and parentheses lead back to the loosest one. The methods share a read
 * position and a failure flag; once the flag is set no further operator is taken, and the result
 * is dropped at the end.
 */
#include "Quiverleaf/Model/Localization/PluralRule.h"

#include <cctype>

namespace quiverleaf::PluralRule {

namespace {

constexpr std::string_view kPluralFormsField = "Plural-Forms:";
constexpr std::string_view kPluralAssignment = "plural=";
// Deeper nesting than any language's rule is taken as no rule: the evaluator recurses once per level.
constexpr int kMaximumDepth = 64;

// A recursive-descent evaluator over the C operators, lowest precedence first. Both branches of ?: and both sides
// of && and || are read, so that the whole expression is checked; n alone has no side effects.
class Evaluator {
public:
    Evaluator(std::string_view text, std::uint64_t n) : text_(text), n_(n) {}

    // Text left over after a complete expression makes the whole rule unreadable, so "n 1" gives
    // nothing rather than n.
    std::optional<std::uint64_t> run() {
        auto value = conditional();
        skipSpace();
        if (failed_ || at_ != text_.size()) return std::nullopt;
        return value;
    }

private:
    // Each branch is read by this same method, which makes ?: group to the right as in C. For
    // "n==1 ? 0 : n==2 ? 1 : 2" with n = 2 the outer condition is 0, and the inner conditional
    // supplies 1.
    std::uint64_t conditional() {
        if (++depth_ > kMaximumDepth) return fail();
        const auto condition = logicalOr();
        std::uint64_t value = condition;
        if (take("?")) {
            const auto whenTrue = conditional();
            if (!take(":")) return fail();
            const auto whenFalse = conditional();
            value = condition ? whenTrue : whenFalse;
        }
        // Leaving a level gives its depth back, so the limit applies to nesting and not to the
        // number of conditionals in a row. The failing returns skip this, as nothing is evaluated
        // after them.
        --depth_;
        return value;
    }
    std::uint64_t logicalOr() {
        // In the loop the new operand is called on the left of the C++ operator. With value first,
        // short-circuiting would skip the call and leave the operand's text unread.
        auto value = logicalAnd();
        while (take("||")) value = (logicalAnd() || value) ? 1 : 0;
        return value;
    }
    std::uint64_t logicalAnd() {
        auto value = equality();
        while (take("&&")) value = (equality() && value) ? 1 : 0;
        return value;
    }
    // Results are 0 or 1 and feed the next comparison from the left, as in C: "2 == 2 == 1"
    // compares 1 with 1 and gives 1.
    std::uint64_t equality() {
        auto value = relation();
        while (true) {
            if (take("==")) value = value == relation();
            else if (take("!=")) value = value != relation();
            else return value;
        }
    }
    std::uint64_t relation() {
        auto value = additive();
        while (true) {
            if (take("<=")) value = value <= additive();
            else if (take(">=")) value = value >= additive();
            else if (take("<")) value = value < additive();
            else if (take(">")) value = value > additive();
            else return value;
        }
    }
    // The arithmetic is unsigned 64-bit, so a difference below zero wraps around to a large value
    // instead of turning negative.
    std::uint64_t additive() {
        auto value = multiplicative();
        while (true) {
            if (take("+")) value += multiplicative();
            else if (take("-")) value -= multiplicative();
            else return value;
        }
    }
    std::uint64_t multiplicative() {
        auto value = unary();
        while (true) {
            if (take("*")) {
                value *= unary();
            } else if (take("/") || take("%")) {
                // take has just moved past the operator, so the character before the position
                // tells which one it was. This has to be read before unary moves the position on.
                const bool remainder = text_[at_ - 1] == '%';
                const auto divisor = unary();
                // Because both branches of a conditional are evaluated, a zero divisor fails the
                // rule even in the branch that is not chosen.
                if (divisor == 0) return fail();
                value = remainder ? value % divisor : value / divisor;
            } else {
                return value;
            }
        }
    }
    std::uint64_t unary() {
        if (take("!")) return unary() == 0 ? 1 : 0;
        return primary();
    }
    std::uint64_t primary() {
        skipSpace();
        if (take("(")) {
            // Going back to conditional lets parentheses hold a whole expression and counts them
            // towards the depth limit.
            const auto value = conditional();
            if (!take(")")) return fail();
            return value;
        }
        if (take("n")) return n_;
        if (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) {
            std::uint64_t value = 0;
            while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) {
                value = value * 10 + static_cast<std::uint64_t>(text_[at_++] - '0');
            }
            return value;
        }
        return fail();
    }

    void skipSpace() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
    }
    // Takes the operator when it comes next; "<" is not taken from "<=", nor "!" from "!=".
    bool take(std::string_view symbol) {
        skipSpace();
        if (failed_ || !text_.substr(at_).starts_with(symbol)) return false;
        const auto after = at_ + symbol.size();
        // Without this check the "!" in "!=" or the "<" in "<=" could be taken alone, leaving a
        // stray "=" behind.
        if ((symbol == "<" || symbol == ">" || symbol == "!") && after < text_.size() && text_[after] == '=') {
            return false;
        }
        at_ = after;
        return true;
    }
    // Moving to the end of the text leaves no digit to read, and the flag makes take refuse, so
    // all the loops above unwind. The 0 is a placeholder that run discards.
    std::uint64_t fail() {
        failed_ = true;
        at_ = text_.size();
        return 0;
    }

    std::string_view text_;
    std::uint64_t n_;
    std::size_t at_ = 0;
    int depth_ = 0;
    bool failed_ = false;
};

}  // namespace

std::optional<std::string_view> expression(std::string_view header) {
    const auto field = header.find(kPluralFormsField);
    if (field == std::string_view::npos) return std::nullopt;
    auto line = header.substr(field + kPluralFormsField.size());
    // The search for the assignment stays on this header line, so a later field cannot supply it.
    line = line.substr(0, line.find('\n'));
    // In "nplurals=2; plural=(n != 1);" the first word does not match, since an "s" stands before
    // its "=". The result here is "(n != 1)".
    const auto assignment = line.find(kPluralAssignment);
    if (assignment == std::string_view::npos) return std::nullopt;
    auto rule = line.substr(assignment + kPluralAssignment.size());
    // Without a ';' the rule runs to the end of the line.
    return rule.substr(0, rule.find(';'));
}

std::optional<std::uint64_t> formIndex(std::string_view expression, std::uint64_t n) {
    return Evaluator(expression, n).run();
}

}  // namespace quiverleaf::PluralRule
