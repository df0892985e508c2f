/*
 * Makes random UUIDs and converts them to and from their 36-character text. The text gives the 16
 * bytes in array order, two digits each with the high half first, and string() and fromString()
 * agree on a dash before bytes 4, 6, 8 and 10, so a value survives the round trip.
 */
#include "Quiverleaf/Model/Foundation/UUID.h"

#include <random>

namespace quiverleaf {

UUID UUID::random() {
    // Each thread seeds its own generator on its first call, so concurrent calls share no
    // generator state and need no lock.
    thread_local std::mt19937_64 generator = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    UUID uuid;
    for (std::size_t i = 0; i < uuid.bytes.size(); i += 8) {
        std::uint64_t value = generator();
        for (std::size_t k = 0; k < 8; ++k) uuid.bytes[i + k] = static_cast<std::uint8_t>(value >> (8 * k));
    }
    // The masks keep the remaining random bits: 0xAB becomes 0x4B here, and 0xFF in byte 8 becomes
    // 0xBF.
    uuid.bytes[6] = static_cast<std::uint8_t>((uuid.bytes[6] & 0x0F) | 0x40);  // version 4
    uuid.bytes[8] = static_cast<std::uint8_t>((uuid.bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return uuid;
}

std::string UUID::string() const {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 0x0F];
    }
    return text;
}

std::optional<UUID> UUID::fromString(std::string_view text) {
    // Keeps the unchecked reads below in bounds: 32 digits and 4 dashes use exactly 36 characters.
    if (text.size() != 36) return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    UUID uuid;
    std::size_t position = 0;
    for (std::size_t i = 0; i < uuid.bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            if (text[position++] != '-') return std::nullopt;
        }
        const int high = digit(text[position++]);
        const int low = digit(text[position++]);
        if (high < 0 || low < 0) return std::nullopt;
        uuid.bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return uuid;
}

}  // namespace quiverleaf
