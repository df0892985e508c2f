#include "Quiverleaf/Views/Report/Panes/SymbolLabel.h"

#include <gtkmm/image.h>
#include <gtkmm/label.h>

namespace quiverleaf {

namespace {
constexpr int kSymbolSpacing = 6;
}  // namespace

Gtk::Box* makeSymbolLabel(Symbol symbol, const std::string& text, const ViewStyle::LabelStyle& style) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, kSymbolSpacing);
    auto* icon = ViewStyle::makeIcon(symbol, static_cast<int>(style.size + 2));
    // Beside one line the symbol is centred; beside a wrapping text it stays with the first line.
    icon->set_valign(style.singleLine ? Gtk::Align::CENTER : Gtk::Align::START);
    box->append(*icon);
    auto* label = ViewStyle::makeLabel(text, style);
    label->set_hexpand(true);
    box->append(*label);
    return box;
}

}  // namespace quiverleaf
