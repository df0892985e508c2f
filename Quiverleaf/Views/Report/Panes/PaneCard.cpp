/*
 * Sets up a vertical box that fills its width and gets its look from a CSS class, then a variant
 * that adds a heading. Rows come from whoever appends to the card afterwards.
 */
#include "Quiverleaf/Views/Report/Panes/PaneCard.h"

#include "Quiverleaf/Views/Foundation/AccessibleRoles.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"

namespace quiverleaf {

namespace {
constexpr int kTitledCardSpacing = 12;
}  // namespace

PaneCard::PaneCard(int spacing) : Gtk::Box(Gtk::Orientation::VERTICAL, spacing) {
    add_css_class("quiverleaf-pane-card");
    set_halign(Gtk::Align::FILL);
    set_hexpand(true);
}

TitledCard::TitledCard(const std::string& title) : PaneCard(kTitledCardSpacing) {
    // The card's title is the stop the keys come to before its rows.
    auto* heading = Gtk::make_managed<Gtk::Box>();
    heading->append(*ViewStyle::makeLabel(title, {.size = ViewStyle::pointSize(ViewStyle::TextRole::body),
                                                  .weight = ViewStyle::kSemibold}));
    Accessibility::makeHeading(*heading, Accessibility::kReportFindingLevel);
    Accessibility::makeReadingStop(*heading, title);
    // Added during construction, so the title stays first as long as rows are appended.
    append(*heading);
}

}  // namespace quiverleaf
