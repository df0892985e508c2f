// A label that works out its widths as GTK's label does, without the layout GTK makes for the minimum width of a
// label wrapping at words and characters: laid out one character wide, such a label puts every character on a line
// of its own and shapes each alone, which for a paragraph costs many times drawing it. Everything else is GTK's.
#pragma once

#include <optional>

#include <gtkmm/label.h>

namespace quiverleaf {

struct LabelWidths {
    int minimum = 0;
    int natural = 0;
    bool operator==(const LabelWidths&) const = default;
};

// The widths GTK gives the label when it wraps at words and characters and shows its whole text: the minimum is its
// widest piece that cannot be broken, or its width in characters when wider; the natural width is its text's when
// laid out at its maximum width in characters. None for other labels.
std::optional<LabelWidths> wordAndCharacterWrapWidths(const Gtk::Label& label);

class TextLabel : public Gtk::Label {
public:
    TextLabel() = default;

protected:
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override;
};

}  // namespace quiverleaf
