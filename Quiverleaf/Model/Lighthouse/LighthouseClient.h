// One Lighthouse audit through the PageSpeed Insights service: the public-URL test, the request, the
// transfer and the reading of the answer into a report or an error.
#pragma once

#include <cstdint>
#include <string_view>

#include "Quiverleaf/Model/Lighthouse/LighthouseClientError.h"

namespace quiverleaf {

class LighthouseClient {
public:
    // The error for a failed answer (any status but 200), from its status and, for 400, 401 and 403, the
    // reasons its error body gives. Nothing of the body is kept or shown.
    static LighthouseClientError error(std::int64_t status, std::string_view body);
};

}  // namespace quiverleaf
