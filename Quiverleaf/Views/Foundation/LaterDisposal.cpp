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
    while (pending_.size() > kMostPending || ownersKeptAlive() > kMostKeptAlive) disposeOldest();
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

std::size_t LaterDisposal::ownersKeptAlive() const {
    // Widgets come in batches of one owner each, so counting where the owner changes is enough.
    std::size_t kept = 0;
    const void* last = nullptr;
    for (const auto& pending : pending_) {
        if (pending.keptAlive && pending.keptAlive.get() != last) ++kept;
        if (pending.keptAlive) last = pending.keptAlive.get();
    }
    return kept;
}

void LaterDisposal::disposeAll() {
    idle_.disconnect();
    while (!pending_.empty()) disposeOldest();
}

} // namespace quiverleaf
