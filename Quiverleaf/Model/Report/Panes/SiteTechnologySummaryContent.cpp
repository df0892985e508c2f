/*
 * Builds the technology block from a page snapshot: it copies the detections and limitations, adds
 * the lookup address, sets the two display flags, then groups detection names into lines. The
 * category table drives that grouping, so its order sets the line order, and a category absent
 * from it gets no line.
 */
#include "Quiverleaf/Model/Report/Panes/SiteTechnologySummaryContent.h"

#include <string_view>

#include "QuiverbedCore/Review/ExternalInspectionTool.h"

namespace quiverleaf {

using Category = quiverbed::SiteTechnologyDetection::Category;

const std::vector<std::pair<Category, std::string>>& technologyCategories() {
    static const std::vector<std::pair<Category, std::string>> categories = {
        {Category::builder, "Built with"},
        {Category::hosting, "Hosted by"},
        {Category::delivery, "Delivered via"},
        {Category::server, "Server"},
    };
    return categories;
}

SiteTechnologySummaryContent SiteTechnologySummaryContent::make(const quiverbed::PageSnapshot& snapshot) {
    SiteTechnologySummaryContent content;
    if (snapshot.siteTechnology) {
        content.detections = snapshot.siteTechnology->detections;
        content.limitations = snapshot.siteTechnology->limitations;
    }
    // A local fixture gets no lookup address; for other origins one is requested even when nothing
    // was detected.
    if (snapshot.provenance.origin != quiverbed::ResponseProvenance::Origin::localFixture) {
        content.builtWithURL = quiverbed::url(quiverbed::ExternalInspectionTool::builtWith,
                                              snapshot.provenance.finalURL);
    }
    // The lookup address alone is enough to show the block, then without lines or evidence.
    content.visible = !content.detections.empty() || content.builtWithURL;
    content.showsEvidence = !content.detections.empty();
    for (const auto& [category, label] : technologyCategories()) {
        // These views point into content.detections, which must stay unchanged until the names are
        // joined.
        std::vector<std::string_view> names;
        for (const auto& detection : content.detections) {
            if (detection.category == category) names.push_back(detection.name);
        }
        if (names.empty()) continue;
        std::string joined;
        for (std::size_t index = 0; index < names.size(); ++index) {
            if (index > 0) joined += ", ";
            joined += names[index];
        }
        content.lines.push_back({category, label, joined});
    }
    return content;
}

}  // namespace quiverleaf
