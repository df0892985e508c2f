// The test a page URL passes before it is handed to the outside audit service: a public HTTP or HTTPS website,
// never a local name or a private or special-purpose address, never one with credentials.
#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "Quiverleaf/Model/Lighthouse/LighthouseClient.h"
#include "QuiverbedCore/Text/Unicode.h"
#include "QuiverbedCore/URL/IPAddress.h"
#include "QuiverbedCore/URL/PercentEscapes.h"
#include "QuiverbedCore/URL/URLComponents.h"

namespace quiverleaf {
namespace {

using quiverbed::IPv4Address;
using quiverbed::IPv6Address;

constexpr std::array<std::string_view, 2> kPageURLSchemes = {"http", "https"};
constexpr std::string_view kRefusedHostName = "localhost";
constexpr std::array<std::string_view, 4> kRefusedHostEndings = {".local", ".internal", ".test", ".invalid"};

std::string_view trimmed(std::string_view text, std::string_view characters) {
    const auto first = text.find_first_not_of(characters);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

// Any character with a numeric value counts, not only 0 to 9: digits of every script, fractions, numerals.
bool isNumericOrDot(char32_t c) {
    return c == U'.' || u_getNumericValue(static_cast<UChar32>(c)) != U_NO_NUMERIC_VALUE;
}

// Beyond the local and private networks: the benchmark, documentation and IETF protocol ranges.
bool isRefusedIPv4(const IPv4Address& address) {
    const unsigned a = address[0], b = address[1], c = address[2];
    return quiverbed::isLocalOrPrivateIPv4(address) || (a == 192 && b == 0) || (a == 198 && (b == 18 || b == 19)) ||
           (a == 198 && b == 51 && c == 100) || (a == 203 && b == 0 && c == 113);
}

bool isRefusedIPv6(const IPv6Address& address) {
    if (quiverbed::isLocalOrPrivateIPv6(address)) return true;
    if (address[0] == 0x20 && address[1] == 0x01 && address[2] == 0x0D && address[3] == 0xB8) return true;
    auto mapped = quiverbed::mappedIPv4Address(address);
    return mapped && isRefusedIPv4(*mapped);
}

bool isPublicURL(const quiverbed::AbsoluteURL& url) {
    const auto components = quiverbed::parseURLComponents(url);
    if (!components) return false;
    const std::string scheme = quiverbed::toASCIILowercase(components->scheme);
    if (std::find(kPageURLSchemes.begin(), kPageURLSchemes.end(), scheme) == kPageURLSchemes.end()) return false;
    if (!components->host) return false;
    // The host as a resolver reads it: escapes decoded.
    const std::string decoded = quiverbed::percentDecode(*components->host);
    if (!quiverbed::isValidUTF8(decoded)) return false;
    const std::string lowercased = quiverbed::toLowercase(decoded);
    if (lowercased.empty()) return false;
    if (components->user || components->password) return false;

    const std::string_view host = trimmed(trimmed(lowercased, "[]"), ".");
    if (host.empty() || host == kRefusedHostName) return false;
    for (std::string_view ending : kRefusedHostEndings) {
        if (host.ends_with(ending)) return false;
    }
    const auto ipv6 = quiverbed::parseIPv6Address(host);
    if (host.find('.') == std::string_view::npos && !ipv6) return false;
    // Text a resolver could still read as a number in a legacy form ("127.1", "0x7f.1") is never judged as an
    // address, nor is a numeral of another script.
    if (!ipv6 && quiverbed::isAmbiguousNumericHost(host)) return false;
    const auto ipv4 = quiverbed::parseIPv4Address(host);
    const auto scalars = quiverbed::toScalars(host);
    if (!ipv4 && std::all_of(scalars.begin(), scalars.end(), isNumericOrDot)) return false;
    if (ipv4 && isRefusedIPv4(*ipv4)) return false;
    if (ipv6 && isRefusedIPv6(*ipv6)) return false;
    return true;
}

}  // namespace

void LighthouseClient::validatePublicURL(const quiverbed::AbsoluteURL& url) {
    if (!isPublicURL(url)) throw LighthouseClientError(LighthouseClientError::UnsafeURL{});
}

}  // namespace quiverleaf
