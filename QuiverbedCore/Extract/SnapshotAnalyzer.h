// Turns one captured page and its provenance into a complete page snapshot.
#pragma once

#include "QuiverbedCore/Model/PageSnapshot.h"

namespace quiverbed {

struct SnapshotAnalyzer {
    // Synchronous and stateless; two analyses may run at once. Fails only where the parse fails
    // (HTMLParserFailure); everything incomplete after that is recorded in the snapshot.
    PageSnapshot analyze(const Shared<SourceCapture>& source, const ResponseProvenance& provenance) const;
};

}  // namespace quiverbed
