#include "QuiverbedCore/Extract/LinkExtractor.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "QuiverbedCore/Extract/CopyBudget.h"
#include "QuiverbedCore/Extract/TextLookup.h"
#include "QuiverbedCore/System/CancellationError.h"
#include "QuiverbedCore/URL/URLComponents.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed {

namespace {


using Classification = LinkOccurrence::Classification;
using ReferenceKind = ResolvedReference::Kind;

// What origin and same-document tests need of a URL. Both sides are taken in percent-encoded form, the form the
// resolver writes, so a page URL written with raw spaces or letters outside ASCII still meets its own links.
struct URLParts {
    std::string scheme;               // lower-cased; empty when absent
    std::optional<std::string> host;  // lower-cased
    std::optional<std::string> port;  // the explicit port without leading zeros, else the scheme's default
    std::string path;
    std::optional<std::string> query;
    bool hasFragment = false;
};

std::optional<std::string> effectivePort(const std::optional<std::string>& explicitPort, std::string_view scheme) {
    // An empty port ("http://a:/") is no explicit port.
    if (explicitPort && !explicitPort->empty()) {
        auto digits = explicitPort->find_first_not_of('0');
        return digits == std::string::npos ? std::string("0") : explicitPort->substr(digits);
    }
    if (scheme == "http") return std::string("80");
    if (scheme == "https") return std::string("443");
    return std::nullopt;
}

// The components of a URL in percent-encoded form.
std::optional<URLParts> urlParts(std::optional<URLComponents> components) {
    if (!components) return std::nullopt;
    URLParts parts;
    parts.scheme = toASCIILowercase(components->scheme);
    if (components->host) parts.host = toASCIILowercase(*components->host);
    parts.port = effectivePort(components->port, parts.scheme);
    parts.path = std::move(components->path);
    parts.query = std::move(components->query);
    parts.hasFragment = components->fragment.has_value();
    return parts;
}

std::optional<URLParts> urlParts(std::string_view url) {
    return urlParts(parsePreparedURLComponents(percentEncodeURLText(url)));
}

bool sameOrigin(const URLParts& a, const URLParts& b) {
    return a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

bool sameDocument(const URLParts& a, const URLParts& b) {
    return sameOrigin(a, b) && a.path == b.path && a.query == b.query;
}

bool isSubdomainOf(std::string_view host, std::string_view parent) {
    return host.size() > parent.size() && host.ends_with(parent) && host[host.size() - parent.size() - 1] == '.';
}

// A host and its parent domain, in either direction; siblings under one parent are not related.
bool relatedHosts(const URLParts& a, const URLParts& b) {
    if (!a.host || !b.host || *a.host == *b.host) return false;
    return isSubdomainOf(*a.host, *b.host) || isSubdomainOf(*b.host, *a.host);
}

// Classification compares with the document URL, never with an accepted base. `target` is the destination URL
// taken apart, absent when it has none.
Classification classify(ReferenceKind kind, const std::optional<URLParts>& target,
                        const std::optional<URLParts>& page) {
    switch (kind) {
        case ReferenceKind::documentNavigation:
        case ReferenceKind::resource: {
            if (!target || !page) return Classification::external;
            if (target->hasFragment && sameDocument(*target, *page)) return Classification::samePageFragment;
            if (sameOrigin(*target, *page)) return Classification::sameOrigin;
            if (relatedHosts(*target, *page)) return Classification::relatedSubdomain;
            return Classification::external;
        }
        case ReferenceKind::scriptAction: return Classification::scriptAction;
        case ReferenceKind::nonHTTPAction: {
            if (target && target->scheme == "mailto") return Classification::mail;
            if (target && target->scheme == "tel") return Classification::telephone;
            return Classification::otherAction;
        }
        case ReferenceKind::invalid: return Classification::invalid;
    }
    return Classification::invalid;
}

// Most texts have nothing to trim, and those are kept rather than copied.
std::string trimmed(std::string text) {
    const std::string_view kept = trimUnicodeWhiteSpace(text);
    if (kept.size() == text.size()) return text;
    return std::string(kept);
}

// Without an href, an event handler still makes the link a script action.
ResolvedReference destinationWithoutHref(const ParsedNode& link) {
    if (link.attributeValue("onclick") || link.attributeValue("onmousedown")) {
        return ResolvedReference{"", std::nullopt, ReferenceKind::scriptAction};
    }
    return ResolvedReference{"", std::nullopt, ReferenceKind::invalid};
}

// "section" and "form" are deliberately not landmarks here.
bool isRegionLandmark(ElementName name) {
    switch (name) {
        case ElementName::header:
        case ElementName::nav:
        case ElementName::main:
        case ElementName::article:
        case ElementName::aside:
        case ElementName::footer: return true;
        default: return false;
    }
}

using Position = ParsedNodePositions::Position;

// A link element and its nearest landmark ancestor, or none.
struct Link {
    Position position;
    Position region;
};

// Works on the document's positions, over the nodes outside template content. Every link gets its text and
// images without re-walking the tree below it, so links nested in links (possible in svg) cost no more than
// their own output.
class LinkExtraction {
public:
    LinkExtraction(const ParsedDocument& document, const ElementNames& names, std::stop_token stop = {})
        : document_(document),
          nodes_(document.nodes),
          positions_(document.positions),
          stop_(std::move(stop)),
          texts_(document, names),
          budget_(LinkExtractor::kMaximumCopiedBytes, LinkExtractor::kCopiedTextOverheadBytes),
          page_(urlParts(document.finalURL)) {
        // The landmarks that hold the current node, innermost last. Parents precede their children, so a
        // landmark whose subtree has not ended by the node is one of its ancestors; ended ones are dropped when
        // a link or landmark is reached.
        std::vector<Position> landmarks;
        for (Position position : positions_.outsideTemplates()) {
            stop_.step();
            const ElementName name = names.element(position);
            if (name == ElementName::img) imagePositions_.push_back(position);
            const bool isLink = name == ElementName::a || name == ElementName::area;
            const bool isLandmark = isRegionLandmark(name);
            if (!isLink && !isLandmark) continue;
            while (!landmarks.empty() && positions_.subtreeEnd(landmarks.back()) <= position) landmarks.pop_back();
            if (isLink) links_.push_back({position, landmarks.empty() ? ParsedNodePositions::kNone : landmarks.back()});
            if (isLandmark) landmarks.push_back(position);
        }
    }

    LinkExtractor::Extraction run() {
        LinkExtractor::Extraction extraction;
        extraction.links.reserve(links_.size());
        for (const Link& place : links_) {
            stop_.step();
            extraction.links.push_back(link(place));
        }
        extraction.copyBudgetReached = budget_.spent();
        return extraction;
    }

private:
    LinkOccurrence link(const Link& place) {
        const Position position = place.position;
        const ParsedNode& node = nodes_[position];
        LinkOccurrence link;
        link.id = node.id;
        if (auto text = copiedTextContent(position)) link.text = trimmed(std::move(*text));
        // An href wins over event handlers.
        if (auto href = node.attributeValue("href")) {
            const Destination& destination = destinationOf(*href);
            link.destination = destination.reference;
            link.classification = destination.classification;
        } else {
            link.destination = destinationWithoutHref(node);
            link.classification = classify(link.destination->kind, std::nullopt, page_);
        }
        if (place.region != ParsedNodePositions::kNone) link.regionNodeID = nodes_[place.region].id;
        for (auto token : splitAtUnicodeWhiteSpace(node.attributeValue("rel").value_or(""))) {
            link.relationTokens.emplace_back(token);
        }
        link.isExplicitDownload = node.attributeValue("download").has_value();
        link.imageAltDescriptions = imageAltDescriptions(position);
        link.resolvedAriaLabelledByText = labelledByText(node);
        link.attributes = ownedAttributes(node.attributes);
        link.evidence = node.evidence();
        return link;
    }

    struct Destination {
        ResolvedReference reference;
        Classification classification;
    };

    // Pages repeat their destinations (menus, footers, related links), and resolving and classifying a URL costs
    // far more than copying the answer, so each href text is worked out once per call.
    const Destination& destinationOf(std::string_view href) {
        auto known = destinations_.find(href);
        if (known != destinations_.end()) return known->second;
        // The resolver's components are those of the resolved URL, so it is not parsed again.
        auto resolution = document_.urlResolver.resolveWithComponents(href, false);
        const Classification classification =
            classify(resolution.reference.kind, urlParts(std::move(resolution.components)), page_);
        return destinations_.emplace(href, Destination{std::move(resolution.reference), classification})
            .first->second;
    }

    // The text content when the budget can still copy it, charged by its length before trimming.
    std::optional<std::string> copiedTextContent(Position position) {
        if (budget_.spent()) return std::nullopt;
        auto text = texts_.textContent(position, budget_.available());
        if (!text || !budget_.take(text->size())) {
            budget_.spend();
            return std::nullopt;
        }
        return text;
    }

    // The alt texts of the img elements below the link, in pre-order; an img without alt adds nothing.
    std::vector<std::string> imageAltDescriptions(Position position) {
        std::vector<std::string> descriptions;
        auto next = firstAtOrAfter(imagePositions_, position + 1);
        for (; next != imagePositions_.end() && *next < positions_.subtreeEnd(position) && !budget_.spent(); ++next) {
            auto alt = nodes_[*next].attributeValue("alt");
            if (alt && budget_.take(alt->size())) descriptions.emplace_back(*alt);
        }
        return descriptions;
    }

    // Absent when the attribute is absent or names no element; present and possibly empty otherwise. A link
    // whose only non-empty piece is one element's text shares the cached text; a join is a copy of its own.
    std::optional<Shared<std::string>> labelledByText(const ParsedNode& link) {
        auto value = link.attributeValue("aria-labelledby");
        if (!value) return std::nullopt;
        bool matched = false;
        std::vector<const Shared<std::string>*> pieces;
        for (auto token : splitAtUnicodeWhiteSpace(*value)) {
            const Position element = texts_.elementWithHTMLID(token);
            if (element == ParsedNodePositions::kNone) continue;
            matched = true;
            const auto& text = labelText(element);
            if (text && !(*text)->empty()) pieces.push_back(&*text);
        }
        if (!matched) return std::nullopt;
        if (pieces.size() == 1) return *pieces.front();
        std::string joined;
        for (const auto* piece : pieces) {
            if (!budget_.take((*piece)->size())) break;
            if (!joined.empty()) joined += ' ';
            joined += **piece;
        }
        return joined;
    }

    // The collapsed text of a label element, computed and charged once per call, so the cache never outgrows
    // the budget; absent once the budget is spent.
    const std::optional<Shared<std::string>>& labelText(Position position) {
        static const std::optional<Shared<std::string>> none;
        auto cached = labelTextCache_.find(position);
        if (cached != labelTextCache_.end()) return cached->second;
        if (budget_.spent()) return none;
        std::optional<Shared<std::string>> text;
        if (auto content = texts_.textContent(position, budget_.available())) {
            std::string collapsed = collapseUnicodeWhiteSpace(*content);
            if (budget_.take(collapsed.size())) text = std::move(collapsed);
        } else {
            budget_.spend();
        }
        return labelTextCache_.emplace(position, std::move(text)).first->second;
    }

    const ParsedDocument& document_;
    const std::vector<ParsedNode>& nodes_;
    const ParsedNodePositions& positions_;
    PeriodicStopCheck stop_;
    TextLookup texts_;
    CopyBudget budget_;
    std::optional<URLParts> page_;
    std::vector<Position> imagePositions_;
    std::vector<Link> links_;
    std::unordered_map<Position, std::optional<Shared<std::string>>> labelTextCache_;
    // Keyed by href texts, which live in the document.
    std::unordered_map<std::string_view, Destination> destinations_;
};

}  // namespace

std::vector<LinkOccurrence> LinkExtractor::extract(const ParsedDocument& document) {
    return LinkExtraction(document, ElementNames(document)).run().links;
}

std::vector<LinkOccurrence> LinkExtractor::extract(const ParsedDocument& document, const ElementNames& names) {
    return LinkExtraction(document, names).run().links;
}

LinkExtractor::Extraction LinkExtractor::extractWithBudget(const ParsedDocument& document) {
    return LinkExtraction(document, ElementNames(document)).run();
}

LinkExtractor::Extraction LinkExtractor::extractWithBudget(const ParsedDocument& document, const ElementNames& names,
                                                           const std::stop_token& stop) {
    return LinkExtraction(document, names, stop).run();
}

std::string LinkExtractor::textContent(const ParsedDocument& document, ParsedNodePositions::Position position) {
    const ParsedNode& node = document.nodes[position];
    if (node.kind == ParsedNode::Kind::text) return std::string(node.value.value_or(""));
    if (document.positions.insideTemplate(position)) return {};
    std::string text;
    const auto& positions = document.positions;
    // Template content is stepped over whole: its first node inside is where its subtree starts.
    for (Position below = position + 1; below < positions.subtreeEnd(position);) {
        if (positions.insideTemplate(below)) {
            below = positions.subtreeEnd(below);
            continue;
        }
        const ParsedNode& current = document.nodes[below];
        if (current.kind == ParsedNode::Kind::text && current.value) text += *current.value;
        ++below;
    }
    return text;
}

}  // namespace quiverbed
