// The plain values of one fetch: the limits it keeps and what it returns.
#pragma once

#include <cstdint>

#include "QuiverbedCore/Model/SourceAndEvidenceRecords.h"

namespace quiverbed {

struct FetchLimits {
    double timeout = 0;             // seconds, for the whole fetch across every redirect hop
    std::int64_t maximumBytes = 0;  // the largest decoded body accepted
    std::int64_t maximumRedirects = 0;

    bool operator==(const FetchLimits&) const = default;
};

struct FetchResult {
    ResponseProvenance provenance;  // origin http
    SourceCapture source;           // whole body, decoded text, "utf-8" / "iso-8859-1" / "us-ascii", complete

    bool operator==(const FetchResult&) const = default;
};

}  // namespace quiverbed
