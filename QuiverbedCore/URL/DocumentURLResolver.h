// Resolves the references a page writes (href, src, srcset...) against the document's base URL.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "QuiverbedCore/Model/ResolvedReference.h"
#include "QuiverbedCore/Model/Values.h"
#include "QuiverbedCore/URL/URLComponents.h"

namespace quiverbed {

class DocumentURLResolver {
public:
    // Never fails: a base href that does not resolve to an HTTP(S) URL with a host is rejected, and the
    // document URL serves as the base instead.
    DocumentURLResolver(AbsoluteURL finalURL, std::optional<std::string> baseHref);

    const AbsoluteURL& finalURL() const { return finalURL_; }
    const AbsoluteURL& effectiveBaseURL() const { return effectiveBaseURL_; }
    bool baseWasRejected() const { return baseWasRejected_; }

    ResolvedReference resolve(std::string_view reference, bool asResource) const;

    // resolve, with the components of the recorded URL as parsePreparedURLComponents(percentEncodeURLText(url))
    // gives them, so a caller that takes the URL apart need not parse it again. Absent when no URL is recorded.
    struct Resolution {
        ResolvedReference reference;
        std::optional<URLComponents> components;
    };
    Resolution resolveWithComponents(std::string_view reference, bool asResource) const;

    // Any scalar below U+0020, or U+007F. The C1 range U+0080-U+009F does not count.
    static bool containsControlCharacter(std::string_view text);

    // An "http" or "https" scheme in any letter case, and a host that is present and not empty.
    static bool isHTTPURL(std::string_view absoluteURL);

    // RFC 3986 strict resolution of an already trimmed reference, with dot segments removed. The empty
    // reference gives the base without its fragment. Absent when the reference holds a control character,
    // or either text is not a URI reference after percentEncodeURLText, or a non-empty reference meets a
    // base without a scheme. Scheme and host keep their letter case; the query and fragment stay.
    static std::optional<AbsoluteURL> resolvedURL(std::string_view trimmedReference, std::string_view base);

private:
    AbsoluteURL finalURL_;
    AbsoluteURL effectiveBaseURL_;
    bool baseWasRejected_ = false;
    // The effective base prepared and taken apart once, not again for every reference; absent when it does
    // not parse.
    std::optional<URLComponents> preparedBase_;
};

}  // namespace quiverbed
