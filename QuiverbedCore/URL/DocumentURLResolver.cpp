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

}  // namespace

DocumentURLResolver::DocumentURLResolver(AbsoluteURL finalURL, std::optional<std::string> baseHref)
    : finalURL_(std::move(finalURL)), effectiveBaseURL_(finalURL_) {
    if (!baseHref) return;
    auto base = resolvedURL(trimHTMLWhitespace(*baseHref), finalURL_);
    if (base && isHTTPURL(*base)) {
        effectiveBaseURL_ = std::move(*base);
    } else {
        baseWasRejected_ = true;
    }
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
    if (!components) return false;
    auto scheme = toASCIILowercase(components->scheme);
    if (scheme != "http" && scheme != "https") return false;
    return components->host && !components->host->empty();
}

std::optional<AbsoluteURL> DocumentURLResolver::resolvedURL(std::string_view trimmedReference,
                                                            std::string_view base) {
    if (trimmedReference.empty()) {
        if (!parseURLComponents(base)) return std::nullopt;
        return AbsoluteURL(base.substr(0, base.find('#')));
    }
    if (containsControlCharacter(trimmedReference)) return std::nullopt;

    auto baseComponents = parseURLComponents(percentEncodeURLText(base));
    if (!baseComponents || baseComponents->scheme.empty()) return std::nullopt;
    auto referenceComponents = parseURLComponents(percentEncodeURLText(trimmedReference));
    if (!referenceComponents) return std::nullopt;

    URLComponents target = transformReference(std::move(*referenceComponents), *baseComponents);
    // Without an authority, "x://a" would read back with "a" as its host; "/." keeps the path a path.
    if (!target.host && target.path.starts_with("//")) target.path.insert(0, "/.");
    return composeURL(target);
}

ResolvedReference DocumentURLResolver::resolve(std::string_view reference, bool asResource) const {
    ResolvedReference result{std::string(reference), std::nullopt, ResolvedReference::Kind::invalid};
    auto url = resolvedURL(trimHTMLWhitespace(reference), effectiveBaseURL_);
    if (!url) return result;
    // Our own output always parses; the empty reference hands back the base, which parsed above.
    auto components = parseURLComponents(*url);
    if (!components) return result;

    auto scheme = toASCIILowercase(components->scheme);
    if (scheme == "javascript") {
        result.kind = ResolvedReference::Kind::scriptAction;
        return result;
    }
    if (scheme == "http" || scheme == "https") {
        if (!components->host || components->host->empty()) return result;
        result.kind = asResource ? ResolvedReference::Kind::resource : ResolvedReference::Kind::documentNavigation;
    } else {
        // Includes a scheme-less URL, which only a scheme-less document URL can give.
        result.kind = ResolvedReference::Kind::nonHTTPAction;
    }
    result.url = std::move(url);
    return result;
}

}  // namespace quiverbed
