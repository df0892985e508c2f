/*
 * Compiles the library's one copy of the JSON coding for the snapshot and its supporting records.
 */
#include "QuiverbedCore/JSON/ModelCoding.h"

namespace quiverbed {

QUIVERBED_JSON_CODING(, PageSnapshot)
QUIVERBED_JSON_CODING(, ResponseProvenance)
QUIVERBED_JSON_CODING(, SourceCapture)
QUIVERBED_JSON_CODING(, EvidenceReference)
QUIVERBED_JSON_CODING(, Diagnostic)
QUIVERBED_JSON_CODING(, Coverage)

}  // namespace quiverbed
