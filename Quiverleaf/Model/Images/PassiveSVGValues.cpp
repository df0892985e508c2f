/*
 * Decides whether a value from an SVG document may stay, and reads its numbers, keeping no state
 * between calls. isPassiveValue lower-cases the value, searches it for forbidden pieces, then has
 * urlArguments collect the reference targets and passes them to isLocalFragment. parseLength and
 * parseNumberList both end in parseNumber, so they agree on what a number is. Text is walked one
 * scalar at a time and must be valid UTF-8. Refusal comes back as false, an absent optional or an
 * empty list.
 */
#include "Quiverleaf/Model/Images/PassiveSVGValues.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <system_error>

#include "QuiverbedCore/Text/Unicode.h"

namespace quiverleaf::passive_svg {

namespace {

// Matched as substrings of the lower-cased value, so an entry with a capital letter would match
// nothing.
constexpr std::array<std::string_view, 10> kForbiddenValueTexts = {
    "@", "\\", "/*", "javascript:", "expression", "var(", "http:", "https:", "file:", "data:",
};

// The scalar that starts at `at` in valid UTF-8, and the index after it.
char32_t scalarAt(std::string_view text, std::size_t& at) {
    auto lead = static_cast<unsigned char>(text[at]);
    int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t scalar = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
    for (int i = 1; i < length && at + i < text.size(); ++i) {
        scalar = (scalar << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    }
    at += static_cast<std::size_t>(length);
    return scalar;
}

std::size_t skipWhiteSpace(std::string_view text, std::size_t at) {
    while (at < text.size()) {
        auto next = at;
        if (!quiverbed::isUnicodeWhiteSpace(scalarAt(text, next))) break;
        at = next;
    }
    return at;
}

std::string_view trimQuotesAndSpaces(std::string_view text) {
    auto trimmable = [](char c) { return c == ' ' || c == '\'' || c == '"'; };
    while (!text.empty() && trimmable(text.front())) text.remove_prefix(1);
    while (!text.empty() && trimmable(text.back())) text.remove_suffix(1);
    return text;
}

// A number as the C library's strtod reads it in the C locale, but only when it covers the whole text.
std::optional<double> parseNumber(std::string_view text) {
    if (text.empty()) return std::nullopt;
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // from_chars takes a minus sign but no plus, so one sign is removed by hand. A second is
    // refused here, or "+-5" would be read as -5.
    if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
    auto format = std::chars_format::general;
    // from_chars wants hexadecimal digits without their prefix. A bare "0x" is too short for this
    // branch and fails below, because its "x" is left over.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        format = std::chars_format::hex;
        if (text.front() == '+' || text.front() == '-') return std::nullopt;
    }
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, format);
    // Both tests are needed: "1e999" is read to its end but is out of range, while "12abc" gives
    // 12 and leaves text over.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return negative ? -value : value;
}

}  // namespace

std::optional<std::vector<std::string_view>> urlArguments(std::string_view value) {
    // ASCII lower-casing keeps every byte in its place, so positions found in the copy hold in the value.
    auto lowered = quiverbed::toASCIILowercase(value);
    std::vector<std::string_view> arguments;
    std::size_t from = 0;
    while (true) {
        auto at = lowered.find("url", from);
        if (at == std::string::npos) return arguments;
        auto open = skipWhiteSpace(lowered, at + 3);
        if (open >= lowered.size() || lowered[open] != '(') return std::nullopt;
        auto close = lowered.find(')', open + 1);
        if (close == std::string::npos) return std::nullopt;
        // Cut from value, not from the lowered copy, which is destroyed on return; the views last
        // as long as the caller's text.
        arguments.push_back(trimQuotesAndSpaces(value.substr(open + 1, close - open - 1)));
        // The search resumes after the parenthesis, so "url(#curl)" yields the single argument
        // "#curl".
        from = close + 1;
    }
}

bool isLocalFragment(std::string_view text) {
    auto trimmed = quiverbed::trimUnicodeWhiteSpace(text);
    // A lone "#" names no element, hence at least two graphemes.
    if (!trimmed.starts_with('#') || quiverbed::graphemeCount(trimmed) < 2) return false;
    for (std::size_t at = 0; at < trimmed.size();) {
        auto scalar = scalarAt(trimmed, at);
        if (quiverbed::isUnicodeWhiteSpace(scalar) || scalar == '"' || scalar == '\'' || scalar == '(' || scalar == ')') {
            return false;
        }
    }
    return true;
}

bool isPassiveValue(std::string_view value) {
    // The arguments below are views into this string, so it has to stay alive until they are
    // checked.
    auto lowered = quiverbed::toASCIILowercase(quiverbed::trimUnicodeWhiteSpace(value));
    for (auto forbidden : kForbiddenValueTexts) {
        if (lowered.find(forbidden) != std::string::npos) return false;
    }
    auto arguments = urlArguments(lowered);
    return arguments && std::all_of(arguments->begin(), arguments->end(), [](std::string_view argument) {
        return isLocalFragment(argument);
    });
}

std::optional<double> parseLength(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    auto trimmed = quiverbed::trimUnicodeWhiteSpace(*text);
    if (trimmed.ends_with('%')) return std::nullopt;
    // "12px" gives 12, but "12 px" leaves "12 " with its space and is refused, and "px" alone
    // leaves nothing to read.
    if (trimmed.ends_with("px")) trimmed.remove_suffix(2);
    return parseNumber(trimmed);
}

std::vector<double> parseNumberList(std::string_view text) {
    std::vector<double> numbers;
    std::size_t at = 0;
    while (at < text.size()) {
        auto pieceStart = at;
        auto pieceEnd = at;
        // A piece runs up to the next comma or white space.
        while (at < text.size()) {
            auto next = at;
            auto scalar = scalarAt(text, next);
            if (scalar == ',' || quiverbed::isUnicodeWhiteSpace(scalar)) {
                pieceEnd = at;
                at = next;
                break;
            }
            at = next;
            pieceEnd = at;
        }
        // Adjacent separators leave an empty piece, which is skipped: "0, 0 24" gives three
        // numbers.
        if (pieceEnd == pieceStart) continue;
        auto number = parseNumber(text.substr(pieceStart, pieceEnd - pieceStart));
        // One bad piece discards the numbers already read. Empty text gives the same empty result.
        if (!number) return {};
        numbers.push_back(*number);
    }
    return numbers;
}

}  // namespace quiverleaf::passive_svg
