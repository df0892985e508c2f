// Interface texts with placeholders: the English text is the key, looked up first, then filled.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quiverleaf {

// Fills "%@" and "%lld" in order, or "%1$@", "%2$lld"... by position, with the arguments as given (integers
// already written out); "%%" is a percent sign. Inserted text is never read for placeholders, so a page's own
// "%@" stays as it is. A placeholder without an argument is left out.
std::string fillPlaceholders(std::string_view format, const std::vector<std::string>& arguments);

// The interface text for `key`, filled.
std::string localizedFormat(const std::string& key, const std::vector<std::string>& arguments);

// An integer for a "%lld" placeholder: plain decimal, never the user's locale.
std::string integerArgument(std::int64_t value);

}  // namespace quiverleaf
