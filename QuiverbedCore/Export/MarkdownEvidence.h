// Where an observation comes from, as one line of a report.
#pragma once

#include <string>

#include "QuiverbedCore/Model/PageSnapshot.h"
#include "QuiverbedCore/Review/OriginalResponse.h"

namespace quiverbed::SnapshotExporter {

// One line of plain text naming where an observation comes from; not escaped. A capture's response-header and
// redirect evidence is its original's (OriginalResponse::responseOf).
std::string evidenceText(const EvidenceReference& reference, const PageSnapshot& snapshot,
                         const OriginalResponse* original = nullptr);

}  // namespace quiverbed::SnapshotExporter
