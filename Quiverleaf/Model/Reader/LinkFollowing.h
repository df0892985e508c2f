// What the text of the page's content needs of the window: its links are followed, its items inspected.
#pragma once

#include "QuiverbedCore/Model/Values.h"
#include "Quiverleaf/Model/Reader/MarkupInspection.h"

namespace quiverleaf {

class LinkFollowing : public virtual MarkupInspection {
public:
    // Moves within the shown report, inspects another page, or ignores the URL.
    virtual void open(const quiverbed::AbsoluteURL& url) = 0;
};

} // namespace quiverleaf
