// Turns one captured page and its provenance into a complete page snapshot.
#pragma once

#include <stop_token>

#include "QuiverbedCore/HTML/HTMLParserFailure.h"
#include "QuiverbedCore/HTML/ParsedDocument.h"
#include "QuiverbedCore/Model/PageSnapshot.h"

namespace quiverbed {

// A snapshot with the document its analysis parsed, for a caller that needs both: parsing the source again
// would give the same document at the cost of a second parse.
struct SnapshotAnalysis {
    PageSnapshot snapshot;
    ParsedDocument document;
};

struct SnapshotAnalyzer {
    // Synchronous and stateless; two analyses may run at once. Fails only where the parse fails: it throws
    // HTMLParserFailure (see StandardHTMLParser::parse for its cases). Beyond that only std::bad_alloc when
    // memory runs out, or std::runtime_error from a Unicode library installed without its data, can leave it.
    // Everything incomplete after the parse is recorded in the snapshot. Once a stop is requested it ends with
    // CancellationError within a few milliseconds, and gives nothing.
    PageSnapshot analyze(const Shared<SourceCapture>& source, const ResponseProvenance& provenance,
                         const std::stop_token& stop = {}) const;
    // The same analysis, keeping the parsed document whole (its diagnostics too).
    SnapshotAnalysis analyzeKeepingDocument(const Shared<SourceCapture>& source, const ResponseProvenance& provenance,
                                            const std::stop_token& stop = {}) const;

    // What the analysis reads from the HTTP response rather than from the markup: the indexing directives of its
    // X-Robots-Tag headers, one record per crawler token (none when it has no such header), and the finding about
    // a status outside 200 to 299. A rendered-DOM capture has no response and carries its original's.
    static std::vector<PolicyEvidence> responseIndexingDirectives(const ResponseProvenance& provenance);
    static std::vector<Finding> responseFindings(const ResponseProvenance& provenance);
};

}  // namespace quiverbed
