/*
 * Keeps the child at least at its natural width and shows part of it by allocating it at a
 * negative x taken from the adjustment. The wheel, the scrollbar and focus moves change the
 * adjustment's value; its handler then notes the distance from the right end and queues an
 * allocation, which clamps the value and places the child. Focus is followed between root and
 * unroot.
 */
#include "Quiverleaf/Views/Foundation/SidewaysScroller.h"

#include <gtk/gtk.h>
#include <gtkmm/eventcontrollerscroll.h>
#include <gtkmm/root.h>

#include <algorithm>
#include <cmath>

#include "Quiverleaf/Model/Report/ReportScrollDistance.h"

namespace quiverleaf {

SidewaysScroller::SidewaysScroller(Gtk::Widget& child)
    : child_(child), adjustment_(Gtk::Adjustment::create(0, 0, 0)),
      scrollbar_(adjustment_, Gtk::Orientation::HORIZONTAL) {
    set_overflow(Gtk::Overflow::HIDDEN);
    child_.set_parent(*this);
    scrollbar_.set_parent(*this);
    scrollbar_.set_child_visible(false);
    adjustment_->signal_value_changed().connect([this] {
        // configure() in size_allocate_vfunc can itself change the value; without this guard that
        // would overwrite fromRightEnd_ and queue another allocation from within one.
        if (configuring_) return;
        fromRightEnd_ = adjustment_->get_upper() - adjustment_->get_page_size() - adjustment_->get_value();
        queue_allocate();
    });

    auto wheel = Gtk::EventControllerScroll::create();
    wheel->set_flags(Gtk::EventControllerScroll::Flags::BOTH_AXES);
    // The slot holds a raw pointer because the controller owns the slot: a RefPtr captured here
    // would keep the controller alive for ever.
    wheel->signal_scroll().connect(
        [this, controller = wheel.get()](double dx, double dy) {
            const bool shifted =
                (controller->get_current_event_state() & Gdk::ModifierType::SHIFT_MASK) == Gdk::ModifierType::SHIFT_MASK;
            return scroll(dx, dy, controller->get_unit() != Gdk::ScrollUnit::SURFACE, shifted);
        },
        false);
    add_controller(wheel);
    // A managed scroller is finalised by GTK before its C++ destructor runs, so the child goes at dispose time.
    signal_destroy().connect([this] { release(); });
}

SidewaysScroller::~SidewaysScroller() { release(); }

void SidewaysScroller::release() {
    // Reached from both the destroy signal and the destructor; the second call must not touch a
    // child that may already be gone.
    if (released_) return;
    released_ = true;
    stopFollowingFocus();
    child_.unparent();
    scrollbar_.unparent();
}

Gtk::SizeRequestMode SidewaysScroller::get_request_mode_vfunc() const {
    return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH;
}

int SidewaysScroller::childNaturalWidth() const {
    int minimum = 0, natural = 0, minimumBaseline = -1, naturalBaseline = -1;
    child_.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, minimumBaseline, naturalBaseline);
    return std::max(minimum, natural);
}

int SidewaysScroller::scrollbarHeight(int width) const {
    int minimum = 0, natural = 0, minimumBaseline = -1, naturalBaseline = -1;
    scrollbar_.measure(Gtk::Orientation::VERTICAL, width, minimum, natural, minimumBaseline, naturalBaseline);
    return natural;
}

void SidewaysScroller::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                                     int& minimumBaseline, int& naturalBaseline) const {
    minimumBaseline = naturalBaseline = -1;
    const int childWidth = childNaturalWidth();
    if (orientation == Gtk::Orientation::HORIZONTAL) {
        // Any width will do: what does not fit scrolls.
        int ignored = -1;
        scrollbar_.measure(orientation, -1, minimum, natural, ignored, ignored);
        natural = std::max(minimum, childWidth);
        return;
    }
    // For a child 900 wide, a forSize of 600 measures it at 900 and adds the bar's height, 1000
    // measures it at 1000 without a bar, and -1 measures it at 900 without one.
    const bool overflows = forSize >= 0 && childWidth > forSize;
    const int width = forSize < 0 ? childWidth : std::max(forSize, childWidth);
    int ignored = -1;
    child_.measure(orientation, width, minimum, natural, ignored, ignored);
    if (overflows) {
        const int bar = scrollbarHeight(forSize);
        minimum += bar;
        natural += bar;
    }
}

void SidewaysScroller::size_allocate_vfunc(int width, int height, int) {
    const int childWidth = childNaturalWidth();
    const bool overflows = childWidth > width;
    // Capped at the height given, so that the child's height below cannot turn negative.
    const int bar = overflows ? std::min(height, scrollbarHeight(width)) : 0;
    const int contentWidth = std::max(width, childWidth);
    configuring_ = true;
    // A right-to-left child starts at its right end, and keeps its place from there as the width changes.
    const double wanted = get_direction() == Gtk::TextDirection::RTL ? contentWidth - width - fromRightEnd_
                                                                    : adjustment_->get_value();
    // With content 900 and width 600 the range is 0 to 300; right to left, a fromRightEnd_ of 0
    // gives 300, the right end. Content that fits leaves only 0.
    const double value = std::clamp(wanted, 0.0, static_cast<double>(contentWidth - width));
    // The step grows slower than the width: 512 wide gives a step of 64.
    adjustment_->configure(value, 0, contentWidth, std::pow(std::max(width, 1), 2.0 / 3.0), width * 0.9, width);
    configuring_ = false;
    child_.size_allocate(Gtk::Allocation(-static_cast<int>(std::lround(value)), 0, contentWidth, height - bar), -1);
    scrollbar_.set_child_visible(overflows);
    if (overflows) scrollbar_.size_allocate(Gtk::Allocation(0, height - bar, width, bar), -1);
}

bool SidewaysScroller::scroll(double dx, double dy, bool wheelNotches, bool shifted) {
    const auto delta = sidewaysScrollDelta(dx, dy, shifted);
    if (!delta) return false;
    const double page = adjustment_->get_page_size();
    const double maximum = adjustment_->get_upper() - page;
    // Nothing overflows, so the motion is left to whatever scrolls around. At either end of a real
    // range it is still taken, though the value stays put.
    if (maximum <= 0) return false;
    const auto unit = wheelNotches ? ScrollDeltaUnit::wheelNotches : ScrollDeltaUnit::pixels;
    adjustment_->set_value(std::clamp(adjustment_->get_value() + reportScrollDistance(*delta, unit, page), 0.0, maximum));
    return true;
}

void SidewaysScroller::root_vfunc() {
    Gtk::Widget::root_vfunc();
    auto* root = get_root();
    if (!root || focusHandler_) return;
    focusRoot_ = G_OBJECT(root->gobj());
    // The handler gets a bare pointer to this object, so it must be disconnected before the object
    // goes; unroot_vfunc and release both see to that.
    focusHandler_ = g_signal_connect_swapped(focusRoot_, "notify::focus-widget", G_CALLBACK(+[](SidewaysScroller* self) {
        self->revealFocus();
    }), this);
}

void SidewaysScroller::unroot_vfunc() {
    stopFollowingFocus();
    Gtk::Widget::unroot_vfunc();
}

void SidewaysScroller::stopFollowingFocus() {
    if (focusRoot_ && focusHandler_) g_signal_handler_disconnect(focusRoot_, focusHandler_);
    focusRoot_ = nullptr;
    focusHandler_ = 0;
}

void SidewaysScroller::revealFocus() {
    auto* root = get_root();
    auto* focus = root ? root->get_focus() : nullptr;
    if (!focus || !focus->is_ancestor(*this)) return;
    graphene_rect_t bounds;
    // The bounds are relative to the visible part, so adding the value turns them into content
    // coordinates. With value 100 and page 400, a control at 380, 60 wide, spans 480 to 540; its
    // end passes 500, so the value becomes 140.
    if (!gtk_widget_compute_bounds(focus->gobj(), gobj(), &bounds)) return;
    // The least move that shows the control, its start when it is wider than the view.
    const double value = adjustment_->get_value();
    const double page = adjustment_->get_page_size();
    const double start = value + bounds.origin.x;
    const double end = start + bounds.size.width;
    if (start < value || bounds.size.width >= page) {
        adjustment_->set_value(start);
    } else if (end > value + page) {
        adjustment_->set_value(end - page);
    }
}

}  // namespace quiverleaf
