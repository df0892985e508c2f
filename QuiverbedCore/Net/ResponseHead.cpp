/*
 * Reads a response head line by line and answers questions about the collected fields.
 * ResponseHeadReader::consume skips input until parseStatusLine accepts a line, then turns later
 * lines into headers or continuations and returns true at the empty line. It keeps its state after
 * that, so reset must come before the next head. The remaining functions work on a header list;
 * declaredContentLength looks its fields up through headerValue.
 */
#include "QuiverbedCore/Net/ResponseHead.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <utility>

#include "QuiverbedCore/Net/HTTPSyntax.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed {
namespace {

std::string_view withoutLineEnding(std::string_view line) {
    if (line.ends_with('\n')) line.remove_suffix(1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
}

}  // namespace

std::optional<std::int64_t> parseStatusLine(std::string_view line) {
    constexpr std::string_view kPrefix = "HTTP/";
    if (!line.starts_with(kPrefix)) return std::nullopt;
    std::size_t i = kPrefix.size();
    std::size_t versionStart = i;
    while (i < line.size() && (HTTPSyntax::isDigit(line[i]) || line[i] == '.')) ++i;
    // The version needs a leading digit but no dot: "HTTP/2 404" passes, "HTTP/.1 200" does not.
    if (i == versionStart || !HTTPSyntax::isDigit(line[versionStart])) return std::nullopt;
    if (i >= line.size() || line[i] != ' ') return std::nullopt;
    ++i;
    if (line.size() - i < 3) return std::nullopt;
    std::int64_t status = 0;
    for (std::size_t k = 0; k < 3; ++k, ++i) {
        if (!HTTPSyntax::isDigit(line[i])) return std::nullopt;
        status = status * 10 + (line[i] - '0');
    }
    // A fourth digit is refused here, so "HTTP/2 2000" is not read as 200. A line that ends right
    // after the code passes.
    if (i < line.size() && line[i] != ' ') return std::nullopt;
    return status;
}

std::string decodeHeaderText(std::string_view bytes) {
    if (isValidUTF8(bytes)) return std::string(bytes);
    std::string text;
    // An ISO 8859-1 byte from 0x80 up takes two bytes in UTF-8, so twice the input is the upper
    // bound.
    text.reserve(bytes.size() * 2);
    // The cast matters where char is signed: byte 0xE9 must reach appendUTF8 as 233, not as a
    // negative number.
    for (char c : bytes) appendUTF8(text, static_cast<unsigned char>(c));
    return text;
}

std::optional<HTTPHeader> parseHeaderLine(std::string_view line) {
    auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    return HTTPHeader{decodeHeaderText(line.substr(0, colon)),
                      decodeHeaderText(HTTPSyntax::trimmed(line.substr(colon + 1), HTTPSyntax::isBlankOrTab))};
}

bool ResponseHeadReader::consume(std::string_view line) {
    line = withoutLineEnding(line);
    if (!started_) {
        // Anything before a status line is not part of a response head.
        if (auto code = parseStatusLine(line)) {
            started_ = true;
            status = code;
            headers.clear();
        }
        return false;
    }
    // Only a line with nothing left on it ends the head. A line of blanks goes to the folding
    // branch below and adds nothing.
    if (line.empty()) return true;
    if (HTTPSyntax::isBlankOrTab(line.front())) {
        // An obsolete folded line continues the previous field's value, joined by one space.
        auto more = HTTPSyntax::trimmed(line, HTTPSyntax::isBlankOrTab);
        if (!headers.empty() && !more.empty()) {
            headers.back().value.append(" ").append(decodeHeaderText(more));
        }
        return false;
    }
    if (auto header = parseHeaderLine(line)) headers.push_back(std::move(*header));
    return false;
}

void ResponseHeadReader::reset() {
    started_ = false;
    status.reset();
    headers.clear();
}

void sortHeaders(std::vector<HTTPHeader>& headers) {
    std::vector<std::string> keys;
    keys.reserve(headers.size());
    for (const auto& header : headers) keys.push_back(toLowercase(header.name));
    std::vector<std::size_t> order(headers.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Sorting indexes instead of headers keeps keys[i] tied to headers[i] and lower-cases each
    // name once.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<HTTPHeader> sorted;
    sorted.reserve(headers.size());
    // The order holds each index exactly once, so no header is moved from twice.
    for (auto index : order) sorted.push_back(std::move(headers[index]));
    headers = std::move(sorted);
}

std::optional<std::string> headerValue(const std::vector<HTTPHeader>& headers, std::string_view name) {
    for (const auto& header : headers) {
        if (equalsASCIICaseInsensitive(header.name, name)) return header.value;
    }
    return std::nullopt;
}

bool isFollowedRedirectStatus(std::int64_t status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::optional<std::int64_t> declaredContentLength(const std::vector<HTTPHeader>& headers) {
    // With a transfer coding the message is delimited by it, and a Content-Length says nothing.
    if (headerValue(headers, "transfer-encoding")) return std::nullopt;
    auto value = headerValue(headers, "content-length");
    if (!value) return std::nullopt;
    auto digits = HTTPSyntax::trimmed(*value, HTTPSyntax::isBlankOrTab);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), HTTPSyntax::isDigit)) return std::nullopt;
    constexpr auto kMaximum = std::numeric_limits<std::int64_t>::max();
    std::int64_t length = 0;
    for (char c : digits) {
        int digit = c - '0';
        // Tests for overflow before multiplying. With length 922337203685477580 a next digit 7
        // gives exactly the maximum, while 8 lowers the bound to 922337203685477579 and saturates.
        if (length > (kMaximum - digit) / 10) return kMaximum;
        length = length * 10 + digit;
    }
    return length;
}

}  // namespace quiverbed
