// A reference a page wrote, with the absolute URL it resolves to and what kind of reference it is.
#pragma once

#include <optional>
#include <string>

#include "QuiverbedCore/Model/Enumeration.h"
#include "QuiverbedCore/Model/Record.h"
#include "QuiverbedCore/Model/Values.h"

namespace quiverbed {

struct ResolvedReference {
    // documentNavigation: an HTTP(S) URL with a host, reached by navigating.
    // resource: the same, but fetched as a resource of the page.
    // scriptAction: a javascript: URL (any letter case); no URL is recorded.
    // nonHTTPAction: a resolvable URL of any other scheme.
    // invalid: not resolvable, or HTTP(S) without a host; no URL is recorded.
    QUIVERBED_NESTED_ENUM(Kind, documentNavigation, resource, scriptAction, nonHTTPAction, invalid)

    std::string original;  // exactly as the page wrote it, before trimming
    std::optional<AbsoluteURL> url;
    Kind kind = Kind::invalid;

    QUIVERBED_FIELDS(ResolvedReference, original, url, kind)
    bool operator==(const ResolvedReference&) const = default;
};

}  // namespace quiverbed
