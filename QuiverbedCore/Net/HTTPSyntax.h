// The character classes of HTTP's grammar that a response head, a media type and a request are read by.
#pragma once

#include <algorithm>
#include <string_view>

namespace quiverbed::HTTPSyntax {

inline bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }
inline bool isWhitespace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

inline bool isTokenCharacter(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c)) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

inline bool isToken(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), isTokenCharacter);
}

inline std::string_view trimmed(std::string_view text, bool (*isSpace)(char)) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace quiverbed::HTTPSyntax
