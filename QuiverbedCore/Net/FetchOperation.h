// One fetch of HTTPFetcher::fetch: the request, the redirects it follows by hand, the bounded body and its
// decoding, on libcurl. Only the fetcher includes this header; it sees the fetcher's values, not the fetcher.
#pragma once

#include <set>
#include <stop_token>
#include <string>

#include "QuiverbedCore/Model/SourceAndEvidenceRecords.h"
#include "QuiverbedCore/Model/Values.h"
#include "QuiverbedCore/Net/FetchRecords.h"
#include "QuiverbedCore/Net/HTTPFetchError.h"

namespace quiverbed {

// Runs one fetch whose URL, limits and profile have been checked: follows redirects by hand, bounds the
// body, decodes it. Returns the result or throws HTTPFetchError / CancellationError.
FetchResult runFetchOperation(const AbsoluteURL& requestedURL, const FetchLimits& limits, const RequestProfile& profile,
                              const std::set<std::string>& acceptedContentTypes, std::stop_token stopToken);

}  // namespace quiverbed
