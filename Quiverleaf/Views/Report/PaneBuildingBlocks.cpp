/*
 * Assembles small labelled widgets in their constructors: each takes its texts, builds labels
 * through ViewStyle, and those that a screen reader stops at are registered with Accessibility
 * along with the words to speak. The spoken text is passed separately from the labels, so a change
 * to what is shown needs the same change there. None of the classes adds a setter, so new facts
 * call for new widgets.
 */
#include "Quiverleaf/Views/Report/PaneBuildingBlocks.h"

#include "Quiverleaf/Model/Report/Panes/PaneSpokenText.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"
#include "Quiverleaf/Views/Foundation/WidthClamp.h"
#include "Quiverleaf/Views/Foundation/AccessibleRoles.h"

namespace quiverleaf {

namespace {
constexpr int kHeaderSpacing = 8;
constexpr int kHeaderBottomMargin = 12;
constexpr double kBadgeSize = 10;
constexpr int kTitledCardSpacing = 12;
constexpr int kLabelColumnWidth = 104;
constexpr int kLabelValueSpacing = 14;
constexpr int kLabelValueMargin = 3;
using ViewStyle::kSemibold;
using ViewStyle::kMedium;
} // namespace

PaneHeader::PaneHeader(const std::string& title, const std::string& detail, bool readAsStop)
    : Gtk::Box(Gtk::Orientation::VERTICAL, kHeaderSpacing) {
    auto* heading = ViewStyle::makeLabel(title, {.size = ViewStyle::pointSize(ViewStyle::TextRole::title2),
                                                 .weight = kSemibold});
    // Screen readers move between a report's sections by their headings.
    if (readAsStop) {
        // Exactly one widget becomes the heading in either case: the whole box, with the detail
        // line attached, when it is a stop, else the title label alone. Marking both would
        // announce the title as two headings.
        Accessibility::makeHeading(*this, Accessibility::kReportSectionLevel, detail);
        Accessibility::makeReadingStop(*this, title);
    } else {
        Accessibility::makeHeading(*heading, Accessibility::kReportSectionLevel);
    }
    append(*heading);
    append(*ViewStyle::makeLabel(detail, {.size = ViewStyle::pointSize(ViewStyle::TextRole::subheadline),
                                          .secondary = true}));
    set_margin_bottom(kHeaderBottomMargin);
    set_halign(Gtk::Align::FILL);
}

Gtk::Widget* readingStop(Gtk::Widget& content, const std::string& spoken) {
    // The stop is a new box around the content, so the content needs no change of its own. The
    // content must not have a parent yet, and the returned box is managed, so the container it is
    // appended to owns it.
    auto* stop = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    stop->append(content);
    Accessibility::makeReadingStop(*stop, spoken);
    return stop;
}

MarkupBadge::MarkupBadge(const std::string& text) {
    ViewStyle::apply(*this, {.size = kBadgeSize, .weight = kMedium, .monospace = true, .secondary = true,
                             .singleLine = true});
    ViewStyle::setText(*this, text);
    add_css_class("quiverleaf-markup-badge");
    // A capsule hugs its text rather than filling the row it sits in.
    set_halign(Gtk::Align::START);
    // Centred so that a taller row does not stretch the capsule vertically either.
    set_valign(Gtk::Align::CENTER);
}

PaneCard::PaneCard(int spacing) : Gtk::Box(Gtk::Orientation::VERTICAL, spacing) {
    add_css_class("quiverleaf-pane-card");
    set_halign(Gtk::Align::FILL);
    set_hexpand(true);
}

TitledCard::TitledCard(const std::string& title) : PaneCard(kTitledCardSpacing) {
    // The card's title is the stop the keys come to before its rows.
    auto* heading = Gtk::make_managed<Gtk::Box>();
    heading->append(*ViewStyle::makeLabel(title, {.size = ViewStyle::pointSize(ViewStyle::TextRole::body),
                                                  .weight = kSemibold}));
    Accessibility::makeHeading(*heading, Accessibility::kReportFindingLevel);
    Accessibility::makeReadingStop(*heading, title);
    // Appended here, in the constructor, so that rows a caller appends later come after the title.
    append(*heading);
}

LabelValueRow::LabelValueRow(const std::string& label, const std::string& value)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, kLabelValueSpacing) {
    auto* labelView = ViewStyle::makeLabel(label, {.size = ViewStyle::pointSize(ViewStyle::TextRole::caption),
                                                   .secondary = true});
    // The column is exactly as wide as asked: a long label wraps inside it instead of widening it.
    auto* column = Gtk::make_managed<WidthClamp>(*labelView, kLabelColumnWidth);
    // The clamp limits the width and this request sets a floor of the same 104, so a short label
    // does not pull its value to the left. Values start at 104 + 14 = 118 from row to row.
    column->set_size_request(kLabelColumnWidth, -1);
    // Keeps the label beside the first line of a value that wraps over several.
    column->set_valign(Gtk::Align::START);
    append(*column);
    // A value from the page may be an address of any length.
    auto* valueView = ViewStyle::makePageValueLabel(
        value, {.size = ViewStyle::pointSize(ViewStyle::TextRole::subheadline), .selectable = true});
    valueView->set_hexpand(true);
    valueView->set_valign(Gtk::Align::START);
    append(*valueView);
    // These margins add to the spacing of the container: two rows in a TitledCard stand 3 + 12 + 3
    // = 18 apart.
    set_margin_top(kLabelValueMargin);
    set_margin_bottom(kLabelValueMargin);
    Accessibility::makeReadingStop(*this, PaneSpokenText::labelled(label, value));
}

} // namespace quiverleaf
