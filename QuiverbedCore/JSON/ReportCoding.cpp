/*
 * Compiles the library's one copy of the JSON coding for the report, structured data and finding
 * records.
 */
#include "QuiverbedCore/JSON/ModelCoding.h"

namespace quiverbed {

QUIVERBED_JSON_CODING(, SiteTechnologyReport)
QUIVERBED_JSON_CODING(, StructuredDataBlock)
QUIVERBED_JSON_CODING(, SchemaValidationReport)
QUIVERBED_JSON_CODING(, SchemaFormatOccurrence)
QUIVERBED_JSON_CODING(, PolicyEvidence)
QUIVERBED_JSON_CODING(, Finding)

}  // namespace quiverbed
