#include "QuiverbedCore/Export/MarkdownLinks.h"

#include <algorithm>
#include <iterator>

#include "QuiverbedCore/Text/Unicode.h"
#include "QuiverbedCore/URL/URLComponents.h"

namespace quiverbed::SnapshotExporter {
namespace {

constexpr std::string_view kLinkableSchemes[] = {"http", "https", "mailto", "tel"};

// Markdown link destinations inside angle brackets may hold neither brackets nor line endings. Every such
// code point is encoded, also one that a combining mark joins into a larger character: left raw it would
// end the destination early. A reader unescapes backslashes and decodes entities in a destination, so a
// backslash is escaped and an ampersand written as its entity; a backslash before an ampersand does not
// keep every reader from decoding what follows it.
std::string encodedDestination(std::string_view destination) {
    std::string encoded;
    encoded.reserve(destination.size());
    for (char c : destination) {
        switch (c) {
            case '<': encoded += "%3C"; break;
            case '>': encoded += "%3E"; break;
            case '\\': encoded += "\\\\"; break;
            case '&': encoded += "&amp;"; break;
            case '\n': encoded += "%0A"; break;
            case '\r': encoded += "%0D"; break;
            default: encoded += c;
        }
    }
    return encoded;
}

}  // namespace

bool isLinkableDestination(std::string_view destination) {
    const auto components = parseURLComponents(destination);
    if (!components || components->scheme.empty()) return false;
    const std::string scheme = toASCIILowercase(components->scheme);
    if (std::find(std::begin(kLinkableSchemes), std::end(kLinkableSchemes), scheme) == std::end(kLinkableSchemes)) {
        return false;
    }
    return !components->user && !components->password;
}

std::string linkMarkup(std::string_view label, std::string_view destination) {
    std::string markup;
    markup.reserve(label.size() + destination.size() + 8);
    markup.append("[").append(label).append("](<").append(encodedDestination(destination)).append(">)");
    return markup;
}

}  // namespace quiverbed::SnapshotExporter
