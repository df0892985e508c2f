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
    FormatArgument(Integer value) : text(integerArgument(static_cast<std::int64_t>(value))) {}

    std::string text;
};

// The interface text for `key` in the interface language, filled. A text that counts something is a CountedText.
std::string localizedFormat(const std::string& key, const std::vector<FormatArgument>& arguments);

// A text that counts something, with its "%lld" where the count goes, in both of English's forms: the text for one,
// and the text for any other count, which is also the key its translations are found by. The plural forms of other
// languages are in their tables (a translation with plural forms, under the key); English's are these two.
struct CountedText {
    const char* one;    // "%lld redirect"
    const char* other;  // "%lld redirects"
};

// The rule that picks English's form for a count, as a table's header states a language's.
inline constexpr std::string_view kEnglishPluralRule = "n != 1";

// The counted text for count in the interface language: the form its table gives the count (L10n::translation),
// else the English form the count takes; filled with the count in plain decimal. A negative count takes the form
// of its magnitude.
std::string localizedCount(const CountedText& text, std::int64_t count);

}  // namespace quiverleaf
