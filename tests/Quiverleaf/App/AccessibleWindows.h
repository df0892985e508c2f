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

} // namespace quiverleaf::testing
