// A count over its label; the label is shown as given.
#pragma once

#include <gtkmm/box.h>

#include "Quiverleaf/Model/Report/Panes/OverviewContent.h"

namespace quiverleaf {

class CountTileView : public Gtk::Box {
public:
    explicit CountTileView(const CountTile& tile);
};

}  // namespace quiverleaf
