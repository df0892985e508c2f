// Input: one flag byte, then "finalURL \0 baseHref \0 reference". Flag bit 0: resolve as a resource;
// bit 1: the page has no base href. Besides not crashing, the invariants below must hold for any input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "QuiverbedCore/URL/DocumentURLResolver.h"
#include "QuiverbedCore/URL/URLComponents.h"

namespace {

using quiverbed::DocumentURLResolver;
using quiverbed::ResolvedReference;

void check(bool condition) {
    if (!condition) std::abort();
}

std::string_view nextField(std::string_view& rest) {
    auto end = rest.find('\0');
    auto field = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return field;
}

bool isURICharacter(unsigned char c) {
    if (c <= 0x20 || c >= 0x7F) return false;
    return std::string_view("\"<>\\^`{|}").find(static_cast<char>(c)) == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool asResource = (data[0] & 1) != 0;
    const bool hasBaseHref = (data[0] & 2) == 0;
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string finalURL(nextField(rest));
    std::string baseHref(nextField(rest));
    std::string_view reference = rest;

    DocumentURLResolver resolver(finalURL, hasBaseHref ? std::optional<std::string>(baseHref) : std::nullopt);
    check(resolver.finalURL() == finalURL);
    if (resolver.baseWasRejected()) check(resolver.effectiveBaseURL() == finalURL);
    else if (hasBaseHref) check(DocumentURLResolver::isHTTPURL(resolver.effectiveBaseURL()));

    ResolvedReference resolved = resolver.resolve(reference, asResource);
    check(resolved.original == reference);
    using Kind = ResolvedReference::Kind;
    const bool hasURL = resolved.kind == Kind::documentNavigation || resolved.kind == Kind::resource ||
                        resolved.kind == Kind::nonHTTPAction;
    check(resolved.url.has_value() == hasURL);
    if (resolved.kind == Kind::documentNavigation || resolved.kind == Kind::resource) {
        check(DocumentURLResolver::isHTTPURL(*resolved.url));
        check((resolved.kind == Kind::resource) == asResource);
    }

    // A URL built from a non-empty reference is a valid URI in RFC characters. Resolving it again may still
    // drop dot segments of a base path that a query-only reference kept, but a second time changes nothing.
    auto direct = DocumentURLResolver::resolvedURL(reference, resolver.effectiveBaseURL());
    if (direct && !reference.empty()) {
        for (char c : *direct) check(isURICharacter(static_cast<unsigned char>(c)));
        check(quiverbed::percentEncodeURLText(*direct) == *direct);
        check(quiverbed::parseURLComponents(*direct).has_value());
        auto again = DocumentURLResolver::resolvedURL(*direct, "x:");
        check(again.has_value() && DocumentURLResolver::resolvedURL(*again, "x:") == again);
    }

    // Components always compose back to the text they came from, and preparing text is idempotent.
    for (std::string_view text : {std::string_view(finalURL), std::string_view(baseHref), reference}) {
        if (auto components = quiverbed::parseURLComponents(text)) check(quiverbed::composeURL(*components) == text);
        auto encoded = quiverbed::percentEncodeURLText(text);
        check(quiverbed::percentEncodeURLText(encoded) == encoded);
    }
    return 0;
}
