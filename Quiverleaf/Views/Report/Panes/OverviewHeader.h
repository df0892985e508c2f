// The Overview pane's body: the page's title and address, the three counts, the technology summary and the
// performance tools.
#pragma once

#include <memory>

#include <gtkmm/box.h>

#include "QuiverbedCore/Model/PageSnapshot.h"
#include "Quiverleaf/Model/Report/Panes/OverviewContent.h"
#include "Quiverleaf/Model/Foundation/Clipboard.h"
#include "Quiverleaf/Views/Report/Panes/ExternalToolLinks.h"
#include "Quiverleaf/Views/Report/Panes/SiteTechnologySummary.h"

namespace quiverleaf {

class OverviewHeader : public Gtk::Box {
public:
    OverviewHeader(const quiverbed::PageSnapshot& snapshot, std::shared_ptr<Clipboard> clipboard,
                   OpenExternally open = nullptr);

    // Another snapshot of the same page, usually its rendered capture: taken, with the widgets kept, when the header
    // would draw the same from it; false, leaving the header as it is, when it must be built anew.
    bool adopt(const quiverbed::PageSnapshot& snapshot);

    SiteTechnologySummary& technology() { return *technology_; }
    ExternalToolLinks& performanceTools() { return *tools_; }

private:
    OverviewContent content_;
    SiteTechnologySummary* technology_ = nullptr;
    ExternalToolLinks* tools_ = nullptr;
};

}  // namespace quiverleaf
