// A block row's parts side by side, top aligned, from the row's leading side (the right in right-to-left text):
// the leading parts (markup label, list marker) at their natural width, the text column taking the rest, its text
// and notes stacked in it. Each part is measured at the one width it gets; a horizontal box would also ask the
// wrapping text for its width at trial heights, laying the text out again for every trial.
// The row lays out its column and its padding itself rather than in boxes of its own: every box would be one more
// level a screen reader walks, above the text, at every move.
#pragma once

#include <vector>

#include <gtkmm/widget.h>

namespace quiverleaf {

// Space inside the row's background, around its parts; the start on the leading side.
struct BlockRowInsets {
    int top = 0;
    int bottom = 0;
    int start = 0;
    int end = 0;
};

// A part beside the text, in a slot at least `slotWidth` wide; its own alignment places it in the slot. Without a
// widget the slot stays empty, keeping the text in line with the rows that fill it.
struct BlockRowLeadingPart {
    Gtk::Widget* widget = nullptr;
    int slotWidth = 0;
};

struct BlockRowParts {
    std::vector<BlockRowLeadingPart> leading;  // beside the column, in order from the leading side
    std::vector<Gtk::Widget*> column;   // stacked from the top, the text first
    Gtk::Widget* marker = nullptr;      // one of the leading parts, standing on the text's first line
    Gtk::Widget* text = nullptr;        // one of the column's parts
    BlockRowInsets insets;
};

class BlockRowLayout : public Gtk::Widget {
public:
    // The parts, usually managed, are owned from here on.
    explicit BlockRowLayout(BlockRowParts parts);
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
    static Widths widths(const BlockRowLeadingPart& part);
    Widths columnWidths() const;
    int spacing() const;
    int naturalWidth() const;
    // The leading parts at their natural widths when the column still gets its minimum, else at their minimum; the
    // column's width last.
    std::vector<int> allocationWidths(int width) const;
    int columnHeight(int width) const;
    // The first baseline of a widget laid out at the width, from its top; -1 when it has none.
    static int baseline(const Gtk::Widget& widget, int width);
    // Where the marker stands, from the top: on the text's first baseline. The two are set in different fonts (the
    // marker's digits beside a Chinese or Arabic text) and the text with a taller line, so aligning their tops
    // leaves the marker above the line.
    int markerTop(int markerWidth, int columnWidth, int height) const;
    void release();

    BlockRowParts parts_;
};

}  // namespace quiverleaf
