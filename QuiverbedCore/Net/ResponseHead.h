// Reading one response head as a transport hands it over: the status line, the field lines and the few fields
// the fetch decides by (redirects, length, the field order it records).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QuiverbedCore/Model/SourceAndEvidenceRecords.h"

namespace quiverbed {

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

}  // namespace quiverbed
