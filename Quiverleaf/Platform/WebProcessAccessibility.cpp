/*
 * While a QuietBus lives, the process environment points kBusAddressVariable at the session's
 * message bus, and its destructor puts back what was there. When no session bus is found, both
 * leave the environment alone.
 */
#include "Quiverleaf/Platform/WebProcessAccessibility.h"

#include <cstdlib>
#include <filesystem>

namespace quiverleaf::WebProcessAccessibility {

namespace {

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    // Set but empty counts as unset, so the search moves on.
    return value && *value ? std::optional<std::string>(value) : std::nullopt;
}

// Where the session's message bus is: as the session names it, else its usual socket.
std::optional<std::string> sessionBusAddress() {
    if (auto address = variable("DBUS_SESSION_BUS_ADDRESS")) return address;
    const auto runtime = variable("XDG_RUNTIME_DIR");
    if (!runtime) return std::nullopt;
    const auto socket = std::filesystem::path(*runtime) / "bus";
    std::error_code error;
    // With the error_code overload a failed check does not throw; it counts as no socket.
    if (!std::filesystem::exists(socket, error)) return std::nullopt;
    return "unix:path=" + socket.string();
}

}  // namespace

QuietBus::QuietBus() {
    const auto quiet = sessionBusAddress();
    if (!quiet) return;
    // Read directly, not through variable(), so that an empty value is restored as empty rather
    // than unset.
    const char* value = std::getenv(kBusAddressVariable);
    original_ = value ? std::optional<std::string>(value) : std::nullopt;
    setenv(kBusAddressVariable, quiet->c_str(), 1);
    changed_ = true;
}

QuietBus::~QuietBus() {
    if (!changed_) return;
    if (original_) setenv(kBusAddressVariable, original_->c_str(), 1);
    else unsetenv(kBusAddressVariable);
}

}  // namespace quiverleaf::WebProcessAccessibility
