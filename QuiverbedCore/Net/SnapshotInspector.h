// Turns one HTTP(S) address into a finished page snapshot: the page fetch, the analysis, and the robots.txt of
// the final URL's origin read for three crawler tokens.
#pragma once

#include <stop_token>

#include "QuiverbedCore/Net/HTTPFetcher.h"
#include "QuiverbedCore/Model/PageSnapshot.h"

namespace quiverbed {

struct SnapshotInspector {
    // The anonymous request profile of both fetches.
    static RequestProfile anonymousProfile();
    // 20 s, 2,097,152 bytes, 10 redirects; HTML and XHTML.
    static HTTPFetcher pageFetcher();
    // 5 s, 512,000 bytes, 5 redirects; plain text.
    static HTTPFetcher robotsFetcher();

    // Blocks until done. Throws the page fetch's HTTPFetchError or the analysis's HTMLParserFailure unchanged,
    // or CancellationError when the stop is requested; nothing about the robots.txt probe throws otherwise.
    // The analysis runs on a thread of its own that the stop request does not reach: it always finishes,
    // and the stop is looked at again after it.
    PageSnapshot inspect(const AbsoluteURL& url, std::stop_token stopToken = {}) const;
};

}  // namespace quiverbed
