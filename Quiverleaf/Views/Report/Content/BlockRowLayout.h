// A block row's parts side by side, top aligned, from the row's leading side (the right in right-to-left text):
// the leading parts (markup label, list marker) at their natural width, the text column taking the rest. Each part
// is measured at the one width it gets; a horizontal box would also ask the wrapping text for its width at trial
// heights, laying the text out again for every trial.
#pragma once

#include <vector>

#include <gtkmm/widget.h>

namespace quiverleaf {

class BlockRowLayout final : public Gtk::Widget {
public:
    // The parts, usually managed, are owned from here on; the last one is the text column. The marker, when one of
    // the parts is, stands on the first line of the text label inside the column.
    explicit BlockRowLayout(std::vector<Gtk::Widget*> parts, Gtk::Widget* marker = nullptr,
                            Gtk::Widget* text = nullptr);
    ~BlockRowLayout() override;

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    struct Widths {
        int minimum = 0;
        int natural = 0;
    };
    static Widths widths(const Gtk::Widget& part);
    int spacing() const;
    int naturalWidth() const;
    // The leading parts at their natural widths when the text still gets its minimum, else at their minimum.
    std::vector<int> allocationWidths(int width) const;
    // The first baseline of a widget laid out at the width, from its top; -1 when it has none.
    static int baseline(Gtk::Widget& widget, int width);
    // Moves the marker down onto the text's first baseline. The two are set in different fonts (the marker's digits
    // beside a Chinese or Arabic text) and the text with a taller line, so aligning their tops leaves the marker
    // above the line.
    void alignMarker(const std::vector<int>& partWidths, int width, int height);
    void release();

    std::vector<Gtk::Widget*> parts_;
    Gtk::Widget* marker_;
    Gtk::Widget* text_;
};

}  // namespace quiverleaf
