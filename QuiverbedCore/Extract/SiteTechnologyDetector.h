// Hints of the builder, hosting platform, delivery network and server software behind one page, read from
// its markup, its response headers and its final address. Nothing is fetched, looked up or run.
#pragma once

#include <stop_token>

#include "QuiverbedCore/Extract/ElementNames.h"
#include "QuiverbedCore/HTML/ParsedDocument.h"
#include "QuiverbedCore/Model/SiteTechnologyRecords.h"
#include "QuiverbedCore/Model/SourceAndEvidenceRecords.h"

namespace quiverbed {

struct SiteTechnologyDetector {
    // Pure and total: one pass over the nodes outside template content, one over the headers (HTTP
    // responses only) and one over the hosting providers (not for local files). Detections come sorted by
    // category and then by name.
    static SiteTechnologyReport detect(const ParsedDocument& document, const ResponseProvenance& provenance);
    // The same with the document's names already read. Once the stop is requested it ends with CancellationError
    // within a few hundred nodes.
    static SiteTechnologyReport detect(const ParsedDocument& document, const ElementNames& names,
                                       const ResponseProvenance& provenance, const std::stop_token& stop = {});

    SiteTechnologyDetector() = delete;
};

}  // namespace quiverbed
