// Standard Base64 (RFC 4648 alphabet, padded to a multiple of four characters).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quiverbed {

std::string base64Encode(std::span<const std::uint8_t> bytes);

// Strict: only the standard alphabet with correct padding; anything else gives no value.
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text);

}  // namespace quiverbed
