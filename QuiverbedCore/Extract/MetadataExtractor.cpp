/*
 * Walks a parsed page's nodes once, in document order and outside template content, and turns its
 * titles, language attributes, metas and links into one flat list of occurrences. The element name
 * picks the branch, and a helper then decides whether the node counts and which kind it gets.
 * Nothing is merged or ranked, so a page with two descriptions yields two entries and the choice
 * is left to the reader of the list.
 */
#include "QuiverbedCore/Extract/MetadataExtractor.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "QuiverbedCore/Extract/LinkExtractor.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed {

namespace {

constexpr std::string_view kTitleName = "title";
constexpr std::string_view kLangName = "lang";
constexpr std::string_view kXMLLangName = "xml:lang";
constexpr std::string_view kCanonicalName = "canonical";

constexpr std::string_view kCanonicalRelation = "canonical";
constexpr std::string_view kAlternateRelation = "alternate";

constexpr std::string_view kDescriptionKey = "description";
constexpr std::string_view kRobotsKey = "robots";
constexpr std::string_view kBotSuffix = "bot";
constexpr std::string_view kGooglebotPrefix = "googlebot-";
constexpr std::string_view kTwitterPrefix = "twitter:";
// Crawlers that read robots metas under their own name but whose name carries no "bot" ending.
constexpr std::array<std::string_view, 3> kRobotsCrawlerNames = {"baiduspider", "yandex", "slurp"};

using Kind = MetadataOccurrence::Kind;

// Shared by all the branches, so every kind carries its element's attributes and evidence. The
// resolved URL stays absent except for link elements that have an href.
MetadataOccurrence occurrence(const ParsedNode& element, Kind kind, std::string name, std::string value,
                              std::optional<ResolvedReference> resolvedURL = std::nullopt) {
    return MetadataOccurrence{kind, std::move(name), std::move(value), std::move(resolvedURL),
                              ownedAttributes(element.attributes),
                              element.evidence()};
}

// Only a title directly in the head of an HTML document counts, not one in the body or in SVG or MathML.
bool isTitleInHead(const ParsedDocument& document, const ElementNames& names, ParsedNodePositions::Position title) {
    constexpr auto kNone = ParsedNodePositions::kNone;
    const auto& positions = document.positions;
    const auto head = positions.parent(title);
    // The head must be the title's immediate parent; a title with no parent or with an element in
    // between is refused.
    if (head == kNone || names.element(head) != ElementName::head) return false;
    // Parents precede their children, so the chain ends.
    for (auto ancestor = positions.parent(head); ancestor != kNone; ancestor = positions.parent(ancestor)) {
        // The nearest html, svg or math ancestor decides, and other elements in between are passed
        // over. A head inside an svg inside html is refused, because the svg is met first.
        const ElementName name = names.element(ancestor);
        if (name == ElementName::html) return true;
        if (name == ElementName::svg || name == ElementName::math) return false;
    }
    return false;
}

// A non-blank name wins over a non-blank property; a meta with neither (a character set, an HTTP
// equivalent) has no key.
std::optional<std::string_view> metaKey(const ParsedNode& meta) {
    // The list order is the precedence. The key is returned as the page wrote it, so an occurrence
    // keeps the original spelling while metaKind compares a trimmed, lower-cased copy: " Robots "
    // keeps its spaces as the name but gets the robots kind.
    for (std::string_view attribute : {"name", "property"}) {
        auto value = meta.attributeValue(attribute);
        if (value && !isBlank(*value)) return value;
    }
    return std::nullopt;
}

Kind metaKind(std::string_view key) {
    const std::string lowered = toLowercase(trimUnicodeWhiteSpace(key));
    // A view into the local string above, which therefore has to stay a named variable for the
    // rest of the function.
    const std::string_view k = lowered;
    if (k == kDescriptionKey) return Kind::description;
    if (k == kRobotsKey) return Kind::robots;
    // Every crawler named "...bot" reads robots metas under its own name; an og: or twitter: key that happens
    // to end in "bot" lands here too.
    if (k.ends_with(kBotSuffix)) return Kind::robots;
    // "googlebot-news" does not end in "bot", so the suffix test misses it and the prefix has to
    // be tested too.
    if (k.starts_with(kGooglebotPrefix)) return Kind::robots;
    // These names must match whole: "yandex" is a robots key, "yandex-x" falls through to other.
    for (auto crawler : kRobotsCrawlerNames) {
        if (k == crawler) return Kind::robots;
    }
    if (k.starts_with(kOpenGraphPrefix) || k.starts_with(kTwitterPrefix)) return Kind::social;
    return Kind::other;
}

void addLinkOccurrences(const ParsedNode& link, const DocumentURLResolver& resolver,
                        std::vector<MetadataOccurrence>& occurrences) {
    bool isCanonical = false;
    bool isAlternate = false;
    const std::string relation = toLowercase(link.attributeValue("rel").value_or(""));
    // Whole tokens are compared, in any order, so "Alternate Canonical" sets both flags while
    // "canonical-x" sets neither.
    for (const auto& token : splitAtUnicodeWhiteSpace(relation)) {
        if (token == kCanonicalRelation) isCanonical = true;
        if (token == kAlternateRelation) isAlternate = true;
    }
    // An hreflang counts only beside the alternate token; on a link that is merely canonical it is
    // ignored.
    const auto language = isAlternate ? link.attributeValue("hreflang") : std::nullopt;
    if (!isCanonical && !language) return;
    const auto href = link.attributeValue("href");
    const std::string value(href.value_or(""));
    std::optional<ResolvedReference> resolved;
    // Without an href the occurrence is still recorded, with an empty value and no resolved URL.
    if (href) resolved = resolver.resolve(*href, true);
    // With rel "alternate canonical" and hreflang "de", one link gives two entries sharing value
    // and resolved URL: one named "canonical", then one named "de".
    if (isCanonical)
        occurrences.push_back(occurrence(link, Kind::canonical, std::string(kCanonicalName), value, resolved));
    // An alternate without hreflang names no language version; an empty hreflang still does.
    if (language) occurrences.push_back(occurrence(link, Kind::hreflang, std::string(*language), value, resolved));
}

}  // namespace

std::vector<MetadataOccurrence> MetadataExtractor::extract(const ParsedDocument& document) const {
    return extract(document, ElementNames(document));
}

std::vector<MetadataOccurrence> MetadataExtractor::extract(const ParsedDocument& document,
                                                           const ElementNames& names) const {
    std::vector<MetadataOccurrence> occurrences;
    for (const auto position : document.positions.outsideTemplates()) {
        const ElementName name = names.element(position);
        // No branch below handles this name, so such nodes are skipped before they are looked up.
        if (name == ElementName::other) continue;
        const ParsedNode* node = &document.nodes[position];
        if (name == ElementName::title) {
            if (isTitleInHead(document, names, position)) {
                // Kept in a variable because trimming returns a view into it. A title without text
                // still gives an occurrence, with an empty value.
                const std::string text = LinkExtractor::textContent(document, position);
                occurrences.push_back(occurrence(*node, Kind::title, std::string(kTitleName),
                                                 std::string(trimUnicodeWhiteSpace(text))));
            }
        } else if (name == ElementName::html) {
            // Presence decides, not content: an empty lang is recorded as an empty value and still
            // keeps xml:lang from being read.
            if (auto lang = node->attributeValue(kLangName)) {
                occurrences.push_back(occurrence(*node, Kind::language, std::string(kLangName), std::string(*lang)));
            } else if (auto xmlLang = node->attributeValue(kXMLLangName)) {
                occurrences.push_back(
                    occurrence(*node, Kind::language, std::string(kXMLLangName), std::string(*xmlLang)));
            }
        } else if (name == ElementName::meta) {
            // A meta without a key is dropped, but one with a key and no content attribute is kept
            // with an empty value.
            if (auto key = metaKey(*node)) {
                occurrences.push_back(occurrence(*node, metaKind(*key), std::string(*key),
                                                 std::string(node->attributeValue("content").value_or(""))));
            }
        } else if (name == ElementName::link) {
            addLinkOccurrences(*node, document.urlResolver, occurrences);
        }
    }
    return occurrences;
}

}  // namespace quiverbed
