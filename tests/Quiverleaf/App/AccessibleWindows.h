// What a screen reader finds of a running program's windows: the top-level objects of its application on the
// accessibility bus, read live (never from the client library's cache), as another process reads them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace quiverleaf::testing {

struct AccessibleWindow {
    std::string role;  // "frame", "dialog", "filler"…
    std::string name;
    bool showing = false;

    bool operator==(const AccessibleWindow&) const = default;
};

// The windows of the process's application, in the order the application lists them; none when the application
// is not on the bus (or its objects no longer answer).
std::optional<std::vector<AccessibleWindow>> accessibleWindows(pid_t process);

// Every object the process's windows show, open menus included, that reads by a type name rather than a name of
// ours ("/frame/menu bar: GtkPopoverMenuBar"); none when the application is not on the bus.
std::optional<std::vector<std::string>> typeNamedObjects(pid_t process);
// The names of the shown objects of the process of the role ("menu"), in tree order.
std::optional<std::vector<std::string>> namesOfRole(pid_t process, const std::string& role);
// Whether the registry lists an application of the process now.
bool listedOnAccessibilityBus(pid_t process);

} // namespace quiverleaf::testing
