// One fetch of HTTPFetcher::fetch, and the pure rules it reads a response by: status lines, header lines,
// the media type and charset of a Content-Type value, the header order, and the three body decoders.
// Only the fetcher (and its tests and fuzz target) include this header.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "QuiverbedCore/Net/HTTPFetcher.h"

namespace quiverbed {

// --- Reading a response head ---------------------------------------------------------------------------

// The status code of a status line such as "HTTP/1.1 200 OK" or "HTTP/2 404": "HTTP/", a version, one
// space and exactly three digits; absent for any other line.
std::optional<std::int64_t> parseStatusLine(std::string_view line);

// Header bytes as text: as they are when valid UTF-8, else read as ISO 8859-1.
std::string decodeHeaderText(std::string_view bytes);

// One field line, its line ending already removed: the name as received (everything before the first ":"),
// the value without surrounding blanks and tabs. Absent without a ":" or with an empty name.
std::optional<HTTPHeader> parseHeaderLine(std::string_view line);

// Collects the lines of one response head as the transport hands them over, line endings included.
class ResponseHeadReader {
public:
    // True when the line was the blank line that ends a head that began with a status line.
    bool consume(std::string_view line);
    void reset();

    std::optional<std::int64_t> status;
    std::vector<HTTPHeader> headers;  // one entry per field line, in the order received

private:
    bool started_ = false;
};

// Stable sort by the lower-cased name, so equal names keep the order in which they were received.
void sortHeaders(std::vector<HTTPHeader>& headers);

// The value of the first header whose name equals `name` without regard to ASCII case.
std::optional<std::string> headerValue(const std::vector<HTTPHeader>& headers, std::string_view name);

// 301, 302, 303, 307 and 308; every other 3xx is a final response.
bool isFollowedRedirectStatus(std::int64_t status);

// The body length a head declares: the first Content-Length of digits only, saturating on overflow. Absent
// when there is none, when it is not digits, or when a Transfer-Encoding makes it meaningless.
std::optional<std::int64_t> declaredContentLength(const std::vector<HTTPHeader>& headers);

// --- Media type and charset ----------------------------------------------------------------------------

struct MediaType {
    std::string mimeType;                // "type/subtype", lower-cased, parameters removed
    std::optional<std::string> charset;  // the first non-empty charset parameter, unquoted, as written

    bool operator==(const MediaType&) const = default;
};

// Absent when the value does not begin with a type/subtype pair of HTTP token characters.
std::optional<MediaType> parseMediaType(std::string_view contentType);

// --- Request -------------------------------------------------------------------------------------------

// The accepted types in ascending order, joined with ", "; empty for an empty set.
std::string acceptHeaderValue(const std::set<std::string>& acceptedContentTypes);

// The request's header fields in order: Accept, User-Agent, then the profile's headers, each replacing an
// earlier field of the same name (names compared without regard to ASCII case).
std::vector<HTTPHeader> requestHeaders(const std::set<std::string>& acceptedContentTypes,
                                       const RequestProfile& profile);

// --- Body decoding -------------------------------------------------------------------------------------

// The name a source records for a lower-cased declared charset ("utf-8", "iso-8859-1", "us-ascii"), or
// absent for a charset that is not decoded. No charset at all reads as "utf-8".
std::optional<std::string> recordedEncodingName(const std::optional<std::string>& lowercasedCharset);

// The body as UTF-8 text under one of the recorded names; absent when the bytes are not valid in it.
std::optional<std::string> decodeBody(std::string_view bytes, std::string_view recordedName);

// --- The operation -------------------------------------------------------------------------------------

// Runs one fetch whose URL, limits and profile have been checked: follows redirects by hand, bounds the
// body, decodes it. Returns the result or throws HTTPFetchError / CancellationError.
FetchResult runFetchOperation(const AbsoluteURL& requestedURL, const FetchLimits& limits, const RequestProfile& profile,
                              const std::set<std::string>& acceptedContentTypes, std::stop_token stopToken);

}  // namespace quiverbed
