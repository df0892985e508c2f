/*
 * Builds the field list from two defaults, the joined accepted types and the profile's user agent,
 * which the profile's own headers may then override.
 */
#include "QuiverbedCore/Net/RequestHeaders.h"

#include <algorithm>

#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed {

std::string acceptHeaderValue(const std::set<std::string>& acceptedContentTypes) {
    std::string value;
    for (const auto& type : acceptedContentTypes) {
        if (!value.empty()) value.append(", ");
        value.append(type);
    }
    return value;
}

std::vector<HTTPHeader> requestHeaders(const std::set<std::string>& acceptedContentTypes,
                                       const RequestProfile& profile) {
    std::vector<HTTPHeader> fields{{"Accept", acceptHeaderValue(acceptedContentTypes)},
                                   {"User-Agent", profile.userAgent}};
    // The search also covers fields added by this loop. Of two profile headers with one name the
    // later wins, in the later one's spelling, but at the place of the first.
    for (const auto& header : profile.additionalHeaders) {
        auto same = std::find_if(fields.begin(), fields.end(), [&](const HTTPHeader& field) {
            return equalsASCIICaseInsensitive(field.name, header.name);
        });
        if (same != fields.end()) {
            *same = header;
        } else {
            fields.push_back(header);
        }
    }
    return fields;
}

}  // namespace quiverbed
