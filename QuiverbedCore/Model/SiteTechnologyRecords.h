// Hints of the site's builder, hosting, delivery network and server software.
#pragma once

#include <string>
#include <vector>

#include "QuiverbedCore/Model/Enumeration.h"
#include "QuiverbedCore/Model/Record.h"
#include "QuiverbedCore/Model/SourceAndEvidenceRecords.h"

namespace quiverbed {

struct SiteTechnologyDetection {
    // Declaration order is the order of a report's detections.
    QUIVERBED_NESTED_ENUM(Category, builder, hosting, delivery, server)

    Category category = Category::builder;
    std::string name;
    std::vector<std::string> signals;  // distinct, in the order first observed
    std::vector<EvidenceReference> evidence;  // distinct, in the order first observed

    QUIVERBED_FIELDS(SiteTechnologyDetection, category, name, signals, evidence)
    bool operator==(const SiteTechnologyDetection&) const = default;
};

struct SiteTechnologyReport {
    // No detections means no known signal was found, not that the site uses no such technology.
    std::vector<SiteTechnologyDetection> detections;
    std::vector<std::string> limitations;

    QUIVERBED_FIELDS(SiteTechnologyReport, detections, limitations)
    bool operator==(const SiteTechnologyReport&) const = default;
};

}  // namespace quiverbed
