// The only HTTP headers that anything handed out of the application may carry: the exports and the fix
// prompt write these three and no other response, redirect or profile header (cookies, server names and
// the user agent stay behind).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "QuiverbedCore/Model/SourceAndEvidenceRecords.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed {

inline constexpr std::array<std::string_view, 3> kExportedHeaderNames = {"content-type", "content-language",
                                                                         "x-robots-tag"};

// True when the name, trimmed of white space and line breaks and lower-cased, is on the allow-list.
inline bool isExportedHeaderName(std::string_view name) {
    const std::string key = toLowercase(trimUnicodeWhiteSpace(name));
    for (auto allowed : kExportedHeaderNames) {
        if (key == allowed) return true;
    }
    return false;
}

// The headers whose name passes isExportedHeaderName, in their order, name and value exactly as recorded.
inline std::vector<HTTPHeader> exportedHeaders(const std::vector<HTTPHeader>& headers) {
    std::vector<HTTPHeader> kept;
    for (const auto& header : headers) {
        if (isExportedHeaderName(header.name)) kept.push_back(header);
    }
    return kept;
}

}  // namespace quiverbed
