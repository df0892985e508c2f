// The Access section's opening summary: a card per crawler whose robots.txt permission was evaluated, the
// developer details behind a disclosure, the agent-readiness check and the caveat for the source's origin.
#pragma once

#include <memory>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/expander.h>
#include <gtkmm/label.h>

#include "QuiverbedCore/Model/PageSnapshot.h"
#include "Quiverleaf/Model/Foundation/Clipboard.h"
#include "Quiverleaf/Model/Reader/CrawlingEvidence.h"
#include "Quiverleaf/Model/Report/Panes/CrawlingSummaryContent.h"
#include "Quiverleaf/Views/Report/Panes/ExternalToolLinks.h"

namespace quiverleaf {

class CrawlingSummary : public Gtk::Box {
public:
    // Copies go to the model's clipboard unless another is given.
    CrawlingSummary(CrawlingEvidence& model, const quiverbed::PageSnapshot& snapshot,
                    std::shared_ptr<Clipboard> clipboard = nullptr, OpenExternally open = nullptr);

    const CrawlingSummaryContent& content() const { return content_; }
    // Another snapshot of the page: each crawler's card shows its record from it in place, keeping its widgets and
    // the focus in them. False, unchanged, when the crawlers differ and the summary must be built anew.
    bool adopt(CrawlingEvidence& model, const quiverbed::PageSnapshot& snapshot);
    // Collapsed at first; its child stands in for the access evidence until that pane is placed there.
    Gtk::Expander& developerDetails() { return developerDetails_; }

private:
    class PermissionCard;

    CrawlingSummaryContent content_;
    std::vector<PermissionCard*> cards_;
    Gtk::Expander developerDetails_;
    ExternalToolLinks* tools_ = nullptr;
    Gtk::Label* caveat_ = nullptr;
    Gtk::Widget* caveatStop_ = nullptr;
};

}  // namespace quiverleaf
