// Instants and their ISO 8601 text in UTC.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace quiverbed {

using Timestamp = std::chrono::system_clock::time_point;

// "2025-01-31T09:15:00Z": whole seconds, truncated towards the past, never rounded.
std::string formatISO8601Seconds(Timestamp instant);

// "2025-01-31T09:15:00.123Z": milliseconds, truncated towards the past, never rounded.
std::string formatISO8601Milliseconds(Timestamp instant);

// Reads the internet date-time form ("...Z" or "+hh:mm"), with or without fractional seconds.
std::optional<Timestamp> parseISO8601(std::string_view text);

}  // namespace quiverbed
