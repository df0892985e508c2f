// The JSON coding of the page snapshot and of the records it holds, compiled once in the library.
//
// Instantiating and optimising every coder of the snapshot took over a minute per file that encoded or decoded
// one; with these declarations such a file only calls the library's copy. A record listed here is coded by
// calls into the library wherever it appears, alone, in a list or inside another record.
#pragma once

#include "QuiverbedCore/JSON/JSONCoding.h"
#include "QuiverbedCore/Model/PageSnapshot.h"

// `extern` before it declares the instances of Type's coding; nothing before it defines them.
#define QUIVERBED_JSON_CODING(externOrNothing, Type)                                                             \
    externOrNothing template JSON encodeJSON<Type>(const Type&);                                                 \
    externOrNothing template Type decodeJSON<Type>(const JSON&, const CodingPath&);                              \
    externOrNothing template void writeJSONValue<Type, JSONBuilder>(JSONBuilder&, const Type&);                  \
    externOrNothing template void writeJSONValue<Type, JSONWriter>(JSONWriter&, const Type&);                    \
    externOrNothing template void writeJSONValue<Type, BasicJSONWriter<JSONTextLength>>(                         \
        BasicJSONWriter<JSONTextLength>&, const Type&);                                                          \
    externOrNothing template void writeJSONValue<Type, BasicJSONWriter<JSONFixedBuffer>>(                        \
        BasicJSONWriter<JSONFixedBuffer>&, const Type&);

namespace quiverbed {

// Defined in SnapshotCoding.cpp.
QUIVERBED_JSON_CODING(extern, PageSnapshot)
QUIVERBED_JSON_CODING(extern, ResponseProvenance)
QUIVERBED_JSON_CODING(extern, SourceCapture)
QUIVERBED_JSON_CODING(extern, EvidenceReference)
QUIVERBED_JSON_CODING(extern, Diagnostic)
QUIVERBED_JSON_CODING(extern, Coverage)

// Defined in ContentCoding.cpp.
QUIVERBED_JSON_CODING(extern, ContentBlock)
QUIVERBED_JSON_CODING(extern, HeadingEntry)
QUIVERBED_JSON_CODING(extern, ContentSelection)
QUIVERBED_JSON_CODING(extern, LinkOccurrence)
QUIVERBED_JSON_CODING(extern, ImageOccurrence)
QUIVERBED_JSON_CODING(extern, MetadataOccurrence)

// Defined in ReportCoding.cpp.
QUIVERBED_JSON_CODING(extern, SiteTechnologyReport)
QUIVERBED_JSON_CODING(extern, StructuredDataBlock)
QUIVERBED_JSON_CODING(extern, SchemaValidationReport)
QUIVERBED_JSON_CODING(extern, SchemaFormatOccurrence)
QUIVERBED_JSON_CODING(extern, PolicyEvidence)
QUIVERBED_JSON_CODING(extern, Finding)

}  // namespace quiverbed
