// What a report widget that opens the source inspector on an item needs of the window: that one call, so the
// widget can be built and tested without the whole reader model.
#pragma once

#include "Quiverleaf/Model/Report/ReaderSelection.h"

namespace quiverleaf {

class MarkupInspection {
public:
    virtual ~MarkupInspection() = default;
    // Opens the source inspector on the selection; nothing outside the reader mode.
    virtual void inspectMarkup(ReaderSelection selection) = 0;
};

} // namespace quiverleaf
