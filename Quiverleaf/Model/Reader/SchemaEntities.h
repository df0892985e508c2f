// What the structured data pane needs of the window: the page shown, its entities and their filter, the find text
// that filters them, the clipboard their values are copied to, the items to inspect, and the changes of the report
// and the find text.
#pragma once

#include <memory>
#include <string>

#include "QuiverbedCore/Model/PageSnapshot.h"
#include "QuiverbedCore/Schema/SchemaPresentation.h"
#include "Quiverleaf/Model/Foundation/Clipboard.h"
#include "Quiverleaf/Model/Presentation/SchemaEntityFilter.h"
#include "Quiverleaf/Model/Reader/MarkupInspection.h"
#include "Quiverleaf/Model/Reader/ReaderModelAnnouncements.h"

namespace quiverleaf {

class SchemaEntities : public virtual MarkupInspection, public virtual ReaderModelSignals {
public:
    virtual const std::shared_ptr<const quiverbed::PageSnapshot>& snapshot() const = 0;
    virtual const quiverbed::SchemaPresentation* schemaPresentation() const = 0;
    // Made with the presentation; null without a report.
    virtual const SchemaEntityFilter* schemaEntityFilter() const = 0;
    virtual const std::string& search() const = 0;
    virtual const std::shared_ptr<Clipboard>& clipboard() const = 0;
    virtual void copyText(const std::string& text) = 0;
};

} // namespace quiverleaf
