/*
 * Walks the widget tree depth first, and goes on below a widget that has taken the ids itself.
 */
#include "Quiverleaf/Views/Foundation/TakesNewIDs.h"

namespace quiverleaf {

void takeNewIDs(Gtk::Widget& root, const IDRenaming& renaming) {
    if (auto* widget = dynamic_cast<TakesNewIDs*>(&root)) widget->takeNewIDs(renaming);
    for (auto* child = root.get_first_child(); child; child = child->get_next_sibling()) takeNewIDs(*child, renaming);
}

}  // namespace quiverleaf
