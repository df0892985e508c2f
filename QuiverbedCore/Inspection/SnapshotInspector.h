// Turns one HTTP(S) address into a finished page snapshot: the page fetch, the analysis, and the robots.txt of
// the final URL's origin read for three crawler tokens.
#pragma once

#include <stop_token>

#include "QuiverbedCore/Extract/SnapshotAnalyzer.h"
#include "QuiverbedCore/HTML/HTMLParserFailure.h"
#include "QuiverbedCore/Net/HTTPFetcher.h"
#include "QuiverbedCore/Model/PageSnapshot.h"
#include "QuiverbedCore/Robots/RobotsRetrieval.h"

namespace quiverbed {

struct SnapshotInspector {
    // The anonymous request profile of both fetches.
    static RequestProfile anonymousProfile();
    // 20 s, 2,097,152 bytes, 10 redirects; HTML and XHTML.
    static HTTPFetcher pageFetcher();
    // 5 s, 512,000 bytes, 5 redirects; plain text.
    static HTTPFetcher robotsFetcher();

    // Blocks until done, and all of it runs on the calling thread: the page fetch, the analysis, the robots.txt
    // fetch and one parse of that file evaluated for each of kCrawlerTokens. No thread is started here; the
    // transport may resolve a host name on a short-lived thread of its own during each fetch.
    // Throws the page fetch's HTTPFetchError or the analysis's HTMLParserFailure unchanged, or
    // CancellationError when the stop is requested; nothing about the robots.txt probe throws otherwise.
    // Beyond these, only what SnapshotAnalyzer::analyze names (running out of memory) can leave it.
    // The stop request reaches the analysis, which ends within a few milliseconds of it.
    PageSnapshot inspect(const AbsoluteURL& url, std::stop_token stopToken = {}) const;
    // The same inspection, keeping the document the analysis parsed.
    SnapshotAnalysis inspectKeepingDocument(const AbsoluteURL& url, std::stop_token stopToken = {}) const;

    // The last step of an inspection: one crawl-permission record per crawler token from the robots.txt of the
    // snapshot's final URL as the probe observed it, and the robots coverage row that says it was probed.
    static void addCrawlPermissions(PageSnapshot& snapshot, const RobotsRetrievalObservation& observation);
};

}  // namespace quiverbed
