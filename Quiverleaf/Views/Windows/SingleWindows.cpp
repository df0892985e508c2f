/*
 * Keeps at most one window per identifier and builds it through the registered factory when none
 * is showing.
 */
#include "Quiverleaf/Views/Windows/SingleWindows.h"

namespace quiverleaf {

void SingleWindows::setFactory(const std::string& identifier, Factory factory) {
    factories_[identifier] = std::move(factory);
}

Gtk::Window* SingleWindows::toShow(const std::string& identifier) {
    auto& window = windows_[identifier];
    // A hidden window is destroyed here, so callers must not keep the pointer from an earlier
    // call.
    if (window && !window->get_visible()) window.reset();
    if (!window) {
        const auto factory = factories_.find(identifier);
        if (factory == factories_.end() || !factory->second) return nullptr;
        window = factory->second();
        if (!window) return nullptr;
        window->set_hide_on_close(true);
    }
    return window.get();
}

}  // namespace quiverleaf
