// The direction the model decided for page text, applied: a widget placed for that direction, and a label whose
// paragraphs read in it whatever letter they start with. A label left to itself gives each paragraph the direction
// of its first strong character, so a right-to-left paragraph that opens with a Latin name or a number would read,
// and be aligned, as left-to-right text.
#pragma once

#include "Quiverleaf/Model/Presentation/TextDirection.h"
#include "Quiverleaf/Views/Foundation/TextLabel.h"

namespace quiverleaf {

Gtk::TextDirection gtkDirection(TextDirection direction);

// Laid out for the direction: a box runs from its side, and START is its leading edge.
template <typename Widget>
Widget* directed(Widget* widget, TextDirection direction) {
    widget->set_direction(gtkDirection(direction));
    return widget;
}

class DirectedLabel : public TextLabel {
public:
    explicit DirectedLabel(TextDirection direction);

    // Places the label for the direction and lays its text out in it.
    void setTextDirection(TextDirection direction);

protected:
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

    // The label makes its layout anew whenever its text or style changes; each is told the direction before use.
    void keepLayoutDirection() const;
};

}  // namespace quiverleaf
