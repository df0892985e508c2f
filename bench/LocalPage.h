// Where a bench's page comes from: an HTML text opened from disk, as a reader opens a saved page.
#pragma once

#include <string>

#include "QuiverbedCore/Model/SourceAndEvidenceRecords.h"
#include "QuiverbedCore/Model/Timestamp.h"

namespace quiverbed::bench {

inline ResponseProvenance localPageProvenance(const std::string& url, Timestamp fetchedAt = {}) {
    return ResponseProvenance(ResponseProvenance::Origin::localFixture, url, url, fetchedAt,
                              RequestProfile{"Local HTML file", "", {}}, std::nullopt, {}, {}, std::nullopt);
}

}  // namespace quiverbed::bench
