/*
 * Shows one card at a time: bind() replaces it with a new one, while adopt() lets the present card
 * take the group over and builds nothing when it cannot.
 */
#include "Quiverleaf/Views/Report/ReportLinkGroupRow.h"

#include "Quiverleaf/Views/Report/Panes/DestinationGroupCard.h"
#include "Quiverleaf/Views/Report/ReportDisclosureViews.h"

namespace quiverleaf {

namespace {

constexpr int kLinkGroupSpacing = 10;
// The part of a group's row whose disclosure the report remembers.
constexpr const char* kOccurrencesPart = "occurrences";

} // namespace

ReportLinkGroupRow::ReportLinkGroupRow(OutlineNavigation& model, const LinkGroup& group, ReportDisclosures& disclosures)
    : Gtk::Box(Gtk::Orientation::VERTICAL, kLinkGroupSpacing), model_(model), disclosures_(disclosures) {
    add_css_class("quiverleaf-destination-card");
    set_halign(Gtk::Align::FILL);
    bind(group);
}

void ReportLinkGroupRow::bind(const LinkGroup& group) {
    if (group.empty()) return;  // the row list never holds an empty group
    // The old card is managed by this box, so a reference taken from card() earlier must not be
    // used after this.
    if (card_) remove(*card_);
    card_ = Gtk::make_managed<DestinationGroupCard>(model_, group);
    if (auto* occurrences = card_->occurrences()) {
        // Keyed by the first link's id, so the open state is found again when a new card's group
        // starts with the same link.
        followDisclosure(*occurrences, disclosures_, ReportDisclosures::key("destination-" + group.front()->id,
                                                                            kOccurrencesPart));
    }
    append(*card_);
}

bool ReportLinkGroupRow::adopt(const LinkGroup& group) { return card_ && !group.empty() && card_->adopt(group); }

} // namespace quiverleaf
