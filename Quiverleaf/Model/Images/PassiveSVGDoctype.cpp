/*
 * Cuts a plain svg document type declaration out of the text, or throws when the declaration has
 * another form. strippingDoctype() finds where the declaration ends, and isAllowedDoctype() then
 * walks that slice from its first to its last character with the small scanning helpers, which
 * report a mismatch as npos.
 */
#include "Quiverleaf/Model/Images/PassiveSVGDoctype.h"

#include <optional>

#include "QuiverbedCore/Text/Unicode.h"
#include "Quiverleaf/Model/Images/ImageResourcePolicy.h"

namespace quiverleaf::passive_svg {

namespace {

// The index is used on the original text, which works because ASCII lower-casing leaves each byte
// in its place.
std::size_t findIgnoringCase(std::string_view text, std::string_view needle, std::size_t from = 0) {
    return quiverbed::toASCIILowercase(text).find(quiverbed::toASCIILowercase(needle), from);
}

bool isASCIIWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// A quoted literal of the document type declaration, from its opening quote; the index after it, or npos.
std::size_t skipQuoted(std::string_view text, std::size_t at) {
    // A literal ends at the same quote character that opened it, so the other kind may occur
    // inside.
    if (at >= text.size() || (text[at] != '"' && text[at] != '\'')) return std::string_view::npos;
    auto close = text.find(text[at], at + 1);
    return close == std::string_view::npos ? close : close + 1;
}

std::size_t skipASCIIWhitespace(std::string_view text, std::size_t at) {
    while (at < text.size() && isASCIIWhitespace(text[at])) ++at;
    return at;
}

bool startsWithIgnoringCase(std::string_view text, std::size_t at, std::string_view word) {
    // The length test comes first because substr() throws when its start lies past the end.
    return text.size() >= at + word.size() && quiverbed::equalsASCIICaseInsensitive(text.substr(at, word.size()), word);
}

// "<!DOCTYPE svg>", optionally with a PUBLIC identifier and system literal or a SYSTEM literal alone.
bool isAllowedDoctype(std::string_view declaration) {
    constexpr std::string_view keyword = "<!DOCTYPE";
    if (!startsWithIgnoringCase(declaration, 0, keyword)) return false;
    auto at = skipASCIIWhitespace(declaration, keyword.size());
    // An unmoved index means no white space after the keyword, so "<!DOCTYPEsvg>" is refused.
    if (at == keyword.size() || !startsWithIgnoringCase(declaration, at, "svg")) return false;
    at += 3;
    auto afterName = skipASCIIWhitespace(declaration, at);
    if (afterName > at) {
        at = afterName;
        // White space is required before a literal. Two literals written back to back therefore
        // fail, and external stays npos.
        auto literal = [&](std::size_t from) {
            auto start = skipASCIIWhitespace(declaration, from);
            return start == from ? std::string_view::npos : skipQuoted(declaration, start);
        };
        std::size_t external = std::string_view::npos;
        if (startsWithIgnoringCase(declaration, at, "PUBLIC")) {
            auto identifier = literal(at + 6);
            if (identifier != std::string_view::npos) external = literal(identifier);
        } else if (startsWithIgnoringCase(declaration, at, "SYSTEM")) {
            external = literal(at + 6);
        }
        if (external != std::string_view::npos) at = skipASCIIWhitespace(declaration, external);
    }
    // After a mismatch the index still points at the unread part, so this test fails. For
    // "<!DOCTYPE svg>" the index is 13 and the size 14, which passes.
    return at + 1 == declaration.size() && declaration[at] == '>';
}

}  // namespace

std::string strippingDoctype(std::string_view text) {
    constexpr std::string_view keyword = "<!DOCTYPE";
    auto start = findIgnoringCase(text, keyword);
    if (start == std::string::npos) return std::string(text);
    std::size_t at = start + keyword.size();
    std::optional<std::size_t> close;
    while (at < text.size() && !close) {
        char c = text[at];
        if (c == '"' || c == '\'') {
            // Jumping over a whole literal keeps a '>' or '[' inside it from being read as the end
            // or as a subset.
            auto end = text.find(c, at + 1);
            if (end == std::string_view::npos) throw ImageResourceError::unsafeSVG();
            at = end + 1;
        } else if (c == '[') {
            throw ImageResourceError::unsafeSVG();
        } else if (c == '>') {
            close = at;
        } else {
            ++at;
        }
    }
    if (!close || !isAllowedDoctype(text.substr(start, *close - start + 1))) throw ImageResourceError::unsafeSVG();
    std::string stripped(text.substr(0, start));
    stripped.append(text.substr(*close + 1));
    // Catches a second declaration, and also one that appears when the two halves are joined:
    // "<!DOC<!DOCTYPE svg>TYPE svg>" turns into "<!DOCTYPE svg>".
    if (findIgnoringCase(stripped, keyword) != std::string::npos) throw ImageResourceError::unsafeSVG();
    return stripped;
}

}  // namespace quiverleaf::passive_svg
