// What the crawling summary needs of the window: the original's response the crawlers' permissions are read from,
// the policies to inspect, and the clipboard its tool links copy to.
#pragma once

#include <memory>

#include "QuiverbedCore/Review/OriginalResponse.h"
#include "Quiverleaf/Model/Foundation/Clipboard.h"
#include "Quiverleaf/Model/Reader/MarkupInspection.h"

namespace quiverleaf {

class CrawlingEvidence : public virtual MarkupInspection {
public:
    // What the shown page, a rendered-DOM capture, carries from its original's response; none for any other page.
    virtual const quiverbed::OriginalResponse* originalResponse() const = 0;
    virtual const std::shared_ptr<Clipboard>& clipboard() const = 0;
};

} // namespace quiverleaf
