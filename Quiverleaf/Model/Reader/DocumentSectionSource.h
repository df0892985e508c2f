// What the Website Content section needs of the window: the page's document and render cache its items come from,
// the main-content switch and the find text that filter them, the changes of those, and what its items do (follow
// a link, inspect an item).
#pragma once

#include <memory>
#include <string>

#include "QuiverbedCore/HTML/ParsedDocument.h"
#include "Quiverleaf/Model/Presentation/ReaderRenderCache.h"
#include "Quiverleaf/Model/Reader/LinkFollowing.h"
#include "Quiverleaf/Model/Reader/ReaderModelAnnouncements.h"

namespace quiverleaf {

class DocumentSectionSource : public virtual LinkFollowing, public virtual ReaderModelSignals {
public:
    // The parsed document of the shown page; none when its source no longer parsed on a history step.
    virtual const quiverbed::ParsedDocument* parsedDocument() const = 0;
    virtual const std::shared_ptr<ReaderRenderCache>& renderCache() const = 0;
    virtual bool mainOnly() const = 0;
    virtual void setMainOnly(bool mainOnly) = 0;
    virtual const std::string& search() const = 0;
};

} // namespace quiverleaf
