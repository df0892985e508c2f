// A parser that makes a document from a captured source at a document URL.
#pragma once

#include "QuiverbedCore/HTML/ParsedDocument.h"

namespace quiverbed {

// Parses a captured source at a document URL, or throws HTMLParserFailure.
class HTMLDocumentParsing {
public:
    virtual ~HTMLDocumentParsing() = default;
    virtual ParsedDocument parse(const Shared<SourceCapture>& source, const AbsoluteURL& documentURL) const = 0;
};

}  // namespace quiverbed
