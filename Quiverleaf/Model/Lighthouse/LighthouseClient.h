// One Lighthouse audit through the PageSpeed Insights service: the public-URL test, the request, the
// transfer and the reading of the answer into a report or an error.
#pragma once

#include <cstdint>
#include <string_view>

#include "Quiverleaf/Model/Lighthouse/LighthouseClientError.h"
#include "QuiverbedCore/Model/Values.h"

namespace quiverleaf {

class LighthouseClient {
public:
    // Returns when the URL names a public HTTP or HTTPS website; otherwise throws the unsafeURL error. Local
    // and single-label names, private and special-purpose addresses and credentials are refused.
    static void validatePublicURL(const quiverbed::AbsoluteURL& url);

    // The error for a failed answer (any status but 200), from its status and, for 400, 401 and 403, the
    // reasons its error body gives. Nothing of the body is kept or shown.
    static LighthouseClientError error(std::int64_t status, std::string_view body);
};

}  // namespace quiverleaf
