#include "Quiverleaf/Views/Report/Panes/LabelValueRow.h"

#include "Quiverleaf/Model/Report/Panes/PaneSpokenText.h"
#include "Quiverleaf/Views/Foundation/AccessibleRoles.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"
#include "Quiverleaf/Views/Foundation/WidthClamp.h"

namespace quiverleaf {

namespace {
constexpr int kLabelColumnWidth = 104;
constexpr int kLabelValueSpacing = 14;
constexpr int kLabelValueMargin = 3;
}  // namespace

LabelValueRow::LabelValueRow(const std::string& label, const std::string& value)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, kLabelValueSpacing) {
    auto* labelView = ViewStyle::makeLabel(label, {.size = ViewStyle::pointSize(ViewStyle::TextRole::caption),
                                                   .secondary = true});
    // The column is exactly as wide as asked: a long label wraps inside it instead of widening it.
    auto* column = Gtk::make_managed<WidthClamp>(*labelView, kLabelColumnWidth);
    column->set_size_request(kLabelColumnWidth, -1);
    column->set_valign(Gtk::Align::START);
    append(*column);
    // A value from the page may be an address of any length.
    auto* valueView = ViewStyle::makePageValueLabel(
        value, {.size = ViewStyle::pointSize(ViewStyle::TextRole::subheadline), .selectable = true});
    valueView->set_hexpand(true);
    valueView->set_valign(Gtk::Align::START);
    append(*valueView);
    set_margin_top(kLabelValueMargin);
    set_margin_bottom(kLabelValueMargin);
    Accessibility::makeReadingStop(*this, PaneSpokenText::labelled(label, value));
}

}  // namespace quiverleaf
