// The Overview's technology block: a line per detected category, the BuiltWith lookup for a public website, and
// the detections' signals and limits in a collapsed group. Hidden when there is nothing to say or look up.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/expander.h>

#include "QuiverbedCore/Model/PageSnapshot.h"
#include "Quiverleaf/Model/Report/Panes/SiteTechnologySummaryContent.h"
#include "Quiverleaf/Views/Report/Panes/OpenInBrowser.h"

namespace quiverleaf {

class SiteTechnologySummary : public Gtk::Box {
public:
    // Without an opener the BuiltWith link opens in the desktop's browser.
    explicit SiteTechnologySummary(const quiverbed::PageSnapshot& snapshot, OpenExternally open = nullptr);

    const SiteTechnologySummaryContent& content() const { return content_; }
    Gtk::Expander* evidence() const { return evidence_; }

private:
    SiteTechnologySummaryContent content_;
    OpenExternally open_;
    Gtk::Expander* evidence_ = nullptr;
};

}  // namespace quiverleaf
