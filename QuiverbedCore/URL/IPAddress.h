// IP-literal hosts as the system's address parser reads them, and the local and private network ranges that
// a page handed to an outside service may not name.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quiverbed {

using IPv4Address = std::array<std::uint8_t, 4>;
using IPv6Address = std::array<std::uint8_t, 16>;

// A strict dotted quad of decimal octets (inet_pton, AF_INET): "127.1" and "0x7f.0.0.1" are not addresses.
std::optional<IPv4Address> parseIPv4Address(std::string_view text);

// A host a resolver or browser would read as an IPv4 address in a legacy form although it is no strict dotted
// quad: only digits and dots ("127.1", "0177.0.0.1", "2130706433"), or a last label that is a decimal or
// 0x-hexadecimal number ("0x7f.1", "0x0a.0x00.0x00.0x01"), its prefix and digits in either case.
bool isAmbiguousNumericHost(std::string_view host);

// An IPv6 address without brackets (inet_pton, AF_INET6).
std::optional<IPv6Address> parseIPv6Address(std::string_view text);

// The IPv4 address embedded in an IPv4-mapped IPv6 address (::ffff:0:0/96).
std::optional<IPv4Address> mappedIPv4Address(const IPv6Address& address);

// This network (0/8), private (10/8, 172.16/12, 192.168/16), shared carrier-grade (100.64/10), loopback (127/8),
// link-local (169.254/16), and multicast, reserved and broadcast (224/3).
bool isLocalOrPrivateIPv4(const IPv4Address& address);

// Unspecified (::), loopback (::1), unique local (fc00::/7) and link-local (fe80::/10). An IPv4-mapped
// address is judged by the caller's IPv4 rule.
bool isLocalOrPrivateIPv6(const IPv6Address& address);

}  // namespace quiverbed
