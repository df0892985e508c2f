// Small hand-made snapshots for the panes' content tests: only the fields a pane reads are filled in.
#pragma once

#include <string>

#include "QuiverbedCore/Model/PageSnapshot.h"

namespace quiverleaf::testing {

inline quiverbed::PageSnapshot snapshotAt(
    const std::string& finalURL,
    quiverbed::ResponseProvenance::Origin origin = quiverbed::ResponseProvenance::Origin::http) {
    quiverbed::ResponseProvenance provenance(origin, finalURL, finalURL, quiverbed::Timestamp{},
                                             quiverbed::RequestProfile{"Test", "", {}}, std::nullopt, {}, {},
                                             std::nullopt);
    return quiverbed::PageSnapshot(provenance, quiverbed::SourceCapture::fromHTML(""));
}

}  // namespace quiverleaf::testing
