// A response body as text: the encodings a fetch decodes and the names its source records for them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quiverbed {

// The name recorded for a body without a declared charset.
inline constexpr std::string_view kUTF8EncodingName = "utf-8";

// The name a source records for a lower-cased declared charset ("utf-8", "iso-8859-1", "us-ascii"), or
// absent for a charset that is not decoded. No charset at all reads as "utf-8".
std::optional<std::string> recordedEncodingName(const std::optional<std::string>& lowercasedCharset);

// The body as UTF-8 text under one of the recorded names; absent when the bytes are not valid in it.
std::optional<std::string> decodeBody(std::string_view bytes, std::string_view recordedName);

}  // namespace quiverbed
