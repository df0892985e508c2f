// What the Overview's technology block says: one line per category with detections, the BuiltWith lookup for a
// public website, and the signals and limits behind the detections.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "QuiverbedCore/Model/PageSnapshot.h"

namespace quiverleaf {

struct TechnologyLine {
    quiverbed::SiteTechnologyDetection::Category category;
    std::string label;  // English, looked up when drawn
    std::string names;  // the category's detection names, in report order, joined by ", "

    bool operator==(const TechnologyLine&) const = default;
};

struct SiteTechnologySummaryContent {
    bool visible = false;  // false: the summary takes no space at all
    std::vector<TechnologyLine> lines;
    std::optional<quiverbed::AbsoluteURL> builtWithURL;
    // The disclosure shows only when there are detections; limitations alone never show.
    bool showsEvidence = false;
    std::vector<quiverbed::SiteTechnologyDetection> detections;
    std::vector<std::string> limitations;

    static SiteTechnologySummaryContent make(const quiverbed::PageSnapshot& snapshot);
    // Whether the summary shows the same for both: the limitations show only beside the evidence.
    bool showsAlike(const SiteTechnologySummaryContent& other) const {
        return visible == other.visible && lines == other.lines && builtWithURL == other.builtWithURL &&
               showsEvidence == other.showsEvidence &&
               (!showsEvidence || (detections == other.detections && limitations == other.limitations));
    }

    bool operator==(const SiteTechnologySummaryContent&) const = default;
};

// The categories with their English labels, in the order the lines are shown.
const std::vector<std::pair<quiverbed::SiteTechnologyDetection::Category, std::string>>& technologyCategories();

}  // namespace quiverleaf
