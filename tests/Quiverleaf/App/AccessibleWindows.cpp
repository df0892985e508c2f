/*
 * Reads the accessible objects of a process through AT-SPI. withApplication finds the application
 * by process id among the desktop's children and lends it to a callback, and the public functions
 * differ in what that callback does. readApplication looks at the direct children only and gives
 * up if one stops answering, while visit walks the whole tree and steps over what it cannot read.
 * Objects fetched as children are owned here and released after use.
 */
#include "Quiverleaf/App/AccessibleWindows.h"

#include <atspi/atspi.h>

#include <functional>

#include "Quiverleaf/Support/TypeNames.h"

namespace quiverleaf::testing {
namespace {

// Takes ownership of a string the library allocated: copies it, then frees it. Null, as after a
// failed call, becomes an empty string, and g_free accepts null.
std::string taken(gchar* text) {
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

std::optional<AccessibleWindow> readWindow(AtspiAccessible* window) {
    GError* error = nullptr;
    AccessibleWindow read;
    read.role = taken(atspi_accessible_get_role_name(window, &error));
    // The role is asked first and decides whether the window still answers; without it there is no
    // result.
    if (error) {
        g_clear_error(&error);
        return std::nullopt;
    }
    read.name = taken(atspi_accessible_get_name(window, &error));
    // A failed name is tolerated and stays empty. The error still has to be cleared, because GLib
    // expects a null error going into the next call.
    g_clear_error(&error);
    // Without a state set, showing keeps its default of false.
    if (AtspiStateSet* states = atspi_accessible_get_state_set(window)) {
        read.showing = atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
        g_object_unref(states);
    }
    return read;
}

// Gives the full list or nothing: if the second of three windows vanishes during the reading, the
// result is nullopt, not a list of one.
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
        // Released before the check below, so that the early return does not leak the window.
        g_object_unref(window);
        if (!read) return std::nullopt;
        windows.push_back(*read);
    }
    return windows;
}

// Visits the object and everything below it, with the path of roles that leads there.
void visit(AtspiAccessible* node, const std::string& parentPath,
           const std::function<void(const std::string& path, const std::string& role, const std::string& name)>& seen) {
    // An object that is not shown goes unreported, but its role still enters the path and its
    // children are still visited.
    const bool shown = takesRoomOnScreen(node);
    GError* error = nullptr;
    const auto role = taken(atspi_accessible_get_role_name(node, &error));
    g_clear_error(&error);
    const auto name = taken(atspi_accessible_get_name(node, &error));
    g_clear_error(&error);
    // Starting from an empty parent path, a "frame" gives "/frame" and a "menu bar" in it
    // "/frame/menu bar".
    const auto path = parentPath + "/" + role;
    if (shown) seen(path, role, name);
    const int count = atspi_accessible_get_child_count(node, &error);
    g_clear_error(&error);
    for (int index = 0; index < count; ++index) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(node, index, &error);
        g_clear_error(&error);
        // A child that is gone by now is skipped, so its siblings are still reported.
        if (!child) continue;
        visit(child, path, seen);
        g_object_unref(child);
    }
}

// Calls `use` with the process's application object; false when it is not on the bus.
bool withApplication(pid_t process, const std::function<void(AtspiAccessible*)>& use) {
    // Runs once per process and keeps its outcome: after a failed first connection, later calls
    // return false without trying again. A positive result of atspi_init means it was already
    // initialised, hence the comparison with zero.
    static const bool connected = atspi_init() >= 0 && atspi_get_a11y_bus() != nullptr;
    if (!connected) return false;
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop) return false;
    atspi_accessible_set_cache_mask(desktop, ATSPI_CACHE_NONE);
    bool found = false;
    GError* error = nullptr;
    const int count = atspi_accessible_get_child_count(desktop, &error);
    g_clear_error(&error);
    // Ends at the first application with the process id, so the callback runs at most once.
    for (int index = 0; index < count && !found; ++index) {
        AtspiAccessible* application = atspi_accessible_get_child_at_index(desktop, index, &error);
        g_clear_error(&error);
        if (!application) continue;
        if (atspi_accessible_get_process_id(application, &error) == static_cast<guint>(process)) {
            found = true;
            // The application is only lent: it is released below, so a callback that wants to keep
            // it needs a reference of its own.
            use(application);
        }
        g_clear_error(&error);
        g_object_unref(application);
    }
    g_object_unref(desktop);
    return found;
}

} // namespace

std::optional<std::vector<std::string>> typeNamedObjects(pid_t process) {
    std::vector<std::string> found;
    const bool there = withApplication(process, [&](AtspiAccessible* application) {
        // What the program answers now, not what the client library was told earlier.
        atspi_accessible_set_cache_mask(application, ATSPI_CACHE_NONE);
        visit(application, "", [&](const std::string& path, const std::string&, const std::string& name) {
            if (isTypeName(name)) found.push_back(path + ": " + name);
        });
    });
    // Keeps "not on the bus" (nullopt) apart from "nothing found" (an empty list).
    if (!there) return std::nullopt;
    return found;
}

std::optional<std::vector<std::string>> namesOfRole(pid_t process, const std::string& role) {
    std::vector<std::string> found;
    const bool there = withApplication(process, [&](AtspiAccessible* application) {
        atspi_accessible_set_cache_mask(application, ATSPI_CACHE_NONE);
        visit(application, "", [&](const std::string&, const std::string& seenRole, const std::string& name) {
            // The role must match exactly, letter case included.
            if (seenRole == role) found.push_back(name);
        });
    });
    if (!there) return std::nullopt;
    return found;
}

std::optional<std::vector<AccessibleWindow>> accessibleWindows(pid_t process) {
    std::optional<std::vector<AccessibleWindow>> found;
    // The returned bool can be ignored, since found stays nullopt when no application matches and
    // becomes nullopt when reading it fails.
    withApplication(process, [&](AtspiAccessible* application) { found = readApplication(application); });
    return found;
}

bool listedOnAccessibilityBus(pid_t process) {
    // The lookup alone answers the question, so the callback does nothing; true says nothing about
    // windows.
    return withApplication(process, [](AtspiAccessible*) {});
}

} // namespace quiverleaf::testing
