// What the outline's headings and the link groups need of the window: the document their rows are named from, a
// heading's place in the report to move to, and the links to follow or inspect.
#pragma once

#include <string>

#include "QuiverbedCore/HTML/ParsedDocument.h"
#include "Quiverleaf/Model/Reader/LinkFollowing.h"

namespace quiverleaf {

class OutlineNavigation : public virtual LinkFollowing {
public:
    // The parsed document of the shown page; none when its source no longer parsed on a history step.
    virtual const quiverbed::ParsedDocument* parsedDocument() const = 0;
    // Brings the block into view in the report.
    virtual void revealBlock(const std::string& blockID) = 0;
};

} // namespace quiverleaf
