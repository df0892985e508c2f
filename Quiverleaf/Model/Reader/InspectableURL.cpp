/*
 * Decides which addresses may be inspected, and turns typed text into one in steps that each can
 * refuse it: trim, add a scheme, parse, escape, and test with the same check that finished URLs
 * get.
 */
#include "Quiverleaf/Model/Reader/InspectableURL.h"

#include <string>

#include "QuiverbedCore/Text/Unicode.h"
#include "QuiverbedCore/URL/DocumentURLResolver.h"
#include "QuiverbedCore/URL/URLComponents.h"

namespace quiverleaf {

bool hasCredentials(std::string_view url) {
    const auto components = quiverbed::parseURLComponents(url);
    return components && (components->user || components->password);
}

bool isInspectableURL(std::string_view url) {
    return quiverbed::DocumentURLResolver::isHTTPURL(url) && !hasCredentials(url);
}

std::optional<quiverbed::AbsoluteURL> normalizedURL(std::string_view text) {
    const auto trimmed = quiverbed::trimUnicodeWhiteSpace(text);
    if (trimmed.empty()) return std::nullopt;
    // The ends are already trimmed, so white space found here is inside: "a b.com" is refused, not
    // escaped.
    for (const char32_t c : quiverbed::toScalars(trimmed)) {
        if (quiverbed::isUnicodeWhiteSpace(c)) return std::nullopt;
    }
    std::string candidate(trimmed);
    if (candidate.find("://") == std::string::npos) candidate = "https://" + candidate;
    if (!quiverbed::parseURLComponents(candidate)) return std::nullopt;
    // Written the way a request sends it, so letters beyond ASCII survive as escapes.
    candidate = quiverbed::percentEncodeURLText(candidate);
    if (!isInspectableURL(candidate)) return std::nullopt;
    return candidate;
}

} // namespace quiverleaf
