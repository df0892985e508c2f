// Percent-encoding of URL components, byte by byte.
#pragma once

#include <string>
#include <string_view>

namespace quiverbed {

// The characters a URL component never needs to escape: letters, digits, "-", ".", "_" and "~".
inline constexpr std::string_view kUnreservedURLCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";

// Every byte outside `allowed` as "%" and two upper-case hex digits; UTF-8 text is escaped byte by byte.
std::string percentEncode(std::string_view text, std::string_view allowed);

// Every "%" followed by two hex digits replaced by the byte they name; anything else kept as it is. The
// result may not be UTF-8.
std::string percentDecode(std::string_view text);

}  // namespace quiverbed
