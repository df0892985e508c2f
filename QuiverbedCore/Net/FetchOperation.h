// One fetch of HTTPFetcher::fetch: the request, the redirects it follows by hand, the bounded body and its
// decoding, on libcurl. Only the fetcher includes this header.
#pragma once

#include <set>
#include <stop_token>
#include <string>

#include "QuiverbedCore/Net/HTTPFetcher.h"

namespace quiverbed {

// Runs one fetch whose URL, limits and profile have been checked: follows redirects by hand, bounds the
// body, decodes it. Returns the result or throws HTTPFetchError / CancellationError.
FetchResult runFetchOperation(const AbsoluteURL& requestedURL, const FetchLimits& limits, const RequestProfile& profile,
                              const std::set<std::string>& acceptedContentTypes, std::stop_token stopToken);

}  // namespace quiverbed
