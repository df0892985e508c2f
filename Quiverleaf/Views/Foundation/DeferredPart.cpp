/*
 * Holds the place of a child that is built only once the view reaches it. Until then it measures
 * zero, and each allocation requests work in this frame or a later one, depending on where the
 * scroller's view stands. Once built, the child is measured and allocated directly.
 */
#include "Quiverleaf/Views/Foundation/DeferredPart.h"

#include <gtk/gtk.h>

#include "Quiverleaf/Views/Foundation/AncestorBoxes.h"
#include "Quiverleaf/Views/Foundation/VerticalScroller.h"

namespace quiverleaf {

namespace {

Gtk::Widget* nearestVerticalScroller(Gtk::Widget& widget) {
    for (auto* ancestor = widget.get_parent(); ancestor; ancestor = ancestor->get_parent()) {
        if (verticalAdjustmentOf(*ancestor)) return ancestor;
    }
    return nullptr;
}

}  // namespace

DeferredPart::DeferredPart(Build build) : build_(std::move(build)) {
    signal_destroy().connect([this] { destroyChild(); });
}

DeferredPart::~DeferredPart() { destroyChild(); }

// Runs on the destroy signal and again from the destructor, where child_ is already null. With
// build_ dropped, build() can make no new child.
void DeferredPart::destroyChild() {
    work_.detach();
    if (child_) child_->unparent();
    child_ = nullptr;
    build_ = nullptr;
}

Gtk::SizeRequestMode DeferredPart::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH; }

void DeferredPart::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                                 int& minimumBaseline, int& naturalBaseline) const {
    minimum = natural = 0;
    minimumBaseline = naturalBaseline = -1;
    if (child_) child_->measure(orientation, forSize, minimum, natural, minimumBaseline, naturalBaseline);
}

void DeferredPart::size_allocate_vfunc(int width, int height, int baseline) {
    if (child_) {
        child_->size_allocate(Gtk::Allocation(0, 0, width, height), baseline);
        return;
    }
    // Never within the allocation: the part comes between the layout passes of a frame.
    if (reachedByTheView()) {
        work_.requestInThisFrame();
    } else {
        work_.requestInALaterFrame(*this);
    }
}

bool DeferredPart::reachedByTheView() const {
    auto* self = const_cast<DeferredPart*>(this);
    auto* scroller = nearestVerticalScroller(*self);
    if (!scroller || scroller->get_height() <= 0) return true;
    // The view has come down to its top, or past it.
    const auto boxes = ancestorBoxes(*self, scroller);
    // The last box is the scroller's, in this part's coordinates, where its own top is 0. A view
    // 600 high whose top lies 900 above spans -900 to -300: not reached. Scrolled down by 400 it
    // ends at 100: reached. Boxes that can't be worked out count as reached.
    return !boxes || boxes->empty() || boxes->back().bottom > 0;
}

void DeferredPart::build() {
    if (child_ || !build_) return;
    child_ = build_();
    child_->set_parent(*this);
    queue_resize();
}

void DeferredPart::on_map() {
    Gtk::Widget::on_map();
    // With no scroller to wait for, the child is built at once.
    if (!nearestVerticalScroller(*this)) build();
    work_.attach(*this);
}

void DeferredPart::on_unmap() {
    work_.detach();
    Gtk::Widget::on_unmap();
}

}  // namespace quiverleaf
