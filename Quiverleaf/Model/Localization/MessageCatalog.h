#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quiverleaf::MessageCatalog {

// A catalog larger than this is not read: the interface's texts fit in a small fraction of it.
inline constexpr std::uintmax_t kMaximumBytes = 16 * 1024 * 1024;

// The translation of key in a compiled message catalog (.mo bytes): the singular form of its entry, or with a
// count the form the catalog's plural rule picks for it (the singular form where the entry has no plural forms, or
// the catalog no rule it can read). Nothing when the bytes are no catalog, the entry is missing or its translation
// is empty.
std::optional<std::string> translation(std::string_view catalog, std::string_view key,
                                       std::optional<std::uint64_t> count = std::nullopt);

// The same, reading the catalog file first; a missing, unreadable or oversized file gives nothing.
std::optional<std::string> translationFromFile(const std::filesystem::path& file, std::string_view key,
                                               std::optional<std::uint64_t> count = std::nullopt);

} // namespace quiverleaf::MessageCatalog
