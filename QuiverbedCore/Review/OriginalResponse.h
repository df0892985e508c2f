// What the server told the inspection of a page, as a rendered-DOM capture of the same page carries it.
//
// WebKit hands the capture its document only: no status, no headers, no robots.txt. The page's HTTP answer is
// the original's, and so are the findings read from it, which the capture could never make itself. A capture
// is reviewed, exported and prompted with its original's response, so that a failed status, a noindex header or
// a disallowing robots.txt stays in view while JavaScript is on.
#pragma once

#include <vector>

#include "QuiverbedCore/Model/PageSnapshot.h"
#include "QuiverbedCore/Model/Record.h"

namespace quiverbed {

struct OriginalResponse {
    // The original's provenance: its status, headers and redirects. Response-header and redirect evidence of
    // the records below, and of a capture's review, points into its lists.
    ResponseProvenance provenance;
    // The original's policy records that come from its response or its robots.txt: the indexing directives of
    // its X-Robots-Tag headers alone, then its robots.txt crawl permissions.
    std::vector<PolicyEvidence> policy;
    // The original's findings about its response (a status outside 200 to 299).
    std::vector<Finding> findings;
    // The original's coverage of what its response and its robots.txt tell, which a capture cannot observe.
    std::vector<Coverage> coverage = {};

    QUIVERBED_FIELDS(OriginalResponse, provenance, policy, findings, coverage)
    bool operator==(const OriginalResponse&) const = default;

    // Taken from the HTTP snapshot a capture is shown in place of.
    static OriginalResponse of(const PageSnapshot& original);

    // The original response a snapshot is reviewed and exported with: the given one for a rendered-DOM capture,
    // none for any other snapshot, which has a response of its own.
    static const OriginalResponse* carriedBy(const PageSnapshot& snapshot, const OriginalResponse* original);

    // The response that a snapshot's response-header and redirect evidence points into: for a capture carrying
    // an original response, which has none of its own, the original's.
    static const ResponseProvenance& responseOf(const PageSnapshot& snapshot, const OriginalResponse* original);

    // The policy records and findings a snapshot is shown and inspected with: its own, then those of the original
    // response it carries. An index past the snapshot's own records names a carried one.
    static std::vector<PolicyEvidence> policyOf(const PageSnapshot& snapshot, const OriginalResponse* original);
    static std::vector<Finding> findingsOf(const PageSnapshot& snapshot, const OriginalResponse* original);

    // The snapshot's coverage, with the rows of the original response it carries in place of its own.
    static std::vector<Coverage> coverageOf(const PageSnapshot& snapshot, const OriginalResponse* original);
};

}  // namespace quiverbed
