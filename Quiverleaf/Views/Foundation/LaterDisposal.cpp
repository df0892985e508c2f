#include "Quiverleaf/Views/Foundation/LaterDisposal.h"

#include <glibmm/main.h>

#include <utility>

namespace quiverleaf {

LaterDisposal::~LaterDisposal() { disposeAll(); }

void LaterDisposal::take(Gtk::Widget& widget, std::shared_ptr<const void> keptAlive) {
    auto* gobj = widget.gobj();
    g_object_ref(gobj);
    widget.unparent();
    pending_.push_back({gobj, std::move(keptAlive)});
    while (pending_.size() > kMostPending) disposeOldest();
    if (!idle_.connected()) {
        // Below drawing and input: a frame or a key already due comes first.
        idle_ = Glib::signal_idle().connect(
            [this] {
                disposeOldest();
                return !pending_.empty();
            },
            Glib::PRIORITY_DEFAULT_IDLE);
    }
}

void LaterDisposal::disposeOldest() {
    if (pending_.empty()) return;
    auto pending = std::move(pending_.front());
    pending_.pop_front();
    // The last reference: GTK disposes the widget and its children, and a managed one's C++ object with it; then
    // what it pointed into may go.
    g_object_unref(pending.widget);
}

void LaterDisposal::disposeAll() {
    idle_.disconnect();
    while (!pending_.empty()) disposeOldest();
}

} // namespace quiverleaf
