// One bounded, anonymous HTTP GET: the page or robots.txt bytes, their decoded text and how they were obtained.
#pragma once

#include <set>
#include <stop_token>
#include <string>

#include "QuiverbedCore/Model/SourceAndEvidenceRecords.h"
#include "QuiverbedCore/Model/Values.h"
#include "QuiverbedCore/Net/FetchRecords.h"
#include "QuiverbedCore/Net/HTTPFetchError.h"
#include "QuiverbedCore/System/CancellationError.h"

namespace quiverbed {

// A plain value: any number of fetches, also at the same time, may use one fetcher.
struct HTTPFetcher {
    FetchLimits limits;
    RequestProfile profile;
    // Lower-case "type/subtype" pairs without parameters, compared as they stand.
    std::set<std::string> acceptedContentTypes;

    // Blocks the calling thread until the fetch ends. Returns the result, or throws HTTPFetchError or
    // CancellationError and nothing else. A stop request ends a running transfer promptly; an invalid URL,
    // limits or profile fails with its own error even when the stop was requested before the call.
    FetchResult fetch(const AbsoluteURL& url, std::stop_token stopToken = {}) const;
};

}  // namespace quiverbed
