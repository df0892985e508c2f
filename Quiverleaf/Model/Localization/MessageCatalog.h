#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quiverleaf::MessageCatalog {

// A catalog larger than this is not read: the interface's texts fit in a small fraction of it.
inline constexpr std::uintmax_t kMaximumBytes = 16 * 1024 * 1024;

// The translation of key in a compiled message catalog (.mo bytes): the singular form of its entry.
// Nothing when the bytes are no catalog, the entry is missing or its translation is empty.
std::optional<std::string> translation(std::string_view catalog, std::string_view key);

// The same, reading the catalog file first; a missing, unreadable or oversized file gives nothing.
std::optional<std::string> translationFromFile(const std::filesystem::path& file, std::string_view key);

} // namespace quiverleaf::MessageCatalog
