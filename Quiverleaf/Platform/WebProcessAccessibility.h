// Which web processes reach assistive technologies. A web process publishes its document on the accessibility bus,
// and every change of it: a page nobody sees, the hidden capture, would send thousands of events for one large page,
// and a screen reader handles each in turn before it answers a key. WebKit picks the bus once for each web context,
// from the environment variable read here when the context starts its first process; the hidden pages' context is
// given the session bus instead, where no screen reader listens, while the shown pages' context keeps the
// accessibility bus.
// The environment is only changed on the main loop, where WebKit starts its processes, and only this variable.
#pragma once

#include <optional>
#include <string>

namespace quiverleaf::WebProcessAccessibility {

// The variable WebKit reads.
inline constexpr const char* kBusAddressVariable = "AT_SPI_BUS_ADDRESS";

// While it lives, a web context that starts its first process takes the session bus for its accessibility bus. With
// no session bus known it changes nothing.
class QuietBus {
public:
    QuietBus();
    ~QuietBus();
    QuietBus(const QuietBus&) = delete;
    QuietBus& operator=(const QuietBus&) = delete;

private:
    bool changed_ = false;
    // The variable as it was; none when it was not set.
    std::optional<std::string> original_;
};

}  // namespace quiverleaf::WebProcessAccessibility
