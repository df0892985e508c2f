#include "QuiverbedCore/Extract/StructuredDataExtractor.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "QuiverbedCore/JSON/JSONReader.h"
#include "QuiverbedCore/HTML/ParsedNodeIndex.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed {

namespace {

constexpr std::string_view kJSONLDMediaType = "application/ld+json";
constexpr std::string_view kInvalidJSONCode = "schema.jsonld.invalid-json";
constexpr Diagnostic::Severity kInvalidJSONSeverity = Diagnostic::Severity::warning;
constexpr std::string_view kInvalidJSONMessage = "JSON-LD script content is not valid JSON.";

constexpr std::array<std::string_view, 5> kMicrodataAttributes = {"itemscope", "itemtype", "itemprop", "itemid",
                                                                  "itemref"};
// Attributes RDFa shares with plain HTML (rel, rev, href, src, content) do not make a carrier.
constexpr std::array<std::string_view, 8> kRDFaAttributes = {"vocab",  "typeof", "property", "resource",
                                                             "about",  "prefix", "datatype", "inlist"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The script's text exactly as the page holds it: its direct text and data children, joined.
std::string scriptText(const ParsedNode& script, const ParsedNodeIndex& index) {
    std::string text;
    for (const ParsedNode* child : index.children(script.id)) {
        const bool carriesText = child->kind == ParsedNode::Kind::text || child->kind == ParsedNode::Kind::data;
        if (carriesText && child->value) text += *child->value;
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
    const auto start = type.find_first_not_of(';');
    if (start == std::string_view::npos) return false;
    auto piece = type.substr(start);
    piece = piece.substr(0, piece.find(';'));
    return toLowercase(trimUnicodeWhiteSpace(piece)) == kJSONLDMediaType;
}

}  // namespace

StructuredDataExtraction StructuredDataExtractor::extract(const ParsedDocument& document) {
    const auto nodes = document.nodesOutsideTemplates();
    const ParsedNodeIndex index(nodes);
    StructuredDataExtraction extraction;
    for (const ParsedNode* node : nodes) {
        if (node->kind != ParsedNode::Kind::element) continue;

        bool carriesMicrodata = false;
        bool carriesRDFa = false;
        for (const auto& attribute : node->attributes) {
            const std::string name = toLowercase(attribute.name);
            carriesMicrodata = carriesMicrodata || contains(kMicrodataAttributes, name);
            carriesRDFa = carriesRDFa || contains(kRDFaAttributes, name);
        }
        if (carriesMicrodata) {
            extraction.formats.push_back(
                {SchemaFormatOccurrence::Format::microdata, node->attributes, node->evidence()});
        }
        if (carriesRDFa) {
            extraction.formats.push_back({SchemaFormatOccurrence::Format::rdfa, node->attributes, node->evidence()});
        }

        if (!node->isElement("script")) continue;
        const auto type = node->attributeValue("type");
        if (!type || !isJSONLDType(*type)) continue;
        std::string rawJSON = scriptText(*node, index);
        auto syntax = readSyntax(rawJSON);
        if (std::holds_alternative<StructuredDataBlock::Syntax::Invalid>(syntax.value)) {
            extraction.diagnostics.push_back(Diagnostic{std::string(kInvalidJSONCode), kInvalidJSONSeverity,
                                                        std::string(kInvalidJSONMessage), {node->evidence()}});
        }
        extraction.blocks.push_back(
            StructuredDataBlock{node->id, std::move(rawJSON), std::move(syntax), node->evidence()});
    }
    return extraction;
}

}  // namespace quiverbed
