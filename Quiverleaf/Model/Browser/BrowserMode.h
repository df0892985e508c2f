#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace quiverleaf {

// How a main window shows its page: the report ("Barepage") or the page with its styling ("Stylesheet on").
enum class BrowserMode { reader, live };

inline constexpr std::array<BrowserMode, 2> kAllBrowserModes = {BrowserMode::reader, BrowserMode::live};

constexpr std::string_view rawValue(BrowserMode mode) {
    return mode == BrowserMode::reader ? "reader" : "live";
}

// Exactly "reader" or "live"; any other text names no mode.
constexpr std::optional<BrowserMode> browserModeFromRawValue(std::string_view text) {
    if (text == "reader") return BrowserMode::reader;
    if (text == "live") return BrowserMode::live;
    return std::nullopt;
}

} // namespace quiverleaf
