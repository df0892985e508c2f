// What the access pane needs of the window: the original page the shown one is compared with, and its response, the
// find text, the way back to the original, the items to inspect, and the changes of the original and the find text.
#pragma once

#include <memory>
#include <string>

#include "QuiverbedCore/Model/PageSnapshot.h"
#include "QuiverbedCore/Review/OriginalResponse.h"
#include "Quiverleaf/Model/Reader/MarkupInspection.h"
#include "Quiverleaf/Model/Reader/ReaderModelAnnouncements.h"

namespace quiverleaf {

class OriginalComparison : public virtual MarkupInspection, public virtual ReaderModelSignals {
public:
    virtual const std::shared_ptr<const quiverbed::PageSnapshot>& originalSnapshot() const = 0;
    virtual const quiverbed::OriginalResponse* originalResponse() const = 0;
    virtual const std::string& search() const = 0;
    virtual void showOriginalHTML() = 0;
};

} // namespace quiverleaf
