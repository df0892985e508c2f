// Which plural form of a translated text a number takes, as a compiled message catalog's header states it
// ("Plural-Forms: nplurals=2; plural=(n != 1);"). The rule is a C expression in n.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quiverleaf::PluralRule {

// The expression after "plural=" on the header's Plural-Forms line; nothing without one.
std::optional<std::string_view> expression(std::string_view header);

// The form index the expression gives for n: integers, n, parentheses, ! * / % + - < <= > >= == != && || and ?:,
// as in C. Nothing for an expression it cannot read or a division by zero.
std::optional<std::uint64_t> formIndex(std::string_view expression, std::uint64_t n);

}  // namespace quiverleaf::PluralRule
