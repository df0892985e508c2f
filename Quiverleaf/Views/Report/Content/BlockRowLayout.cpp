#include "Quiverleaf/Views/Report/Content/BlockRowLayout.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <gtk/gtk.h>

#include "Quiverleaf/Views/Report/Content/ContentRowMetrics.h"

namespace quiverleaf {

using ContentRowMetrics::kRowSpacing;

BlockRowLayout::BlockRowLayout(std::vector<Gtk::Widget*> parts, Gtk::Widget* marker, Gtk::Widget* text)
    : parts_(std::move(parts)), marker_(marker), text_(text) {
    for (auto* part : parts_) part->set_parent(*this);
    // A managed widget is finalised by GTK before its C++ destructor runs, so the parts go at dispose time.
    signal_destroy().connect([this] { release(); });
}

BlockRowLayout::~BlockRowLayout() { release(); }

Gtk::SizeRequestMode BlockRowLayout::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH; }

void BlockRowLayout::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                                   int& minimumBaseline, int& naturalBaseline) const {
    minimumBaseline = naturalBaseline = -1;
    minimum = natural = 0;
    if (orientation == Gtk::Orientation::HORIZONTAL) {
        for (auto* part : parts_) {
            const auto size = widths(*part);
            minimum += size.minimum;
            natural += size.natural;
        }
        minimum += spacing();
        natural += spacing();
        return;
    }
    const auto partWidths = allocationWidths(forSize < 0 ? naturalWidth() : forSize);
    for (std::size_t index = 0; index < parts_.size(); ++index) {
        int partMinimum = 0, partNatural = 0, ignored = -1;
        parts_[index]->measure(orientation, partWidths[index], partMinimum, partNatural, ignored, ignored);
        minimum = std::max(minimum, partMinimum);
        natural = std::max(natural, partNatural);
    }
}

void BlockRowLayout::size_allocate_vfunc(int width, int height, int) {
    const auto partWidths = allocationWidths(width);
    const bool fromTheRight = get_direction() == Gtk::TextDirection::RTL;
    int leading = 0;
    for (std::size_t index = 0; index < parts_.size(); ++index) {
        const int x = fromTheRight ? width - leading - partWidths[index] : leading;
        // The part's own alignment places it inside its slot.
        parts_[index]->size_allocate(Gtk::Allocation(x, 0, partWidths[index], height), -1);
        leading += partWidths[index] + kRowSpacing;
    }
    alignMarker(partWidths, width, height);
}

BlockRowLayout::Widths BlockRowLayout::widths(const Gtk::Widget& part) {
    Widths size;
    int ignored = -1;
    part.measure(Gtk::Orientation::HORIZONTAL, -1, size.minimum, size.natural, ignored, ignored);
    return size;
}

int BlockRowLayout::spacing() const {
    return parts_.empty() ? 0 : kRowSpacing * static_cast<int>(parts_.size() - 1);
}

int BlockRowLayout::naturalWidth() const {
    int natural = spacing();
    for (auto* part : parts_) natural += widths(*part).natural;
    return natural;
}

std::vector<int> BlockRowLayout::allocationWidths(int width) const {
    std::vector<int> result;
    if (parts_.empty()) return result;
    const auto text = widths(*parts_.back());
    int naturalLeading = 0;
    for (std::size_t index = 0; index + 1 < parts_.size(); ++index) naturalLeading += widths(*parts_[index]).natural;
    const bool natural = naturalLeading + spacing() + text.minimum <= width;
    int used = spacing();
    for (std::size_t index = 0; index + 1 < parts_.size(); ++index) {
        const auto size = widths(*parts_[index]);
        result.push_back(natural ? size.natural : size.minimum);
        used += result.back();
    }
    result.push_back(std::max(text.minimum, width - used));
    return result;
}

int BlockRowLayout::baseline(Gtk::Widget& widget, int width) {
    int minimum = 0, natural = 0, minimumBaseline = -1, naturalBaseline = -1;
    widget.measure(Gtk::Orientation::VERTICAL, width, minimum, natural, minimumBaseline, naturalBaseline);
    return naturalBaseline;
}

void BlockRowLayout::alignMarker(const std::vector<int>& partWidths, int width, int height) {
    if (!marker_ || !text_ || !text_->get_parent()) return;
    const auto slot = std::find(parts_.begin(), parts_.end(), marker_);
    if (slot == parts_.end()) return;
    graphene_point_t origin{}, top{};
    if (!gtk_widget_compute_point(text_->gobj(), gobj(), &origin, &top)) return;
    const int textBaseline = baseline(*text_, text_->get_width());
    const auto index = static_cast<std::size_t>(slot - parts_.begin());
    const int markerBaseline = baseline(*marker_, partWidths[index]);
    if (textBaseline < 0 || markerBaseline < 0) return;
    const int offset = static_cast<int>(std::lround(top.y)) + textBaseline - markerBaseline;
    if (offset <= 0 || offset >= height) return;
    int leading = 0;
    for (std::size_t before = 0; before < index; ++before) leading += partWidths[before] + kRowSpacing;
    const bool fromTheRight = get_direction() == Gtk::TextDirection::RTL;
    const int x = fromTheRight ? width - leading - partWidths[index] : leading;
    marker_->size_allocate(Gtk::Allocation(x, offset, partWidths[index], height - offset), -1);
}

void BlockRowLayout::release() {
    for (auto* part : parts_) part->unparent();
    parts_.clear();
}

}  // namespace quiverleaf
