// Finds the machine-readable statements a page makes about itself: every JSON-LD script, parsed, and every
// element that carries microdata or RDFa attributes (located, not interpreted).
#pragma once

#include <stop_token>
#include <vector>

#include "QuiverbedCore/Extract/ElementNames.h"
#include "QuiverbedCore/HTML/ParsedDocument.h"
#include "QuiverbedCore/Model/Record.h"
#include "QuiverbedCore/Model/SourceAndEvidenceRecords.h"
#include "QuiverbedCore/Model/StructuredDataRecords.h"

namespace quiverbed {

struct StructuredDataExtraction {
    std::vector<StructuredDataBlock> blocks;      // one per JSON-LD script, in document order
    std::vector<SchemaFormatOccurrence> formats;  // per carrier element, microdata before RDFa
    std::vector<Diagnostic> diagnostics;          // one per JSON-LD script that is not valid JSON

    QUIVERBED_FIELDS(StructuredDataExtraction, blocks, formats, diagnostics)
    bool operator==(const StructuredDataExtraction&) const = default;
};

struct StructuredDataExtractor {
    // Reads only the nodes outside template content. Never fails: unreadable JSON becomes an invalid block
    // and a warning. The same document gives an equal result.
    static StructuredDataExtraction extract(const ParsedDocument& document);
    // The same with the document's names already read. Once the stop is requested it ends with CancellationError
    // within a few hundred nodes.
    static StructuredDataExtraction extract(const ParsedDocument& document, const ElementNames& names,
                                            const std::stop_token& stop = {});
};

}  // namespace quiverbed
