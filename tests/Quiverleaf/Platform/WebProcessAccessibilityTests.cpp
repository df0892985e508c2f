// The bus that a web context starting its first process meanwhile takes, as the environment variable WebKit reads
// says it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "Quiverleaf/Platform/WebProcessAccessibility.h"

namespace quiverleaf::testing {
namespace {

using namespace WebProcessAccessibility;

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void setVariable(const char* name, const std::optional<std::string>& value) {
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
}

// The session bus while the quiet bus is asked for, and afterwards the bus as it was, unset or set by the user;
// without a session bus nothing changes.
TEST(WebProcessAccessibility, AQuietBusIsTheSessionBusUntilItEnds) {
    const auto busBefore = variable(kBusAddressVariable);
    const auto sessionBefore = variable("DBUS_SESSION_BUS_ADDRESS");
    const auto runtimeBefore = variable("XDG_RUNTIME_DIR");
    const std::string session = "unix:path=/run/user/1000/bus";
    for (const std::optional<std::string>& original : {std::optional<std::string>(),
                                                       std::optional<std::string>("unix:path=/run/a11y")}) {
        SCOPED_TRACE(original.value_or("unset"));
        setVariable(kBusAddressVariable, original);
        setVariable("DBUS_SESSION_BUS_ADDRESS", session);
        {
            QuietBus quiet;
            EXPECT_EQ(variable(kBusAddressVariable), session);
        }
        EXPECT_EQ(variable(kBusAddressVariable), original);

        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        setVariable("XDG_RUNTIME_DIR", "/nonexistent-runtime-folder");
        {
            QuietBus quiet;
            EXPECT_EQ(variable(kBusAddressVariable), original) << "no session bus";
        }
    }
    setVariable(kBusAddressVariable, busBefore);
    setVariable("DBUS_SESSION_BUS_ADDRESS", sessionBefore);
    setVariable("XDG_RUNTIME_DIR", runtimeBefore);
}

}  // namespace
}  // namespace quiverleaf::testing
