// The header fields a fetch sends.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "QuiverbedCore/Model/SourceAndEvidenceRecords.h"

namespace quiverbed {

// The accepted types in ascending order, joined with ", "; empty for an empty set.
std::string acceptHeaderValue(const std::set<std::string>& acceptedContentTypes);

// The request's header fields in order: Accept, User-Agent, then the profile's headers, each replacing an
// earlier field of the same name (names compared without regard to ASCII case).
std::vector<HTTPHeader> requestHeaders(const std::set<std::string>& acceptedContentTypes,
                                       const RequestProfile& profile);

}  // namespace quiverbed
