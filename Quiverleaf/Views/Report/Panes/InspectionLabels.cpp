/*
 * Each label is made by handing ViewStyle::makeLabel the point size of a text role, with weight,
 * dimming and selectability added where the caller or the style asks for them. A status row joins
 * an icon to such a headline and carries its colour as a CSS class on the row itself.
 */
#include "Quiverleaf/Views/Report/Panes/InspectionLabels.h"

#include <gtkmm/image.h>

#include "Quiverleaf/Views/Foundation/ViewStyle.h"

namespace quiverleaf::InspectionWidgets {

namespace {
using ViewStyle::TextRole;
constexpr int kLabelIconSize = 14;
constexpr int kStatusSpacing = 6;
}  // namespace

Gtk::Label* caption(const std::string& text, bool selectable, bool secondary) {
    return ViewStyle::makeLabel(text, {.size = ViewStyle::pointSize(TextRole::caption), .secondary = secondary,
                                       .selectable = selectable});
}

Gtk::Label* subheadline(const std::string& text, bool selectable, int weight) {
    return ViewStyle::makeLabel(text, {.size = ViewStyle::pointSize(TextRole::subheadline), .weight = weight,
                                       .selectable = selectable});
}

Gtk::Label* headline(const std::string& text, bool selectable) {
    return ViewStyle::makeLabel(text, {.size = ViewStyle::pointSize(TextRole::body), .weight = ViewStyle::kSemibold,
                                       .selectable = selectable});
}

Gtk::Box* statusLabel(Symbol symbol, const std::string& title, Tint tint) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, kStatusSpacing);
    box->append(*ViewStyle::makeIcon(symbol, kLabelIconSize));
    box->append(*headline(title));
    // Tint::none matches neither test and leaves the row without a tint class; a value added to
    // Tint would do the same until it is tested here.
    if (tint == Tint::green) box->add_css_class("quiverleaf-tint-green");
    if (tint == Tint::orange) box->add_css_class("quiverleaf-tint-orange");
    return box;
}

}  // namespace quiverleaf::InspectionWidgets
