// Collects the page-level metadata that search engines and crawlers read: title, language, meta elements,
// the canonical link and the language alternates.
#pragma once

#include <vector>

#include "QuiverbedCore/Extract/ElementNames.h"
#include "QuiverbedCore/Model/LinkImageMetadataRecords.h"
#include "QuiverbedCore/HTML/ParsedDocument.h"

namespace quiverbed {

// Holds no state: the indexes live for one call, so extractions may run concurrently.
struct MetadataExtractor {
    // Reads only the nodes outside template content, in document order; a link that is both canonical and an
    // alternate gives its canonical occurrence first. Never fails.
    std::vector<MetadataOccurrence> extract(const ParsedDocument& document) const;
    // The same with the document's names already read.
    std::vector<MetadataOccurrence> extract(const ParsedDocument& document, const ElementNames& names) const;
};

}  // namespace quiverbed
