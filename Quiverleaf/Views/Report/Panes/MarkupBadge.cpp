#include "Quiverleaf/Views/Report/Panes/MarkupBadge.h"

#include "Quiverleaf/Views/Foundation/ViewStyle.h"

namespace quiverleaf {

namespace {
constexpr double kBadgeSize = 10;
}  // namespace

MarkupBadge::MarkupBadge(const std::string& text) {
    ViewStyle::apply(*this, {.size = kBadgeSize, .weight = ViewStyle::kMedium, .monospace = true, .secondary = true,
                             .singleLine = true});
    ViewStyle::setText(*this, text);
    add_css_class("quiverleaf-markup-badge");
    // A capsule hugs its text rather than filling the row it sits in.
    set_halign(Gtk::Align::START);
    set_valign(Gtk::Align::CENTER);
}

}  // namespace quiverleaf
