// The media type and charset of a Content-Type value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quiverbed {

struct MediaType {
    std::string mimeType;                // "type/subtype", lower-cased, parameters removed
    std::optional<std::string> charset;  // the first non-empty charset parameter, unquoted, as written

    bool operator==(const MediaType&) const = default;
};

// Absent when the value does not begin with a type/subtype pair of HTTP token characters.
std::optional<MediaType> parseMediaType(std::string_view contentType);

}  // namespace quiverbed
