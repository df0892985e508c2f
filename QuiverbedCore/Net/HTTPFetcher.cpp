/*
 * Checks the URL, the limits and the profile in that order, then the stop request, and only then
 * starts the blocking fetch, so the first check that fails decides the exception.
 */
#include "QuiverbedCore/Net/HTTPFetcher.h"

#include <cmath>
#include <utility>

#include "QuiverbedCore/URL/DocumentURLResolver.h"
#include "QuiverbedCore/Net/FetchOperation.h"
#include "QuiverbedCore/URL/URLComponents.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed {
namespace {

bool isAcceptableURL(const AbsoluteURL& url) {
    if (!DocumentURLResolver::isHTTPURL(url)) return false;
    auto components = parseURLComponents(url);
    // An empty user ("https://@host/") still names credentials.
    return components && !components->user && !components->password;
}

// The finite test keeps NaN and infinity out of the clock arithmetic that turns the timeout into a
// deadline. Zero redirects is valid: the first redirect that would be followed then fails with
// RedirectLimit.
bool areValidLimits(const FetchLimits& limits) {
    return std::isfinite(limits.timeout) && limits.timeout > 0 && limits.maximumBytes >= 1 &&
           limits.maximumRedirects >= 0;
}

bool isSafeProfile(const RequestProfile& profile) {
    if (profile.userAgent.empty() || DocumentURLResolver::containsControlCharacter(profile.userAgent)) return false;
    for (const auto& header : profile.additionalHeaders) {
        // Lower-casing makes the name check ignore case: "Accept-Language" passes, while a single
        // "Cookie" refuses the whole profile. A line break in a value could begin another header
        // line.
        auto name = toLowercase(header.name);
        if (name != "accept" && name != "accept-language") return false;
        if (DocumentURLResolver::containsControlCharacter(header.value)) return false;
    }
    return true;
}

}  // namespace

FetchResult HTTPFetcher::fetch(const AbsoluteURL& url, std::stop_token stopToken) const {
    if (!isAcceptableURL(url)) throw HTTPFetchError(HTTPFetchError::InvalidURL{});
    if (!areValidLimits(limits)) throw HTTPFetchError(HTTPFetchError::InvalidLimits{});
    if (!isSafeProfile(profile)) throw HTTPFetchError(HTTPFetchError::UnsafeRequestProfile{});
    if (stopToken.stop_requested()) throw CancellationError();
    return runFetchOperation(url, limits, profile, acceptedContentTypes, std::move(stopToken));
}

}  // namespace quiverbed
