// A random (version 4) UUID: identifies one derived value, such as a render cache, so a reader can tell it was
// replaced.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quiverleaf {

struct UUID {
    std::array<std::uint8_t, 16> bytes{};

    // Safe to call from any thread.
    static UUID random();

    // Lower-case hexadecimal in the 8-4-4-4-12 form.
    std::string string() const;

    // Reads the 8-4-4-4-12 hexadecimal form in either case; nothing for any other text.
    static std::optional<UUID> fromString(std::string_view text);

    auto operator<=>(const UUID&) const = default;
};

}  // namespace quiverleaf
