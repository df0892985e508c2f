// Interface texts with placeholders: the English text is the key, looked up first, then filled.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quiverleaf {

// Fills "%@" and "%lld" in order, or "%1$@", "%2$lld"... by position, with the arguments as given (integers
// already written out); "%%" is a percent sign. Inserted text is never read for placeholders, so a page's own
// "%@" stays as it is. A placeholder without an argument is left out.
std::string fillPlaceholders(std::string_view format, const std::vector<std::string>& arguments);

// An integer for a "%lld" placeholder: plain decimal, never the user's locale.
std::string integerArgument(std::int64_t value);

// One argument of an interface text: a text, or an integer, written out as integerArgument does.
struct FormatArgument {
    FormatArgument(std::string value) : text(std::move(value)) {}
    FormatArgument(const char* value) : text(value) {}
    template <std::integral Integer>
    FormatArgument(Integer value) : text(integerArgument(static_cast<std::int64_t>(value))),
                                    number(static_cast<std::int64_t>(value)) {}

    std::string text;
    std::optional<std::int64_t> number;
};

// The interface text for `key` in the interface language, filled. The first integer argument picks the language's
// plural form of the text; where the language gives none, the key's own text is filled.
std::string localizedFormat(const std::string& key, const std::vector<FormatArgument>& arguments);

}  // namespace quiverleaf
