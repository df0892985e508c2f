/*
 * Stacks a title over a dimmer detail line and makes the box around them, rather than either
 * label, the heading and the reading stop.
 */
#include "Quiverleaf/Views/Report/Panes/PaneHeader.h"

#include "Quiverleaf/Views/Foundation/AccessibleRoles.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"

namespace quiverleaf {

namespace {
constexpr int kHeaderSpacing = 8;
constexpr int kHeaderBottomMargin = 12;
}  // namespace

PaneHeader::PaneHeader(const std::string& title, const std::string& detail)
    : Gtk::Box(Gtk::Orientation::VERTICAL, kHeaderSpacing) {
    auto* heading = ViewStyle::makeLabel(title, {.size = ViewStyle::pointSize(ViewStyle::TextRole::title2),
                                                 .weight = ViewStyle::kSemibold});
    // Screen readers move between a report's sections by their headings.
    Accessibility::makeHeading(*this, Accessibility::kReportSectionLevel, detail);
    Accessibility::makeReadingStop(*this, title);
    append(*heading);
    append(*ViewStyle::makeLabel(detail, {.size = ViewStyle::pointSize(ViewStyle::TextRole::subheadline),
                                          .secondary = true}));
    // This margin adds to the spacing of the box the header is in: with 16 between children, the
    // next one starts 28 below.
    set_margin_bottom(kHeaderBottomMargin);
    set_halign(Gtk::Align::FILL);
}

}  // namespace quiverleaf
