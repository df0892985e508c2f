/*
 * Turns host text into raw address bytes and judges those bytes against local and private ranges.
 * Text goes through a parser first, since the range tests see only bytes. The check for numeric
 * hosts covers text that the strict IPv4 parser refuses but that still looks like a number.
 */
#include "QuiverbedCore/URL/IPAddress.h"

#include <arpa/inet.h>

#include <algorithm>
#include <string>

#include "QuiverbedCore/URL/PercentEscapes.h"

namespace quiverbed {

namespace {

// inet_pton reads up to the first NUL, so a text holding one is never an address.
template <class Address>
std::optional<Address> parsed(int family, std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    Address bytes{};
    // The copy supplies the terminating NUL that a view does not promise. Only 1 means success,
    // and inet_pton writes 4 bytes for AF_INET or 16 for AF_INET6, so Address must match the
    // family.
    if (inet_pton(family, std::string(text).c_str(), bytes.data()) != 1) return std::nullopt;
    return bytes;
}

bool allZero(const std::uint8_t* begin, const std::uint8_t* end) {
    return std::all_of(begin, end, [](std::uint8_t b) { return b == 0; });
}

bool isHexNumber(std::string_view label) {
    if (label.size() < 2 || label[0] != '0' || (label[1] != 'x' && label[1] != 'X')) return false;
    // A bare "0x" passes too, because all_of holds for an empty range.
    return std::all_of(label.begin() + 2, label.end(), [](char c) { return hexDigitValue(c) >= 0; });
}

bool isDecimalNumber(std::string_view label) {
    return !label.empty() && std::all_of(label.begin(), label.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::optional<IPv4Address> parseIPv4Address(std::string_view text) { return parsed<IPv4Address>(AF_INET, text); }

// Every such host could reach a machine the address rules never saw, so callers refuse it rather than judge it.
bool isAmbiguousNumericHost(std::string_view host) {
    // A strict quad has to leave here, as the digits-and-dots test below would match it as well.
    if (host.empty() || parseIPv4Address(host)) return false;
    const bool digitsAndDots =
        std::all_of(host.begin(), host.end(), [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
    if (digitsAndDots) return true;
    const auto lastDot = host.rfind('.');
    const std::string_view lastLabel = lastDot == std::string_view::npos ? host : host.substr(lastDot + 1);
    return isDecimalNumber(lastLabel) || isHexNumber(lastLabel);
}

std::optional<IPv6Address> parseIPv6Address(std::string_view text) { return parsed<IPv6Address>(AF_INET6, text); }

std::optional<IPv4Address> mappedIPv4Address(const IPv6Address& address) {
    if (!allZero(address.data(), address.data() + 10) || address[10] != 0xFF || address[11] != 0xFF) {
        return std::nullopt;
    }
    return IPv4Address{address[12], address[13], address[14], address[15]};
}

bool isLocalOrPrivateIPv4(const IPv4Address& address) {
    const unsigned a = address[0], b = address[1];
    return a == 0 || a == 10 || (a == 100 && b >= 64 && b <= 127) || a == 127 || (a == 169 && b == 254) ||
           (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168) || a >= 224;
}

bool isLocalOrPrivateIPv6(const IPv6Address& address) {
    if (allZero(address.data(), address.data() + 15) && address[15] <= 1) return true;
    if (address[0] == 0xFC || address[0] == 0xFD) return true;
    // The /10 prefix fixes only the top two bits of the second byte, so fe80 to febf match and
    // fec0 does not.
    return address[0] == 0xFE && address[1] >= 0x80 && address[1] <= 0xBF;
}

}  // namespace quiverbed
