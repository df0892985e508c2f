/*
 * Sizes and places the widgets of one content row by hand. The constructor takes the parts over as
 * direct children. GTK then asks for widths, for the height at a width, and finally hands out the
 * space. Measuring the height and allocating both split the width through allocationWidths, so the
 * height reported belongs to the widths the parts really get. Nothing is cached between these
 * passes. Once release has run, the part lists are empty and there is nothing left to lay out.
 */
#include "Quiverleaf/Views/Report/Content/BlockRowLayout.h"

#include <algorithm>
#include <utility>

#include "Quiverleaf/Views/Report/Content/ContentRowMetrics.h"

namespace quiverleaf {

using ContentRowMetrics::kRowSpacing;
using ContentRowMetrics::kTextColumnSpacing;

// The widgets must have no parent yet, since set_parent accepts only unparented ones. The marker
// and text pointers just name parts from the two lists, so they get no parenting of their own.
BlockRowLayout::BlockRowLayout(BlockRowParts parts) : parts_(std::move(parts)) {
    for (const auto& part : parts_.leading) {
        if (part.widget) part.widget->set_parent(*this);
    }
    for (auto* part : parts_.column) part->set_parent(*this);
    // A managed widget is finalised by GTK before its C++ destructor runs, so the parts go at dispose time.
    signal_destroy().connect([this] { release(); });
}

// Does nothing more when the destroy signal has already let the parts go.
BlockRowLayout::~BlockRowLayout() { release(); }

// Wrapping text makes the height depend on the width, so GTK must settle the width first.
Gtk::SizeRequestMode BlockRowLayout::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH; }

void BlockRowLayout::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                                   int& minimumBaseline, int& naturalBaseline) const {
    // The row reports no baseline of its own.
    minimumBaseline = naturalBaseline = -1;
    const auto& insets = parts_.insets;
    if (orientation == Gtk::Orientation::HORIZONTAL) {
        const auto column = columnWidths();
        minimum = column.minimum + spacing() + insets.start + insets.end;
        natural = column.natural + spacing() + insets.start + insets.end;
        for (const auto& part : parts_.leading) {
            const auto size = widths(part);
            minimum += size.minimum;
            natural += size.natural;
        }
        return;
    }
    // A negative size means no width was given, so the natural one is assumed. naturalWidth leaves
    // the insets out, just as the other branch takes them off.
    const int inner = forSize < 0 ? naturalWidth() : std::max(0, forSize - insets.start - insets.end);
    const auto partWidths = allocationWidths(inner);
    // The column counts with its natural height even in the minimum, because allocation gives its
    // parts exactly that.
    minimum = natural = columnHeight(partWidths.back());
    for (std::size_t index = 0; index < parts_.leading.size(); ++index) {
        if (!parts_.leading[index].widget) continue;
        int partMinimum = 0, partNatural = 0, ignored = -1;
        parts_.leading[index].widget->measure(orientation, partWidths[index], partMinimum, partNatural, ignored,
                                              ignored);
        minimum = std::max(minimum, partMinimum);
        natural = std::max(natural, partNatural);
    }
    minimum += insets.top + insets.bottom;
    natural += insets.top + insets.bottom;
}

void BlockRowLayout::size_allocate_vfunc(int width, int height, int) {
    const auto& insets = parts_.insets;
    const int inner = std::max(0, width - insets.start - insets.end);
    const int innerHeight = std::max(0, height - insets.top - insets.bottom);
    const auto partWidths = allocationWidths(inner);
    const bool fromTheRight = get_direction() == Gtk::TextDirection::RTL;
    // Slots are counted from the leading edge; the right one in right-to-left text.
    const auto place = [&](int leading, int slotWidth) {
        // With a width of 300, a start inset of 10 and a first slot of 40, x is 10 from the left,
        // or 250 in right-to-left text, leaving the same 10 free at the right edge.
        return fromTheRight ? width - insets.start - leading - slotWidth : insets.start + leading;
    };
    int leading = 0;
    for (std::size_t index = 0; index < parts_.leading.size(); ++index) {
        auto* part = parts_.leading[index].widget;
        if (!part) {
            // An empty slot still moves the following parts along, or the text would fall out of
            // line.
            leading += partWidths[index] + kRowSpacing;
            continue;
        }
        int top = 0;
        // Lowering the marker also shortens its allocation by the same amount, so it ends at the
        // row's inner bottom edge.
        if (part == parts_.marker) top = markerTop(partWidths[index], partWidths.back(), innerHeight);
        // The part's own alignment places it inside its slot.
        part->size_allocate(Gtk::Allocation(place(leading, partWidths[index]), insets.top + top, partWidths[index],
                                            innerHeight - top),
                            -1);
        leading += partWidths[index] + kRowSpacing;
    }
    const int columnWidth = partWidths.back();
    int y = insets.top;
    for (auto* part : parts_.column) {
        if (!part->get_visible()) continue;
        int partMinimum = 0, partNatural = 0, ignored = -1;
        part->measure(Gtk::Orientation::VERTICAL, columnWidth, partMinimum, partNatural, ignored, ignored);
        // Any height beyond the natural heights stays free below the last part. Here `leading` has
        // passed every slot and its gap, so it marks the column's start.
        part->size_allocate(Gtk::Allocation(place(leading, columnWidth), y, columnWidth, partNatural), -1);
        y += partNatural + kTextColumnSpacing;
    }
}

BlockRowLayout::Widths BlockRowLayout::widths(const Gtk::Widget& part) {
    Widths size;
    int ignored = -1;
    part.measure(Gtk::Orientation::HORIZONTAL, -1, size.minimum, size.natural, ignored, ignored);
    return size;
}

BlockRowLayout::Widths BlockRowLayout::widths(const BlockRowLeadingPart& part) {
    const auto size = part.widget ? widths(*part.widget) : Widths{};
    // The slot width is a floor for both sizes: a 12 wide marker in a slot of 20 counts as 20, a
    // 30 wide one as 30.
    return {std::max(size.minimum, part.slotWidth), std::max(size.natural, part.slotWidth)};
}

BlockRowLayout::Widths BlockRowLayout::columnWidths() const {
    Widths column;
    for (auto* part : parts_.column) {
        const auto size = widths(*part);
        column.minimum = std::max(column.minimum, size.minimum);
        column.natural = std::max(column.natural, size.natural);
    }
    return column;
}

// One gap follows each leading part, the last one's separating it from the column.
int BlockRowLayout::spacing() const { return kRowSpacing * static_cast<int>(parts_.leading.size()); }

int BlockRowLayout::naturalWidth() const {
    int natural = spacing() + columnWidths().natural;
    for (const auto& part : parts_.leading) natural += widths(part).natural;
    return natural;
}

std::vector<int> BlockRowLayout::allocationWidths(int width) const {
    std::vector<int> result;
    const auto column = columnWidths();
    int naturalLeading = 0;
    for (const auto& part : parts_.leading) naturalLeading += widths(part).natural;
    // The choice is made for all leading parts together. If they need 40 at minimum and 60
    // naturally, with gaps of 8 and a column minimum of 100, a width of 168 gives them 60 and the
    // column 100. At 167 they drop to 40 and the column gets 119.
    const bool natural = naturalLeading + spacing() + column.minimum <= width;
    int used = spacing();
    for (const auto& part : parts_.leading) {
        const auto size = widths(part);
        result.push_back(natural ? size.natural : size.minimum);
        used += result.back();
    }
    // The column never goes below its minimum, so in a very narrow row the widths can add up to
    // more than was given.
    result.push_back(std::max(column.minimum, width - used));
    return result;
}

int BlockRowLayout::columnHeight(int width) const {
    int height = 0;
    int shown = 0;
    for (auto* part : parts_.column) {
        // Hidden parts take neither height nor a gap, matching the allocation loop.
        if (!part->get_visible()) continue;
        int partMinimum = 0, partNatural = 0, ignored = -1;
        part->measure(Gtk::Orientation::VERTICAL, width, partMinimum, partNatural, ignored, ignored);
        height += partNatural;
        ++shown;
    }
    return height + kTextColumnSpacing * std::max(0, shown - 1);
}

int BlockRowLayout::baseline(const Gtk::Widget& widget, int width) {
    // The baselines start at -1, which callers read as having none.
    int minimum = 0, natural = 0, minimumBaseline = -1, naturalBaseline = -1;
    widget.measure(Gtk::Orientation::VERTICAL, width, minimum, natural, minimumBaseline, naturalBaseline);
    return naturalBaseline;
}

int BlockRowLayout::markerTop(int markerWidth, int columnWidth, int height) const {
    // The text stands at the column's top: the marker's only with the text first in it.
    if (!parts_.text || parts_.column.empty() || parts_.column.front() != parts_.text) return 0;
    const int textBaseline = baseline(*parts_.text, columnWidth);
    const int markerBaseline = baseline(*parts_.marker, markerWidth);
    if (textBaseline < 0 || markerBaseline < 0) return 0;
    const int offset = textBaseline - markerBaseline;
    // Text baseline 18 and marker baseline 14 lower the marker by 4. A marker whose baseline is
    // already lower stays at the top, as does one whose offset would leave it no height.
    return offset > 0 && offset < height ? offset : 0;
}

// Clearing the lists makes a second call harmless: both the destroy signal and the destructor come
// here, and the pointers may no longer be valid after unparenting.
void BlockRowLayout::release() {
    for (const auto& part : parts_.leading) {
        if (part.widget) part.widget->unparent();
    }
    for (auto* part : parts_.column) part->unparent();
    parts_.leading.clear();
    parts_.column.clear();
}

}  // namespace quiverleaf
