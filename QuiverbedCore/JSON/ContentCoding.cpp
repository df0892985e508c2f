/*
 * Expands the JSON coding macro once for each content type, with its first argument left empty.
 */
#include "QuiverbedCore/JSON/ModelCoding.h"

namespace quiverbed {

QUIVERBED_JSON_CODING(, ContentBlock)
QUIVERBED_JSON_CODING(, HeadingEntry)
QUIVERBED_JSON_CODING(, ContentSelection)
QUIVERBED_JSON_CODING(, LinkOccurrence)
QUIVERBED_JSON_CODING(, ImageOccurrence)
QUIVERBED_JSON_CODING(, MetadataOccurrence)

}  // namespace quiverbed
