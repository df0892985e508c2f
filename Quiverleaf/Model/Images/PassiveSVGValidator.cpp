#include "Quiverleaf/Model/Images/PassiveSVGValidator.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include <expat.h>

#include "QuiverbedCore/Text/Unicode.h"
#include "Quiverleaf/Model/Images/PassiveSVGTree.h"

namespace quiverleaf {

namespace {

using passive_svg::Node;
using passive_svg::Tree;

constexpr std::string_view kSVGNamespace = "http://www.w3.org/2000/svg";
// Cannot occur in XML 1.0 text, not even as a character reference, so names split at it unambiguously.
constexpr char kNameSeparator = '\x01';

constexpr std::array kAllowedElements = {
    "svg",      "g",    "path",           "rect",           "circle", "ellipse",  "line",  "polyline",
    "polygon",  "defs", "linearGradient", "radialGradient", "stop",   "clipPath", "mask",  "title",
    "desc",     "text", "tspan",          "textPath",       "use",    "symbol",
};
constexpr std::array kAllowedStyleProperties = {
    "fill",          "fill-opacity",     "fill-rule",          "stroke",          "stroke-width",
    "stroke-opacity", "stroke-linecap",  "stroke-linejoin",    "stroke-miterlimit", "stroke-dasharray",
    "stroke-dashoffset", "opacity",      "clip-path",          "clip-rule",       "mask",
    "color",         "stop-color",       "stop-opacity",       "font-family",     "font-size",
    "font-style",    "font-weight",      "text-anchor",        "text-decoration", "dominant-baseline",
    "alignment-baseline", "letter-spacing", "word-spacing",    "display",         "visibility",
    "vector-effect", "paint-order",      "shape-rendering",    "text-rendering",  "color-interpolation",
};
constexpr std::array kAllowedAttributes = {
    "id",         "version",     "viewBox",   "preserveAspectRatio", "width",         "height",
    "x",          "y",           "x1",        "y1",                  "x2",            "y2",
    "cx",         "cy",          "r",         "rx",                  "ry",            "d",
    "points",     "transform",   "gradientTransform", "gradientUnits", "spreadMethod", "offset",
    "fx",         "fy",          "fr",        "clipPathUnits",       "maskUnits",     "maskContentUnits",
    "dx",         "dy",          "rotate",    "textLength",          "lengthAdjust",  "startOffset",
    "method",     "spacing",     "href",      "xlink:href",          "xml:space",     "role",
    "aria-label",
};
constexpr std::array<std::string_view, 4> kReferenceElements = {"use", "textPath", "linearGradient", "radialGradient"};
constexpr std::array<std::string_view, 10> kForbiddenValueTexts = {
    "@", "\\", "/*", "javascript:", "expression", "var(", "http:", "https:", "file:", "data:",
};

// The allow lists as lookups from the lower-cased name to the listed form, built once.
struct AllowLists {
    std::unordered_map<std::string, std::string> elements;
    std::unordered_map<std::string, std::string> attributes;
    std::unordered_set<std::string> styleProperties;
};

const AllowLists& allowLists() {
    static const AllowLists lists = [] {
        AllowLists built;
        for (std::string_view name : kAllowedElements) built.elements.emplace(quiverbed::toASCIILowercase(name), name);
        for (std::string_view name : kAllowedAttributes) {
            built.attributes.emplace(quiverbed::toASCIILowercase(name), name);
        }
        for (std::string_view name : kAllowedStyleProperties) built.styleProperties.emplace(name);
        return built;
    }();
    return lists;
}

// The listed form of a name that matches a list entry without regard to case; otherwise the name itself.
std::string canonical(const std::unordered_map<std::string, std::string>& list, std::string_view name) {
    auto found = list.find(quiverbed::toASCIILowercase(name));
    return found == list.end() ? std::string(name) : found->second;
}

bool containsIgnoringCase(std::string_view text, std::string_view needle) {
    return quiverbed::toASCIILowercase(text).find(quiverbed::toASCIILowercase(needle)) != std::string::npos;
}

std::size_t findIgnoringCase(std::string_view text, std::string_view needle, std::size_t from = 0) {
    return quiverbed::toASCIILowercase(text).find(quiverbed::toASCIILowercase(needle), from);
}

bool isASCIIWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The scalar that starts at `at` in valid UTF-8, and the index after it.
char32_t scalarAt(std::string_view text, std::size_t& at) {
    auto lead = static_cast<unsigned char>(text[at]);
    int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t scalar = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
    for (int i = 1; i < length && at + i < text.size(); ++i) {
        scalar = (scalar << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    }
    at += static_cast<std::size_t>(length);
    return scalar;
}

std::size_t skipWhiteSpace(std::string_view text, std::size_t at) {
    while (at < text.size()) {
        auto next = at;
        if (!quiverbed::isUnicodeWhiteSpace(scalarAt(text, next))) break;
        at = next;
    }
    return at;
}

std::string_view trimQuotesAndSpaces(std::string_view text) {
    auto trimmable = [](char c) { return c == ' ' || c == '\'' || c == '"'; };
    while (!text.empty() && trimmable(text.front())) text.remove_prefix(1);
    while (!text.empty() && trimmable(text.back())) text.remove_suffix(1);
    return text;
}

// A quoted literal of the document type declaration, from its opening quote; the index after it, or npos.
std::size_t skipQuoted(std::string_view text, std::size_t at) {
    if (at >= text.size() || (text[at] != '"' && text[at] != '\'')) return std::string_view::npos;
    auto close = text.find(text[at], at + 1);
    return close == std::string_view::npos ? close : close + 1;
}

std::size_t skipASCIIWhitespace(std::string_view text, std::size_t at) {
    while (at < text.size() && isASCIIWhitespace(text[at])) ++at;
    return at;
}

bool startsWithIgnoringCase(std::string_view text, std::size_t at, std::string_view word) {
    return text.size() >= at + word.size() && quiverbed::equalsASCIICaseInsensitive(text.substr(at, word.size()), word);
}

// "<!DOCTYPE svg>", optionally with a PUBLIC identifier and system literal or a SYSTEM literal alone.
bool isAllowedDoctype(std::string_view declaration) {
    constexpr std::string_view keyword = "<!DOCTYPE";
    if (!startsWithIgnoringCase(declaration, 0, keyword)) return false;
    auto at = skipASCIIWhitespace(declaration, keyword.size());
    if (at == keyword.size() || !startsWithIgnoringCase(declaration, at, "svg")) return false;
    at += 3;
    auto afterName = skipASCIIWhitespace(declaration, at);
    if (afterName > at) {
        at = afterName;
        auto literal = [&](std::size_t from) {
            auto start = skipASCIIWhitespace(declaration, from);
            return start == from ? std::string_view::npos : skipQuoted(declaration, start);
        };
        std::size_t external = std::string_view::npos;
        if (startsWithIgnoringCase(declaration, at, "PUBLIC")) {
            auto identifier = literal(at + 6);
            if (identifier != std::string_view::npos) external = literal(identifier);
        } else if (startsWithIgnoringCase(declaration, at, "SYSTEM")) {
            external = literal(at + 6);
        }
        if (external != std::string_view::npos) at = skipASCIIWhitespace(declaration, external);
    }
    return at + 1 == declaration.size() && declaration[at] == '>';
}

// A number as the C library's strtod reads it in the C locale, but only when it covers the whole text.
std::optional<double> parseNumber(std::string_view text) {
    if (text.empty()) return std::nullopt;
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
    auto format = std::chars_format::general;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        format = std::chars_format::hex;
        if (text.front() == '+' || text.front() == '-') return std::nullopt;
    }
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, format);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return negative ? -value : value;
}

// Swift-like split of a style declaration at its first colon, empty pieces left out.
std::vector<std::string_view> splitDeclaration(std::string_view declaration) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t at = 0; at < declaration.size(); ++at) {
        if (declaration[at] != ':') continue;
        if (at > start) pieces.push_back(declaration.substr(start, at - start));
        start = at + 1;
        if (pieces.size() == 1) break;
    }
    if (start < declaration.size()) pieces.push_back(declaration.substr(start));
    return pieces;
}

// The argument of every "url" in the value (any case), trimmed of spaces and quotes: "url", optional white
// space, "(", the argument, ")". Absent when an occurrence of "url" is not so followed.
std::optional<std::vector<std::string_view>> urlArguments(std::string_view value) {
    // ASCII lower-casing keeps every byte in its place, so positions found in the copy hold in the value.
    auto lowered = quiverbed::toASCIILowercase(value);
    std::vector<std::string_view> arguments;
    std::size_t from = 0;
    while (true) {
        auto at = lowered.find("url", from);
        if (at == std::string::npos) return arguments;
        auto open = skipWhiteSpace(lowered, at + 3);
        if (open >= lowered.size() || lowered[open] != '(') return std::nullopt;
        auto close = lowered.find(')', open + 1);
        if (close == std::string::npos) return std::nullopt;
        arguments.push_back(trimQuotesAndSpaces(value.substr(open + 1, close - open - 1)));
        from = close + 1;
    }
}

class Refused {};

// The parse: expat's callbacks build the tree and refuse the document at the first rule it breaks.
class TreeBuilder {
public:
    explicit TreeBuilder(Tree& tree) : tree_(tree) {}

    bool parse(std::string_view text) {
        parser_ = XML_ParserCreateNS("UTF-8", kNameSeparator);
        if (!parser_) return false;
        XML_SetReturnNSTriplet(parser_, 1);
        XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
        XML_SetUserData(parser_, this);
        XML_SetElementHandler(parser_, &TreeBuilder::onStart, &TreeBuilder::onEnd);
        XML_SetCharacterDataHandler(parser_, &TreeBuilder::onCharacters);
        XML_SetProcessingInstructionHandler(parser_, &TreeBuilder::onProcessingInstruction);
        XML_SetExternalEntityRefHandler(parser_, &TreeBuilder::onExternalEntity);
        auto status = XML_Parse(parser_, text.data(), static_cast<int>(text.size()), XML_TRUE);
        XML_ParserFree(parser_);
        parser_ = nullptr;
        return status == XML_STATUS_OK && !invalid_;
    }

private:
    void refuse() {
        invalid_ = true;
        XML_StopParser(parser_, XML_FALSE);
    }

    static void onStart(void* self, const XML_Char* name, const XML_Char** attributes) {
        auto* builder = static_cast<TreeBuilder*>(self);
        if (builder->invalid_) return;
        try {
            builder->startElement(name, attributes);
        } catch (const Refused&) {
            builder->refuse();
        }
    }
    static void onEnd(void* self, const XML_Char*) {
        auto* builder = static_cast<TreeBuilder*>(self);
        if (!builder->stack_.empty()) builder->stack_.pop_back();
    }
    static void onCharacters(void* self, const XML_Char* text, int length) {
        auto* builder = static_cast<TreeBuilder*>(self);
        if (builder->invalid_ || builder->stack_.empty()) return;
        auto& content = builder->stack_.back()->content;
        // Expat hands one run of text over in pieces; they are joined.
        if (!content.empty()) {
            if (auto* last = std::get_if<std::string>(&content.back())) {
                last->append(text, static_cast<std::size_t>(length));
                return;
            }
        }
        content.emplace_back(std::string(text, static_cast<std::size_t>(length)));
    }
    static void onProcessingInstruction(void* self, const XML_Char*, const XML_Char*) {
        static_cast<TreeBuilder*>(self)->refuse();
    }
    static int onExternalEntity(XML_Parser parser, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
        static_cast<TreeBuilder*>(XML_GetUserData(parser))->refuse();
        return XML_STATUS_ERROR;
    }

    // "namespace<sep>local<sep>prefix", "namespace<sep>local" or "local".
    struct Name {
        std::string_view namespaceURI;
        std::string_view local;
        std::string_view prefix;
    };
    static Name splitName(std::string_view name) {
        auto first = name.find(kNameSeparator);
        if (first == std::string_view::npos) return {{}, name, {}};
        auto second = name.find(kNameSeparator, first + 1);
        if (second == std::string_view::npos) return {name.substr(0, first), name.substr(first + 1), {}};
        return {name.substr(0, first), name.substr(first + 1, second - first - 1), name.substr(second + 1)};
    }

    void startElement(std::string_view qualifiedName, const XML_Char** attributes) {
        const auto& lists = allowLists();
        auto name = splitName(qualifiedName);
        auto canonicalName = canonical(lists.elements, name.local);
        ++tree_.elements;
        if (stack_.size() >= PassiveSVGValidator::kMaximumOpenElements) throw Refused();
        if (tree_.elements > PassiveSVGValidator::kMaximumElements ||
            !lists.elements.contains(quiverbed::toASCIILowercase(name.local))) {
            throw Refused();
        }
        if (!name.namespaceURI.empty() && name.namespaceURI != kSVGNamespace) throw Refused();
        if (stack_.empty() && tree_.root) throw Refused();

        Node* node = tree_.makeNode();
        node->name = canonicalName;
        for (std::size_t i = 0; attributes[i]; i += 2) addAttribute(*node, attributes[i], attributes[i + 1]);

        if (auto id = node->attributes.find("id"); id != node->attributes.end()) {
            if (id->second.empty() || !tree_.ids.emplace(id->second, node).second) throw Refused();
        }
        if (node->name == "use") {
            tree_.uses.push_back(node);
            if (tree_.uses.size() > PassiveSVGValidator::kMaximumUses) throw Refused();
        }
        if (stack_.empty()) {
            tree_.root = node;
        } else {
            stack_.back()->children.push_back(node);
            stack_.back()->content.emplace_back(node);
        }
        stack_.push_back(node);
    }

    void addAttribute(Node& node, std::string_view rawName, std::string_view value) {
        const auto& lists = allowLists();
        auto parts = splitName(rawName);
        std::string given = parts.prefix.empty() ? std::string(parts.local)
                                                 : std::string(parts.prefix) + ":" + std::string(parts.local);
        auto lowered = quiverbed::toASCIILowercase(given);
        if (lowered == "xmlns" || lowered.starts_with("xmlns:")) return;
        auto name = canonical(lists.attributes, given);
        if (lowered.starts_with("on") || lowered == "xml:base" || lowered == "base") throw Refused();
        if (!PassiveSVGValidator::isPassiveValue(value)) throw Refused();
        if (lowered == "href" || lowered == "xlink:href") {
            bool referenceElement = false;
            for (auto element : kReferenceElements) referenceElement = referenceElement || element == node.name;
            if (!referenceElement || !PassiveSVGValidator::isLocalFragment(value)) throw Refused();
        }
        if (name == "style") {
            addStyleDeclarations(node, value);
            return;
        }
        auto listed = lists.attributes.find(lowered);
        bool isListedAttribute = listed != lists.attributes.end() && listed->second == name;
        if (!lists.styleProperties.contains(name) && !isListedAttribute) return;  // dropped silently
        node.attributes.emplace(name, std::string(value));  // the first of two equal names stays
    }

    void addStyleDeclarations(Node& node, std::string_view style) {
        const auto& lists = allowLists();
        std::size_t start = 0;
        while (start <= style.size()) {
            auto end = style.find(';', start);
            if (end == std::string_view::npos) end = style.size();
            auto declaration = style.substr(start, end - start);
            start = end + 1;
            if (declaration.empty()) continue;
            auto pieces = splitDeclaration(declaration);
            if (pieces.size() != 2) throw Refused();
            auto property = quiverbed::toASCIILowercase(quiverbed::trimUnicodeWhiteSpace(pieces[0]));
            auto value = quiverbed::trimUnicodeWhiteSpace(pieces[1]);
            if (!lists.styleProperties.contains(property) || value.find('!') != std::string_view::npos ||
                !PassiveSVGValidator::isPassiveValue(value)) {
                throw Refused();
            }
            // A declaration wins over a presentation attribute, and the last of two declarations wins.
            node.attributes.insert_or_assign(property, std::string(value));
        }
    }

    Tree& tree_;
    XML_Parser parser_ = nullptr;
    std::vector<Node*> stack_;
    bool invalid_ = false;
};

}  // namespace

namespace passive_svg {

bool isStyleProperty(std::string_view name) { return allowLists().styleProperties.contains(std::string(name)); }

std::vector<std::string> references(const Node& node) {
    auto withoutHash = [](std::string_view reference) {
        return reference.empty() ? std::string() : std::string(reference.substr(1));
    };
    std::vector<std::string> ids;
    for (const auto& [name, value] : node.attributes) {
        if (name == "href" || name == "xlink:href") {
            ids.push_back(withoutHash(quiverbed::trimUnicodeWhiteSpace(value)));
        } else if (auto arguments = urlArguments(value)) {
            for (auto argument : *arguments) ids.push_back(withoutHash(argument));
        }
    }
    return ids;
}

}  // namespace passive_svg

bool PassiveSVGValidator::isLocalFragment(std::string_view text) {
    auto trimmed = quiverbed::trimUnicodeWhiteSpace(text);
    if (!trimmed.starts_with('#') || quiverbed::graphemeCount(trimmed) < 2) return false;
    for (std::size_t at = 0; at < trimmed.size();) {
        auto scalar = scalarAt(trimmed, at);
        if (quiverbed::isUnicodeWhiteSpace(scalar) || scalar == '"' || scalar == '\'' || scalar == '(' || scalar == ')') {
            return false;
        }
    }
    return true;
}

bool PassiveSVGValidator::isPassiveValue(std::string_view value) {
    auto lowered = quiverbed::toASCIILowercase(quiverbed::trimUnicodeWhiteSpace(value));
    for (auto forbidden : kForbiddenValueTexts) {
        if (lowered.find(forbidden) != std::string::npos) return false;
    }
    auto arguments = urlArguments(lowered);
    return arguments && std::all_of(arguments->begin(), arguments->end(), [](std::string_view argument) {
        return isLocalFragment(argument);
    });
}

std::string PassiveSVGValidator::strippingDoctype(std::string_view text) {
    constexpr std::string_view keyword = "<!DOCTYPE";
    auto start = findIgnoringCase(text, keyword);
    if (start == std::string::npos) return std::string(text);
    std::size_t at = start + keyword.size();
    std::optional<std::size_t> close;
    while (at < text.size() && !close) {
        char c = text[at];
        if (c == '"' || c == '\'') {
            auto end = text.find(c, at + 1);
            if (end == std::string_view::npos) throw ImageResourceError::unsafeSVG();
            at = end + 1;
        } else if (c == '[') {
            throw ImageResourceError::unsafeSVG();
        } else if (c == '>') {
            close = at;
        } else {
            ++at;
        }
    }
    if (!close || !isAllowedDoctype(text.substr(start, *close - start + 1))) throw ImageResourceError::unsafeSVG();
    std::string stripped(text.substr(0, start));
    stripped.append(text.substr(*close + 1));
    if (containsIgnoringCase(stripped, keyword)) throw ImageResourceError::unsafeSVG();
    return stripped;
}

std::optional<double> PassiveSVGValidator::parseLength(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    auto trimmed = quiverbed::trimUnicodeWhiteSpace(*text);
    if (trimmed.ends_with('%')) return std::nullopt;
    if (trimmed.ends_with("px")) trimmed.remove_suffix(2);
    return parseNumber(trimmed);
}

std::vector<double> PassiveSVGValidator::parseNumberList(std::string_view text) {
    std::vector<double> numbers;
    std::size_t at = 0;
    while (at < text.size()) {
        auto pieceStart = at;
        auto pieceEnd = at;
        // A piece runs up to the next comma or white space.
        while (at < text.size()) {
            auto next = at;
            auto scalar = scalarAt(text, next);
            if (scalar == ',' || quiverbed::isUnicodeWhiteSpace(scalar)) {
                pieceEnd = at;
                at = next;
                break;
            }
            at = next;
            pieceEnd = at;
        }
        if (pieceEnd == pieceStart) continue;
        auto number = parseNumber(text.substr(pieceStart, pieceEnd - pieceStart));
        if (!number) return {};
        numbers.push_back(*number);
    }
    return numbers;
}

namespace passive_svg {

Tree parse(std::string_view data) {
    if (data.size() > PassiveSVGValidator::kMaximumInputBytes || !quiverbed::isValidUTF8(data) ||
        containsIgnoringCase(data, "<!ENTITY")) {
        throw ImageResourceError::unsafeSVG();
    }
    auto text = PassiveSVGValidator::strippingDoctype(data);
    Tree tree;
    TreeBuilder builder(tree);
    if (!builder.parse(text) || !tree.root || tree.root->name != "svg") throw ImageResourceError::unsafeSVG();
    return tree;
}

}  // namespace passive_svg

}  // namespace quiverleaf
