#include "QuiverbedCore/URL/DocumentURLResolver.h"

#include <algorithm>
#include <utility>

#include "QuiverbedCore/URL/URLComponents.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed {

namespace {

// RFC 3986 section 5.2.4, in one pass: each input byte is copied at most once and removed at most once.
std::string removeDotSegments(std::string_view input) {
    std::string output;
    output.reserve(input.size());
    auto removeLastOutputSegment = [&output] {
        auto slash = output.rfind('/');
        output.resize(slash == std::string::npos ? 0 : slash);
    };
    while (!input.empty()) {
        if (input.starts_with("../")) {
            input.remove_prefix(3);
        } else if (input.starts_with("./")) {
            input.remove_prefix(2);
        } else if (input.starts_with("/./")) {
            input.remove_prefix(2);
        } else if (input == "/.") {
            output.push_back('/');
            input = {};
        } else if (input.starts_with("/../")) {
            input.remove_prefix(3);
            removeLastOutputSegment();
        } else if (input == "/..") {
            removeLastOutputSegment();
            output.push_back('/');
            input = {};
        } else if (input == "." || input == "..") {
            input = {};
        } else {
            auto end = std::min(input.find('/', 1), input.size());
            output.append(input.substr(0, end));
            input.remove_prefix(end);
        }
    }
    return output;
}

// RFC 3986 section 5.2.3.
std::string mergePaths(const URLComponents& base, std::string_view referencePath) {
    if (base.host && base.path.empty()) return "/" + std::string(referencePath);
    auto slash = base.path.rfind('/');
    std::string merged = slash == std::string::npos ? std::string() : base.path.substr(0, slash + 1);
    merged += referencePath;
    return merged;
}

// RFC 3986 section 5.2.2, strict: a reference with a scheme never borrows from the base.
URLComponents transformReference(URLComponents reference, const URLComponents& base) {
    URLComponents target;
    if (!reference.scheme.empty()) {
        target = std::move(reference);
        target.path = removeDotSegments(target.path);
        return target;
    }
    if (reference.host) {
        target = std::move(reference);
        target.path = removeDotSegments(target.path);
    } else {
        if (reference.path.empty()) {
            target.path = base.path;
            target.query = reference.query ? std::move(reference.query) : base.query;
        } else {
            target.path = reference.path.starts_with('/') ? removeDotSegments(reference.path)
                                                          : removeDotSegments(mergePaths(base, reference.path));
            target.query = std::move(reference.query);
        }
        target.user = base.user;
        target.password = base.password;
        target.host = base.host;
        target.port = base.port;
        target.fragment = std::move(reference.fragment);
    }
    target.scheme = base.scheme;
    return target;
}

// Resolution of a non-empty trimmed reference against a base prepared by percentEncodeURLText and taken apart.
std::optional<URLComponents> resolvedTarget(std::string_view trimmedReference,
                                            const std::optional<URLComponents>& preparedBase) {
    if (DocumentURLResolver::containsControlCharacter(trimmedReference)) return std::nullopt;
    if (!preparedBase || preparedBase->scheme.empty()) return std::nullopt;
    auto reference = parsePreparedURLComponents(percentEncodeURLText(trimmedReference));
    if (!reference) return std::nullopt;

    URLComponents target = transformReference(std::move(*reference), *preparedBase);
    // Without an authority, "x://a" would read back with "a" as its host; "/." keeps the path a path.
    if (!target.host && target.path.starts_with("//")) target.path.insert(0, "/.");
    return target;
}

// What the empty reference resolves to.
AbsoluteURL withoutFragment(std::string_view url) { return AbsoluteURL(url.substr(0, url.find('#'))); }

bool isHTTPScheme(std::string_view scheme) {
    return equalsASCIICaseInsensitive(scheme, "http") || equalsASCIICaseInsensitive(scheme, "https");
}

bool hasHTTPSchemeAndHost(const URLComponents& url) {
    return isHTTPScheme(url.scheme) && url.host && !url.host->empty();
}

// A scheme-less URL, which only a scheme-less document URL can give, counts as a non-HTTP action.
ResolvedReference::Kind kindOf(const URLComponents& url, bool asResource) {
    using Kind = ResolvedReference::Kind;
    if (equalsASCIICaseInsensitive(url.scheme, "javascript")) return Kind::scriptAction;
    if (hasHTTPSchemeAndHost(url)) return asResource ? Kind::resource : Kind::documentNavigation;
    return isHTTPScheme(url.scheme) ? Kind::invalid : Kind::nonHTTPAction;
}

}  // namespace

DocumentURLResolver::DocumentURLResolver(AbsoluteURL finalURL, std::optional<std::string> baseHref)
    : finalURL_(std::move(finalURL)), effectiveBaseURL_(finalURL_) {
    if (baseHref) {
        auto base = resolvedURL(trimHTMLWhitespace(*baseHref), finalURL_);
        if (base && isHTTPURL(*base)) {
            effectiveBaseURL_ = std::move(*base);
        } else {
            baseWasRejected_ = true;
        }
    }
    preparedBase_ = parsePreparedURLComponents(percentEncodeURLText(effectiveBaseURL_));
}

bool DocumentURLResolver::containsControlCharacter(std::string_view text) {
    // Bytes below 0x80 are always whole scalars in UTF-8, even inside ill-formed text.
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return true;
    }
    return false;
}

bool DocumentURLResolver::isHTTPURL(std::string_view absoluteURL) {
    auto components = parseURLComponents(absoluteURL);
    return components && hasHTTPSchemeAndHost(*components);
}

std::optional<AbsoluteURL> DocumentURLResolver::resolvedURL(std::string_view trimmedReference,
                                                            std::string_view base) {
    if (trimmedReference.empty()) {
        if (!parseURLComponents(base)) return std::nullopt;
        return withoutFragment(base);
    }
    auto target = resolvedTarget(trimmedReference, parsePreparedURLComponents(percentEncodeURLText(base)));
    if (!target) return std::nullopt;
    return composeURL(*target);
}

// resolvedURL against the effective base, reading the kind from the components the URL is composed of
// rather than parsing the composed URL again.
DocumentURLResolver::Resolution DocumentURLResolver::resolveWithComponents(std::string_view reference,
                                                                          bool asResource) const {
    Resolution result{{std::string(reference), std::nullopt, ResolvedReference::Kind::invalid}, std::nullopt};
    const auto trimmed = trimHTMLWhitespace(reference);
    std::optional<URLComponents> target;
    if (trimmed.empty()) {
        // The empty reference hands back the base, whose scheme and host are those of the prepared base.
        target = preparedBase_;
        if (target) target->fragment.reset();
    } else {
        target = resolvedTarget(trimmed, preparedBase_);
    }
    if (!target) return result;

    result.reference.kind = kindOf(*target, asResource);
    if (result.reference.kind == ResolvedReference::Kind::scriptAction ||
        result.reference.kind == ResolvedReference::Kind::invalid) {
        return result;
    }
    result.reference.url = trimmed.empty() ? withoutFragment(effectiveBaseURL_) : composeURL(*target);
    result.components = std::move(target);
    return result;
}

ResolvedReference DocumentURLResolver::resolve(std::string_view reference, bool asResource) const {
    return resolveWithComponents(reference, asResource).reference;
}

}  // namespace quiverbed
