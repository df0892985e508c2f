/*
 * Builds a vertical tile of two one-line labels, a formatted number above a smaller secondary
 * caption. Everything happens in the constructor and the tile keeps no reference to its labels, so
 * a changed count needs a new tile.
 */
#include "Quiverleaf/Views/Report/Panes/CountTileView.h"

#include <gtkmm/label.h>

#include "Quiverleaf/Model/Localization/InterfaceFormat.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"

namespace quiverleaf {

namespace {
constexpr const char* kCountFormat = "%lld";
constexpr int kTileSpacing = 4;
}  // namespace

CountTileView::CountTileView(const CountTile& tile) : Gtk::Box(Gtk::Orientation::VERTICAL, kTileSpacing) {
    auto* count = ViewStyle::makeLabel(localizedFormat(kCountFormat, {tile.count}),
                                       {.size = ViewStyle::pointSize(ViewStyle::TextRole::title2),
                                        .weight = ViewStyle::kSemibold, .singleLine = true});
    // Digits of one width, so counts of different values line up.
    auto attributes = count->get_attributes();
    // Added to the attributes the label already has, so those stay; with no range given, it covers
    // the whole number.
    auto digits = Pango::Attribute::create_attr_font_features("tnum");
    attributes.insert(digits);
    count->set_attributes(attributes);
    append(*count);
    append(*ViewStyle::makeLabel(tile.label, {.size = ViewStyle::pointSize(ViewStyle::TextRole::caption),
                                              .secondary = true, .singleLine = true}));
    set_halign(Gtk::Align::START);
}

}  // namespace quiverleaf
