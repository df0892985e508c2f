/*
 * Decides whether a page address may be passed to an outside service and builds the link for it.
 * inspectableComponents is the one gate: url and inspectablePageURL both go through it and return
 * nothing when it refuses. Depending on the tool, url then writes the accepted address into a
 * query parameter or a path, or leaves it out. The host checks work on a decoded, lower-cased
 * copy, while the components keep the host as parsed.
 */
#include "QuiverbedCore/Review/ExternalInspectionTool.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "QuiverbedCore/URL/IPAddress.h"
#include "QuiverbedCore/URL/PercentEscapes.h"
#include "QuiverbedCore/URL/URLComponents.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed {

namespace {

// --- Titles, in case order ---
constexpr std::array<std::string_view, 8> kTitles = {
    "PageSpeed Insights", "GTmetrix",          "Google Rich Results Test",       "Schema.org Validator",
    "W3C HTML Validator", "W3C CSS Validator", "IsItAgentReady Content Profile", "View on BuiltWith",
};

// --- Service addresses ---
constexpr std::string_view kPageSpeedAddress = "https://pagespeed.web.dev/analysis";
constexpr std::string_view kGTmetrixAddress = "https://gtmetrix.com/";
constexpr std::string_view kRichResultsAddress = "https://search.google.com/test/rich-results";
constexpr std::string_view kSchemaValidatorAddress = "https://validator.schema.org/";
constexpr std::string_view kHTMLValidatorAddress = "https://validator.w3.org/nu/";
constexpr std::string_view kCSSValidatorAddress = "https://jigsaw.w3.org/css-validator/validator";
constexpr std::string_view kAgentReadinessAddress = "https://isitagentready.com/";
constexpr std::string_view kBuiltWithAddress = "https://builtwith.com/";

// --- Query keys and values ---
constexpr std::string_view kURLKey = "url";
constexpr std::string_view kDocKey = "doc";
constexpr std::string_view kURIKey = "uri";
constexpr std::string_view kProfileKey = "profile";
constexpr std::string_view kContentProfile = "content";

// Names that only ever mean a machine on the local network.
constexpr std::array<std::string_view, 4> kLocalNames = {"localhost", "local", "test", "internal"};

constexpr std::string_view kPathCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~!$&'()*+,=:@/";
// Lacks only the slash, for text that has to stay a single path segment.
constexpr std::string_view kPathCharactersWithoutSlash =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~!$&'()*+,=:@";

// The host as a resolver reads it: escapes decoded. Nothing when the result is not UTF-8 text.
std::optional<std::string> decodedHost(std::string_view host) {
    std::string decoded = percentDecode(host);
    if (!isValidUTF8(decoded)) return std::nullopt;
    return decoded;
}

std::string_view withoutBrackets(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
    return host;
}

bool isIPLiteral(std::string_view host) {
    const std::string_view bare = withoutBrackets(host);
    return parseIPv4Address(bare) || parseIPv6Address(bare);
}

bool isLocalHostName(std::string_view host) {
    // Literals are left to isLocalOrPrivateAddress. An IPv6 address has no need of a dot and would
    // otherwise count as one label on the next line.
    if (isIPLiteral(host)) return false;
    if (host.find('.') == std::string_view::npos) return true;  // one label
    for (std::string_view name : kLocalNames) {
        if (host == name) return true;
        // Matches whole labels only. For "printer.local" the character at 13 - 5 - 1 = 7 is the
        // dot, so it is local; for "shop.mylocal" the one at 12 - 5 - 1 = 6 is "y", so it is not.
        if (host.size() > name.size() && host.ends_with(name) && host[host.size() - name.size() - 1] == '.') {
            return true;
        }
    }
    return false;
}

bool isLocalOrPrivateAddress(std::string_view host) {
    const std::string_view bare = withoutBrackets(host);
    if (auto ipv4 = parseIPv4Address(bare)) return isLocalOrPrivateIPv4(*ipv4);
    auto ipv6 = parseIPv6Address(bare);
    if (!ipv6) return false;
    if (isLocalOrPrivateIPv6(*ipv6)) return true;
    // An IPv4 address can be wrapped in IPv6, as in ::ffff:192.168.0.1. The embedded address is
    // judged by the IPv4 rules, or a private one would pass in that form.
    auto mapped = mappedIPv4Address(*ipv6);
    return mapped && isLocalOrPrivateIPv4(*mapped);
}

// The gated components of a page URL.
// A page written with raw spaces or letters outside ASCII is taken in the escaped form a browser would send.
std::optional<URLComponents> inspectableComponents(std::string_view pageURL) {
    auto components = parseURLComponents(percentEncodeURLText(pageURL));
    if (!components) return std::nullopt;
    std::string scheme = toASCIILowercase(components->scheme);
    if (scheme != "http" && scheme != "https") return std::nullopt;
    if (!components->host || components->host->empty()) return std::nullopt;
    // Presence decides, not content: a user name or password that is set but empty refuses the
    // page too.
    if (components->user || components->password) return std::nullopt;
    auto decoded = decodedHost(*components->host);
    if (!decoded || decoded->empty()) return std::nullopt;
    // The checks below compare with lower-case names, so they need the decoded and lower-cased
    // host. Without decoding, "%6Cocalhost.localdomain" and similar spellings would be judged by
    // their escapes.
    const std::string host = toLowercase(*decoded);
    // Must come before the name check, which compares the end of the host: "printer.local." ends
    // in a dot and would not match "local".
    if (host.ends_with('.')) return std::nullopt;
    if (isAmbiguousNumericHost(host)) return std::nullopt;
    if (isLocalHostName(host)) return std::nullopt;
    if (isLocalOrPrivateAddress(host)) return std::nullopt;
    components->scheme = std::move(scheme);
    // Only the scheme and the fragment change; port, path and query go on as parsed.
    components->fragment.reset();
    return components;
}

std::optional<AbsoluteURL> queryURL(std::string_view base,
                                    const std::vector<std::pair<std::string_view, std::string_view>>& items) {
    auto components = parseURLComponents(base);
    if (!components) return std::nullopt;
    std::string query;
    for (const auto& [name, value] : items) {
        if (!query.empty()) query.push_back('&');
        // Escaping everything but unreserved characters keeps the page's own query inside one
        // value: "?a=1&b=2" becomes "%3Fa%3D1%26b%3D2". An escape already in the page, such as
        // %20, becomes %2520, so that one decoding by the service gives the page address back.
        query += percentEncode(name, kUnreservedURLCharacters);
        query.push_back('=');
        query += percentEncode(value, kUnreservedURLCharacters);
    }
    components->query = std::move(query);
    return composeURL(*components);
}

std::optional<AbsoluteURL> pathURL(std::string_view base, std::string path, std::optional<std::string> query) {
    auto components = parseURLComponents(base);
    if (!components) return std::nullopt;
    // Replaces the path of the base address, so the caller supplies the leading slash. An absent
    // query likewise clears one the base might have.
    components->path = std::move(path);
    components->query = std::move(query);
    return composeURL(*components);
}

}  // namespace

// The enumerator's value is the index into kTitles, so the table must keep the order of the
// enumeration and gain an entry with every new case.
std::string_view title(ExternalInspectionTool tool) { return kTitles[static_cast<std::size_t>(tool)]; }

std::optional<AbsoluteURL> inspectablePageURL(std::string_view pageURL) {
    auto components = inspectableComponents(pageURL);
    if (!components) return std::nullopt;
    return composeURL(*components);
}

std::optional<AbsoluteURL> url(ExternalInspectionTool tool, std::string_view pageURL) {
    auto components = inspectableComponents(pageURL);
    if (!components) return std::nullopt;
    const std::string page = composeURL(*components);
    switch (tool) {
        case ExternalInspectionTool::pageSpeed: return queryURL(kPageSpeedAddress, {{kURLKey, page}});
        // This link carries no page address and opens the service's start page. The gate above
        // still applies, so a refused page gets no link here either.
        case ExternalInspectionTool::gtmetrix: return std::string(kGTmetrixAddress);
        case ExternalInspectionTool::richResults: return queryURL(kRichResultsAddress, {{kURLKey, page}});
        case ExternalInspectionTool::schemaValidator: return queryURL(kSchemaValidatorAddress, {{kURLKey, page}});
        case ExternalInspectionTool::htmlValidator: return queryURL(kHTMLValidatorAddress, {{kDocKey, page}});
        case ExternalInspectionTool::cssValidator: return queryURL(kCSSValidatorAddress, {{kURIKey, page}});
        case ExternalInspectionTool::agentReadiness: {
            // The host as the URL reports it: escapes decoded, an IPv6 literal without its brackets.
            auto host = decodedHost(*components->host);
            if (!host) return std::nullopt;
            // Decoding can bring out a slash or other delimiter from an escape. Encoding again
            // without the slash in the allowed set keeps the host one segment, so example.com
            // gives the path "/example.com".
            const std::string path = "/" + percentEncode(withoutBrackets(*host), kPathCharactersWithoutSlash);
            return pathURL(kAgentReadinessAddress, path, std::string(kProfileKey) + "=" + std::string(kContentProfile));
        }
        case ExternalInspectionTool::builtWith: {
            // Copies only scheme, host and port, so the page's path and query are not sent to this
            // service. The colon and slashes of the origin are in kPathCharacters and stay
            // readable in the path.
            URLComponents origin;
            origin.scheme = components->scheme;
            origin.host = components->host;
            origin.port = components->port;
            return pathURL(kBuiltWithAddress, "/" + percentEncode(composeURL(origin), kPathCharacters), std::nullopt);
        }
    }
    return std::nullopt;
}

}  // namespace quiverbed
