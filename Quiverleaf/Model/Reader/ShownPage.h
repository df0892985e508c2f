// What the window's bars read of the page shown: the snapshot and its original's response, the mode and the
// JavaScript switch it is shown with, and whether it has a report.
#pragma once

#include <memory>

#include "QuiverbedCore/Model/PageSnapshot.h"
#include "QuiverbedCore/Review/OriginalResponse.h"
#include "Quiverleaf/Model/Browser/BrowserMode.h"

namespace quiverleaf {

class ShownPage {
public:
    virtual ~ShownPage() = default;
    virtual const std::shared_ptr<const quiverbed::PageSnapshot>& snapshot() const = 0;
    // What the shown page, a rendered-DOM capture, carries from its original's response; none for any other page.
    virtual const quiverbed::OriginalResponse* originalResponse() const = 0;
    virtual BrowserMode browserMode() const = 0;
    virtual bool javaScriptEnabled() const = 0;
    virtual bool hasReaderSnapshot() const = 0;
};

} // namespace quiverleaf
