#include "Quiverleaf/Views/Foundation/DirectedLabel.h"

#include <gtk/gtk.h>

namespace quiverleaf {

Gtk::TextDirection gtkDirection(TextDirection direction) {
    return direction == TextDirection::rightToLeft ? Gtk::TextDirection::RTL : Gtk::TextDirection::LTR;
}

DirectedLabel::DirectedLabel(TextDirection direction) { set_direction(gtkDirection(direction)); }

void DirectedLabel::setTextDirection(TextDirection direction) {
    if (get_direction() == gtkDirection(direction)) return;
    // The label's layout follows its widget's direction once told to.
    set_direction(gtkDirection(direction));
    queue_resize();
}

void DirectedLabel::keepLayoutDirection() const {
    // Without its own direction a layout takes each paragraph's from its text; with none, the widget's is the one.
    auto* layout = gtk_label_get_layout(const_cast<GtkLabel*>(gobj()));
    if (pango_layout_get_auto_dir(layout)) pango_layout_set_auto_dir(layout, FALSE);
}

void DirectedLabel::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                                  int& minimumBaseline, int& naturalBaseline) const {
    keepLayoutDirection();
    TextLabel::measure_vfunc(orientation, forSize, minimum, natural, minimumBaseline, naturalBaseline);
}

void DirectedLabel::size_allocate_vfunc(int width, int height, int baseline) {
    keepLayoutDirection();
    Gtk::Label::size_allocate_vfunc(width, height, baseline);
}

void DirectedLabel::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    keepLayoutDirection();
    Gtk::Label::snapshot_vfunc(snapshot);
}

}  // namespace quiverleaf
