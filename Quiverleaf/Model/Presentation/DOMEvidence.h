// The DOM node an evidence reference names, when it names one.
#pragma once

#include <variant>

#include "QuiverbedCore/Model/ContentRecords.h"

namespace quiverleaf {

inline const quiverbed::EvidenceReference::DOM* domReference(const quiverbed::EvidenceReference& evidence) {
    return std::get_if<quiverbed::EvidenceReference::DOM>(&evidence.value);
}

}  // namespace quiverleaf
