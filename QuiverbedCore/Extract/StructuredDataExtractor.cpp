/*
 * Walks the document's nodes once, outside templates, and sorts what it finds into blocks, formats
 * and diagnostics. Each element's attribute names are first matched against two fixed lists, which
 * decides whether it is recorded as a microdata or RDFa carrier. A script whose type passes the
 * media type test then has its text joined, parsed and stored. Nothing is kept between calls; the
 * caller may pass element names it has already read, and a stop token that is polled during the
 * walk.
 */
#include "QuiverbedCore/Extract/StructuredDataExtractor.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "QuiverbedCore/JSON/JSONReader.h"
#include "QuiverbedCore/System/CancellationError.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed {

namespace {

// Must stay lower-case: isJSONLDType lower-cases the page's value before comparing.
constexpr std::string_view kJSONLDMediaType = "application/ld+json";
constexpr Diagnostic::Severity kInvalidJSONSeverity = Diagnostic::Severity::warning;
constexpr std::string_view kInvalidJSONMessage = "JSON-LD script content is not valid JSON.";

// Keep both lists in lower case, since the non-ASCII path of carriersOf lowers only the page's
// name before an exact comparison.
constexpr std::array<std::string_view, 5> kMicrodataAttributes = {"itemscope", "itemtype", "itemprop", "itemid",
                                                                  "itemref"};
// Attributes RDFa shares with plain HTML (rel, rev, href, src, content) do not make a carrier.
constexpr std::array<std::string_view, 8> kRDFaAttributes = {"vocab",  "typeof", "property", "resource",
                                                             "about",  "prefix", "datatype", "inlist"};

// Every carrier name is this long; an ASCII name of another length is none of them.
constexpr std::size_t kShortestCarrierName = 5;
// The bounds come from "vocab" and "about" (5) and "itemscope" (9).
constexpr std::size_t kLongestCarrierName = 9;

constexpr bool carrierNameLengthsFit(std::string_view name) {
    return name.size() >= kShortestCarrierName && name.size() <= kLongestCarrierName;
}
// Without these checks, a name added outside the bounds would compile but never match, because
// carriersOf rejects by length first.
static_assert(std::all_of(kMicrodataAttributes.begin(), kMicrodataAttributes.end(), carrierNameLengthsFit));
static_assert(std::all_of(kRDFaAttributes.begin(), kRDFaAttributes.end(), carrierNameLengthsFit));

struct Carriers {
    bool microdata = false;
    bool rdfa = false;
};

// Which syntaxes an attribute name announces, compared after full lower-casing. An ASCII name is compared in
// place.
Carriers carriersOf(std::string_view name) {
    if (isASCII(name)) {
        if (!carrierNameLengthsFit(name)) return {};
        const auto named = [&](std::string_view candidate) { return equalsASCIICaseInsensitive(candidate, name); };
        return {std::any_of(kMicrodataAttributes.begin(), kMicrodataAttributes.end(), named),
                std::any_of(kRDFaAttributes.begin(), kRDFaAttributes.end(), named)};
    }
    // The length test is left out here, as lower-casing can change the number of bytes in a
    // non-ASCII name.
    const std::string lowered = toLowercase(name);
    return {std::find(kMicrodataAttributes.begin(), kMicrodataAttributes.end(), lowered) != kMicrodataAttributes.end(),
            std::find(kRDFaAttributes.begin(), kRDFaAttributes.end(), lowered) != kRDFaAttributes.end()};
}

// The script's text exactly as the page holds it: its direct text and data children, joined.
std::string scriptText(const ParsedDocument& document, ParsedNodePositions::Position script) {
    std::string text;
    for (const auto position : document.positions.children(script)) {
        const ParsedNode& child = document.nodes[position];
        const bool carriesText = child.kind == ParsedNode::Kind::text || child.kind == ParsedNode::Kind::data;
        // Children of other kinds, such as comments, are skipped, and a child without a value adds
        // nothing.
        if (carriesText && child.value) text += *child.value;
    }
    return text;
}

StructuredDataBlock::Syntax readSyntax(std::string_view text) {
    if (auto value = JSONReader::read(text)) return {StructuredDataBlock::Syntax::Valid{std::move(*value)}};
    return {StructuredDataBlock::Syntax::Invalid{std::string(kInvalidJSONMessage)}};
}

// The first ";"-separated piece of the type, trimmed and lower-cased, names the media type; parameters after
// it are ignored whatever they say.
bool isJSONLDType(std::string_view type) {
    type = trimUnicodeWhiteSpace(type);
    // Leading semicolons are skipped, so ";Application/LD+JSON ; charset=utf-8" starts at index 1,
    // is cut to "Application/LD+JSON " and matches once trimmed and lowered. A type that is empty
    // or only semicolons has no piece and is refused.
    const auto start = type.find_first_not_of(';');
    if (start == std::string_view::npos) return false;
    auto piece = type.substr(start);
    piece = piece.substr(0, piece.find(';'));
    return toLowercase(trimUnicodeWhiteSpace(piece)) == kJSONLDMediaType;
}

}  // namespace

StructuredDataExtraction StructuredDataExtractor::extract(const ParsedDocument& document) {
    return extract(document, ElementNames(document));
}

StructuredDataExtraction StructuredDataExtractor::extract(const ParsedDocument& document, const ElementNames& names,
                                                          const std::stop_token& stop) {
    StructuredDataExtraction extraction;
    PeriodicStopCheck stopCheck(stop);
    for (const auto position : document.positions.outsideTemplates()) {
        // Counted before the element test, so long runs of text nodes still reach the stop check.
        stopCheck.step();
        if (names.kind(position) != ParsedNode::Kind::element) continue;
        const ParsedNode* node = &document.nodes[position];

        // Gathered over all attributes before anything is recorded, so an element with itemscope,
        // itemtype and property gives one microdata and one RDFa occurrence, not three.
        bool carriesMicrodata = false;
        bool carriesRDFa = false;
        for (const auto& attribute : node->attributes) {
            const Carriers carriers = carriersOf(attribute.name);
            carriesMicrodata = carriesMicrodata || carriers.microdata;
            carriesRDFa = carriesRDFa || carriers.rdfa;
        }
        if (carriesMicrodata) {
            extraction.formats.push_back(
                {SchemaFormatOccurrence::Format::microdata, ownedAttributes(node->attributes), node->evidence()});
        }
        if (carriesRDFa) {
            extraction.formats.push_back({SchemaFormatOccurrence::Format::rdfa, ownedAttributes(node->attributes),
                                                         node->evidence()});
        }

        // Tested only after the formats are recorded, so a script that carries such attributes is
        // listed there as well.
        if (names.name(position) != ElementName::script) continue;
        const auto type = node->attributeValue("type");
        if (!type || !isJSONLDType(*type)) continue;
        std::string rawJSON = scriptText(document, position);
        auto syntax = readSyntax(rawJSON);
        // An invalid script gives both a warning and a block. This must run before the block is
        // built, which moves the syntax away.
        if (std::holds_alternative<StructuredDataBlock::Syntax::Invalid>(syntax.value)) {
            extraction.diagnostics.push_back(Diagnostic{std::string(kInvalidJSONCode), kInvalidJSONSeverity,
                                                        std::string(kInvalidJSONMessage), {node->evidence()}});
        }
        extraction.blocks.push_back(
            StructuredDataBlock{std::string(node->id), std::move(rawJSON), std::move(syntax), node->evidence()});
    }
    return extraction;
}

}  // namespace quiverbed
