// The checksum a PNG chunk ends with, over its type and data, for tests that write or alter chunks.
#pragma once

#include <cstdint>
#include <string_view>

namespace quiverleaf::testing {

inline std::uint32_t pngChunkChecksum(std::string_view typeAndData) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : typeAndData) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

}  // namespace quiverleaf::testing
