#include "Quiverleaf/App/AccessibleWindows.h"

#include <atspi/atspi.h>

namespace quiverleaf::testing {
namespace {

std::string taken(gchar* text) {
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

std::optional<AccessibleWindow> readWindow(AtspiAccessible* window) {
    GError* error = nullptr;
    AccessibleWindow read;
    read.role = taken(atspi_accessible_get_role_name(window, &error));
    if (error) {
        g_clear_error(&error);
        return std::nullopt;
    }
    read.name = taken(atspi_accessible_get_name(window, &error));
    g_clear_error(&error);
    if (AtspiStateSet* states = atspi_accessible_get_state_set(window)) {
        read.showing = atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
        g_object_unref(states);
    }
    return read;
}

std::optional<std::vector<AccessibleWindow>> readApplication(AtspiAccessible* application) {
    // What the program answers now, not what the client library was told earlier.
    atspi_accessible_set_cache_mask(application, ATSPI_CACHE_NONE);
    GError* error = nullptr;
    const int count = atspi_accessible_get_child_count(application, &error);
    if (error) {
        g_clear_error(&error);
        return std::nullopt;
    }
    std::vector<AccessibleWindow> windows;
    for (int index = 0; index < count; ++index) {
        AtspiAccessible* window = atspi_accessible_get_child_at_index(application, index, &error);
        g_clear_error(&error);
        if (!window) return std::nullopt;
        atspi_accessible_set_cache_mask(window, ATSPI_CACHE_NONE);
        const auto read = readWindow(window);
        g_object_unref(window);
        if (!read) return std::nullopt;
        windows.push_back(*read);
    }
    return windows;
}

} // namespace

std::optional<std::vector<AccessibleWindow>> accessibleWindows(pid_t process) {
    static const bool connected = atspi_init() >= 0 && atspi_get_a11y_bus() != nullptr;
    if (!connected) return std::nullopt;
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop) return std::nullopt;
    std::optional<std::vector<AccessibleWindow>> found;
    GError* error = nullptr;
    const int count = atspi_accessible_get_child_count(desktop, &error);
    g_clear_error(&error);
    for (int index = 0; index < count && !found; ++index) {
        AtspiAccessible* application = atspi_accessible_get_child_at_index(desktop, index, &error);
        g_clear_error(&error);
        if (!application) continue;
        if (atspi_accessible_get_process_id(application, &error) == static_cast<guint>(process)) {
            found = readApplication(application);
        }
        g_clear_error(&error);
        g_object_unref(application);
    }
    g_object_unref(desktop);
    return found;
}

} // namespace quiverleaf::testing
