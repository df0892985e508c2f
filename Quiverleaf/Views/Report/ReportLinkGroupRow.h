// A destination group's row in the report's Links pane.
#pragma once

#include <gtkmm/box.h>

#include "Quiverleaf/Model/Report/ReportDisclosures.h"
#include "Quiverleaf/Model/Report/ReportRow.h"

namespace quiverleaf {

class DestinationGroupCard;
class OutlineNavigation;

// A destination group's card in its row; rebinding builds the card again for the other group.
class ReportLinkGroupRow : public Gtk::Box {
public:
    // The disclosures must outlive the row.
    ReportLinkGroupRow(OutlineNavigation& model, const LinkGroup& group, ReportDisclosures& disclosures);

    void bind(const LinkGroup& group);
    // The group from another capture of the page: kept, with the focus in it, when its card shows the same.
    bool adopt(const LinkGroup& group);

    DestinationGroupCard& card() { return *card_; }

private:
    OutlineNavigation& model_;
    ReportDisclosures& disclosures_;
    DestinationGroupCard* card_ = nullptr;
};

} // namespace quiverleaf
