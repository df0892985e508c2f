/*
 * Splits a Content-Type value into a lower-cased essence and an optional charset. The part before
 * the first semicolon must be two tokens around a slash, or the whole value is refused. After that
 * the parameters are scanned leniently with one index, and nothing found in them makes the parse
 * fail.
 */
#include "QuiverbedCore/Net/MediaType.h"

#include "QuiverbedCore/Net/HTTPSyntax.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed {

std::optional<MediaType> parseMediaType(std::string_view contentType) {
    std::string_view text = contentType;
    auto semicolon = text.find(';');
    auto essence = HTTPSyntax::trimmed(text.substr(0, semicolon), HTTPSyntax::isWhitespace);
    auto slash = essence.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    auto type = essence.substr(0, slash);
    auto subtype = essence.substr(slash + 1);
    if (!HTTPSyntax::isToken(type) || !HTTPSyntax::isToken(subtype)) return std::nullopt;

    MediaType result{toASCIILowercase(essence), std::nullopt};
    std::size_t i = semicolon == std::string_view::npos ? text.size() : semicolon + 1;
    // Each parameter is "name=value" or "name=\"quoted\""; one pass, every character read once.
    while (i < text.size()) {
        while (i < text.size() && HTTPSyntax::isWhitespace(text[i])) ++i;
        std::size_t nameStart = i;
        while (i < text.size() && text[i] != ';' && text[i] != '=') ++i;
        auto name = toASCIILowercase(text.substr(nameStart, i - nameStart));
        if (i >= text.size()) break;
        if (text[i] == ';') {
            ++i;
            continue;
        }
        ++i;  // "="
        std::string value;
        if (i < text.size() && text[i] == '"') {
            ++i;
            while (i < text.size() && text[i] != '"') {
                // A backslash makes the next character literal, so a quoted a\"b gives a"b. A
                // backslash that is the last character of the text is kept as it stands.
                if (text[i] == '\\' && i + 1 < text.size()) ++i;
                value.push_back(text[i]);
                ++i;
            }
            while (i < text.size() && text[i] != ';') ++i;
        } else {
            std::size_t valueStart = i;
            while (i < text.size() && text[i] != ';') ++i;
            value = std::string(
                HTTPSyntax::trimmed(text.substr(valueStart, i - valueStart), HTTPSyntax::isWhitespace));
        }
        if (i < text.size()) ++i;  // ";"
        // Empty values do not claim the slot: with charset="";charset=utf-8 the second one is
        // stored, and a third would be ignored.
        if (name == "charset" && !result.charset && !value.empty()) result.charset = std::move(value);
    }
    return result;
}

}  // namespace quiverbed
