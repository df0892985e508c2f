#include "Quiverleaf/Views/Report/ReportRowWrapper.h"

#include <gtk/gtk.h>

#include "Quiverleaf/Model/Localization/InterfaceFormat.h"
#include "Quiverleaf/Views/Foundation/Accessibility.h"

namespace quiverleaf {

namespace {

constexpr const char* kRowStyleClass = "report-list-row";

constexpr const char* kRowPositionFormat = "Row %lld of %lld";

// The controls of a row as Tab meets them, secondary ones included.
void collectControls(Gtk::Widget& widget, std::vector<Gtk::Widget*>& controls) {
    for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) {
        if (!child->get_visible() || !child->get_child_visible()) continue;
        if (child->get_focusable() && child->get_can_focus() && child->is_sensitive()) controls.push_back(child);
        collectControls(*child, controls);
    }
}

} // namespace

std::string reportRowPositionText(std::size_t position, std::size_t count) {
    return localizedFormat(kRowPositionFormat, {position, count});
}

ReportRowWrapper::ReportRowWrapper(Gtk::Widget& content, std::string kind)
    : content_(content), kind_(std::move(kind)) {
    g_object_set(gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_LIST_ITEM, nullptr);
    // Not a stop of its own: Tab goes straight to the row's controls, and a row of text alone is read in place.
    add_css_class(kRowStyleClass);
    content_.set_parent(*this);
    // A managed wrapper is finalised by GTK before its C++ destructor runs, so the content goes at dispose.
    signal_destroy().connect([this] { releaseContent(); });
}

ReportRowWrapper::~ReportRowWrapper() { releaseContent(); }

void ReportRowWrapper::setSpare(bool spare) {
    set_child_visible(!spare);
    Accessibility::setHidden(*this, spare);
}

void ReportRowWrapper::setPosition(std::size_t position, std::size_t count) {
    if (position == position_ && count == count_) return;
    position_ = position;
    count_ = count;
    Accessibility::setPosition(*this, position, count);
    // GTK 4.8 keeps the place to itself on the accessibility bus: the description says it too.
    Accessibility::setDescription(*this, reportRowPositionText(position, count));
}

std::vector<Gtk::Widget*> ReportRowWrapper::controls() {
    std::vector<Gtk::Widget*> controls;
    collectControls(*this, controls);
    return controls;
}

Gtk::SizeRequestMode ReportRowWrapper::get_request_mode_vfunc() const {
    return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH;
}

void ReportRowWrapper::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                                     int& minimumBaseline, int& naturalBaseline) const {
    content_.measure(orientation, forSize, minimum, natural, minimumBaseline, naturalBaseline);
}

void ReportRowWrapper::size_allocate_vfunc(int width, int height, int baseline) {
    content_.size_allocate(Gtk::Allocation(0, 0, width, height), baseline);
}

void ReportRowWrapper::releaseContent() {
    if (!released_) content_.unparent();
    released_ = true;
}

} // namespace quiverleaf
