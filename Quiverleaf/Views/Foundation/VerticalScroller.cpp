/*
 * Finds a widget's vertical adjustment by casting; a widget that is both kinds answers as a
 * VerticalScroller, which is tried first.
 */
#include "Quiverleaf/Views/Foundation/VerticalScroller.h"

#include <gtkmm/scrollable.h>

namespace quiverleaf {

Glib::RefPtr<Gtk::Adjustment> verticalAdjustmentOf(Gtk::Widget& widget) {
    if (auto* scroller = dynamic_cast<VerticalScroller*>(&widget)) return scroller->verticalAdjustment();
    if (auto* scrollable = dynamic_cast<Gtk::Scrollable*>(&widget)) return scrollable->get_vadjustment();
    return {};
}

}  // namespace quiverleaf
