// The parse of a passive SVG document into its tree: expat reads it, and each element, attribute and value is held
// to the allow lists as it comes.
#include "Quiverleaf/Model/Images/PassiveSVGTree.h"

#include <array>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include <expat.h>

#include "QuiverbedCore/Text/Unicode.h"
#include "Quiverleaf/Model/Images/PassiveSVGDoctype.h"
#include "Quiverleaf/Model/Images/PassiveSVGValidator.h"
#include "Quiverleaf/Model/Images/PassiveSVGValues.h"

namespace quiverleaf {

namespace {

using passive_svg::Node;
using passive_svg::Tree;

constexpr std::string_view kSVGNamespace = "http://www.w3.org/2000/svg";
// Cannot occur in XML 1.0 text, not even as a character reference, so names split at it unambiguously.
constexpr char kNameSeparator = '\x01';

// An element outside this list refuses the whole document, whereas an attribute outside its lists
// is normally just dropped.
constexpr std::array kAllowedElements = {
    "svg",      "g",    "path",           "rect",           "circle", "ellipse",  "line",  "polyline",
    "polygon",  "defs", "linearGradient", "radialGradient", "stop",   "clipPath", "mask",  "title",
    "desc",     "text", "tspan",          "textPath",       "use",    "symbol",
};
// Entries must be in lower case, because a property from a style attribute is lower-cased before
// it is looked up here.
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
// The elements that may carry href or xlink:href; on another element either one refuses the
// document.
constexpr std::array<std::string_view, 4> kReferenceElements = {"use", "textPath", "linearGradient", "radialGradient"};
// The allow lists as lookups from the lower-cased name to the listed form, built once.
struct AllowLists {
    std::unordered_map<std::string, std::string> elements;
    std::unordered_map<std::string, std::string> attributes;
    std::unordered_set<std::string> styleProperties;
};

// The static local is built on the first call, and the language makes that initialization happen
// once even when threads race for it.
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
    // An unlisted name comes back unchanged, so the result alone does not show that a name is
    // allowed; callers test membership separately.
    return found == list.end() ? std::string(name) : found->second;
}

// Swift-like split of a style declaration at its first colon, empty pieces left out.
std::vector<std::string_view> splitDeclaration(std::string_view declaration) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t at = 0; at < declaration.size(); ++at) {
        if (declaration[at] != ':') continue;
        if (at > start) pieces.push_back(declaration.substr(start, at - start));
        start = at + 1;
        // Stops after the first non-empty piece, so later colons stay in the value: "a:b:c" gives
        // "a" and "b:c". With ":red" or "fill:" one piece remains, which the caller refuses.
        if (pieces.size() == 1) break;
    }
    if (start < declaration.size()) pieces.push_back(declaration.substr(start));
    return pieces;
}

// Thrown by the checks on a start tag and caught in onStart(), which turns it into refuse(), so it
// does not unwind through expat's C code.
class Refused {};

// The parse: expat's callbacks build the tree and refuse the document at the first rule it breaks.
class TreeBuilder {
public:
    // The tree is held by reference and must outlive the builder, whose stack points at nodes the
    // tree owns.
    explicit TreeBuilder(Tree& tree) : tree_(tree) {}

    // Hands expat the whole text as one final piece; the callbacks below fill the tree while
    // XML_Parse runs. Returns false for malformed XML and for a refusal, and the tree is then left
    // half built.
    bool parse(std::string_view text) {
        // The encoding given here overrides the one an XML declaration names, which fits the UTF-8
        // check made in passive_svg::parse().
        parser_ = XML_ParserCreateNS("UTF-8", kNameSeparator);
        if (!parser_) return false;
        // Makes expat add the prefix to namespaced names. Without it addAttribute() could not tell
        // xlink:href from href.
        XML_SetReturnNSTriplet(parser_, 1);
        XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
        XML_SetUserData(parser_, this);
        XML_SetElementHandler(parser_, &TreeBuilder::onStart, &TreeBuilder::onEnd);
        XML_SetCharacterDataHandler(parser_, &TreeBuilder::onCharacters);
        XML_SetProcessingInstructionHandler(parser_, &TreeBuilder::onProcessingInstruction);
        XML_SetExternalEntityRefHandler(parser_, &TreeBuilder::onExternalEntity);
        // The length is passed as an int, so PassiveSVGValidator::kMaximumInputBytes has to stay
        // within that range. Removing the document type can only shorten the text.
        auto status = XML_Parse(parser_, text.data(), static_cast<int>(text.size()), XML_TRUE);
        XML_ParserFree(parser_);
        parser_ = nullptr;
        return status == XML_STATUS_OK && !invalid_;
    }

private:
    // XML_FALSE makes the stop final rather than a pause. Expat may still deliver a few callbacks
    // after it, which is why the handlers test invalid_ or the stack themselves.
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
        // A refused start tag was not pushed, yet expat can still report its end. The test keeps
        // pop_back() off an empty stack; popping a parent by then does no harm, as the tree is
        // discarded.
        if (!builder->stack_.empty()) builder->stack_.pop_back();
    }
    static void onCharacters(void* self, const XML_Char* text, int length) {
        auto* builder = static_cast<TreeBuilder*>(self);
        if (builder->invalid_ || builder->stack_.empty()) return;
        auto& content = builder->stack_.back()->content;
        // Expat hands one run of text over in pieces; they are joined.
        if (!content.empty()) {
            // Only text that directly follows text is joined. Text, a child element and more text
            // give three entries, so serialize() can write them back in order.
            if (auto* last = std::get_if<std::string>(&content.back())) {
                last->append(text, static_cast<std::size_t>(length));
                return;
            }
        }
        content.emplace_back(std::string(text, static_cast<std::size_t>(length)));
    }
    // Refuses the document for a processing instruction such as a style sheet link. The XML
    // declaration is not one, so expat does not report it here.
    static void onProcessingInstruction(void* self, const XML_Char*, const XML_Char*) {
        static_cast<TreeBuilder*>(self)->refuse();
    }
    // Expat passes this handler the parser instead of the user data, so the builder has to be
    // fetched from it. The returned zero tells expat that the entity failed.
    static int onExternalEntity(XML_Parser parser, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
        static_cast<TreeBuilder*>(XML_GetUserData(parser))->refuse();
        return XML_STATUS_ERROR;
    }

    // "namespace<sep>local<sep>prefix", "namespace<sep>local" or "local".
    struct Name {
        // The three views point into the string given to splitName() and are valid only while
        // expat keeps that string, which is during the callback.
        std::string_view namespaceURI;
        std::string_view local;
        std::string_view prefix;
    };
    static Name splitName(std::string_view name) {
        auto first = name.find(kNameSeparator);
        // Expat gives an attribute without a prefix no namespace, so names such as "width" take
        // this path.
        if (first == std::string_view::npos) return {{}, name, {}};
        auto second = name.find(kNameSeparator, first + 1);
        if (second == std::string_view::npos) return {name.substr(0, first), name.substr(first + 1), {}};
        return {name.substr(0, first), name.substr(first + 1, second - first - 1), name.substr(second + 1)};
    }

    // Checks one start tag and links its node into the tree. A broken rule throws before the node
    // is pushed, and since the whole document is then refused, partly recorded ids or uses need no
    // undoing.
    void startElement(std::string_view qualifiedName, const XML_Char** attributes) {
        const auto& lists = allowLists();
        auto name = splitName(qualifiedName);
        auto canonicalName = canonical(lists.elements, name.local);
        ++tree_.elements;
        // The stack holds the ancestors and not yet this element, so exactly kMaximumOpenElements
        // may be open at once.
        if (stack_.size() >= PassiveSVGValidator::kMaximumOpenElements) throw Refused();
        if (tree_.elements > PassiveSVGValidator::kMaximumElements ||
            !lists.elements.contains(quiverbed::toASCIILowercase(name.local))) {
            throw Refused();
        }
        // An element without a namespace passes, so a document lacking xmlns is accepted;
        // finishTree() writes the namespace on the root.
        if (!name.namespaceURI.empty() && name.namespaceURI != kSVGNamespace) throw Refused();
        if (stack_.empty() && tree_.root) throw Refused();

        Node* node = tree_.makeNode();
        node->name = canonicalName;
        // The name is set before this loop because addAttribute() decides by node.name whether
        // href is allowed. Expat ends the name and value pairs with a null.
        for (std::size_t i = 0; attributes[i]; i += 2) addAttribute(*node, attributes[i], attributes[i + 1]);

        if (auto id = node->attributes.find("id"); id != node->attributes.end()) {
            // Refusing empty and repeated ids makes each id lead to exactly one node, on which
            // reference lookups rely.
            if (id->second.empty() || !tree_.ids.emplace(id->second, node).second) throw Refused();
        }
        if (node->name == "use") {
            tree_.uses.push_back(node);
            if (tree_.uses.size() > PassiveSVGValidator::kMaximumUses) throw Refused();
        }
        if (stack_.empty()) {
            tree_.root = node;
        } else {
            // A child goes into both lists: the passes walk children, while the output is written
            // from content.
            stack_.back()->children.push_back(node);
            stack_.back()->content.emplace_back(node);
        }
        stack_.push_back(node);
    }

    // An attribute is skipped, stored, dropped or a reason to refuse the document. The refusals
    // come before the allow list lookup, so an event handler or a value that is not passive
    // refuses the document even where the attribute itself would have been dropped.
    void addAttribute(Node& node, std::string_view rawName, std::string_view value) {
        const auto& lists = allowLists();
        auto parts = splitName(rawName);
        // Rebuilds the name as written in the document, for example "xlink" and "href" to
        // "xlink:href", since the lists hold prefixed names.
        std::string given = parts.prefix.empty() ? std::string(parts.local)
                                                 : std::string(parts.prefix) + ":" + std::string(parts.local);
        auto lowered = quiverbed::toASCIILowercase(given);
        // Namespace declarations are not kept, because finishTree() sets its own on the root.
        if (lowered == "xmlns" || lowered.starts_with("xmlns:")) return;
        auto name = canonical(lists.attributes, given);
        if (lowered.starts_with("on") || lowered == "xml:base" || lowered == "base") throw Refused();
        if (!passive_svg::isPassiveValue(value)) throw Refused();
        if (lowered == "href" || lowered == "xlink:href") {
            bool referenceElement = false;
            for (auto element : kReferenceElements) referenceElement = referenceElement || element == node.name;
            // The value must also be a local fragment, so a reference cannot lead out of the
            // document.
            if (!referenceElement || !passive_svg::isLocalFragment(value)) throw Refused();
        }
        if (name == "style") {
            addStyleDeclarations(node, value);
            return;
        }
        auto listed = lists.attributes.find(lowered);
        bool isListedAttribute = listed != lists.attributes.end() && listed->second == name;
        // Listed attributes match in any case and were renamed above, so "viewbox" is kept as
        // "viewBox". Style properties must be written in lower case here: "fill" is kept and
        // "FILL" is dropped.
        if (!lists.styleProperties.contains(name) && !isListedAttribute) return;  // dropped silently
        node.attributes.emplace(name, std::string(value));  // the first of two equal names stays
    }

    void addStyleDeclarations(Node& node, std::string_view style) {
        const auto& lists = allowLists();
        std::size_t start = 0;
        // The bound includes the end of the text. For "fill:red;" the second round starts at 9,
        // the size, finds an empty declaration, moves start to 10 and ends the loop.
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
            // Refusing '!' rules out "!important", which could not take part in the simple order
            // of precedence used below.
            if (!lists.styleProperties.contains(property) || value.find('!') != std::string_view::npos ||
                !passive_svg::isPassiveValue(value)) {
                throw Refused();
            }
            // A declaration wins over a presentation attribute, and the last of two declarations wins.
            node.attributes.insert_or_assign(property, std::string(value));
        }
    }

    Tree& tree_;
    XML_Parser parser_ = nullptr;
    // The open elements from the root down to the current one; the nodes belong to the tree.
    std::vector<Node*> stack_;
    // Once set it stays set, and start tags and text are ignored from then on.
    bool invalid_ = false;
};

}  // namespace

namespace passive_svg {

// The set has no lookup by view, hence the temporary string. The name has to be in lower case to
// match.
bool isStyleProperty(std::string_view name) { return allowLists().styleProperties.contains(std::string(name)); }

std::vector<std::string> references(const Node& node) {
    auto withoutHash = [](std::string_view reference) {
        // Drops the first character without looking at it; the caller is expected to pass a
        // reference that starts with '#'.
        return reference.empty() ? std::string() : std::string(reference.substr(1));
    };
    std::vector<std::string> ids;
    for (const auto& [name, value] : node.attributes) {
        if (name == "href" || name == "xlink:href") {
            ids.push_back(withoutHash(quiverbed::trimUnicodeWhiteSpace(value)));
        } else if (auto arguments = passive_svg::urlArguments(value)) {
            for (auto argument : *arguments) ids.push_back(withoutHash(argument));
        }
    }
    return ids;
}

Tree parse(std::string_view data) {
    // The entity search covers the raw text, so the word refuses the document even inside a
    // comment. It runs before the document type is removed and before expat sees anything.
    if (data.size() > PassiveSVGValidator::kMaximumInputBytes || !quiverbed::isValidUTF8(data) ||
        quiverbed::toASCIILowercase(data).find("<!entity") != std::string::npos) {
        throw ImageResourceError::unsafeSVG();
    }
    auto text = strippingDoctype(data);
    Tree tree;
    TreeBuilder builder(tree);
    // The root is compared by its canonical name, so a root written in another case has already
    // become "svg".
    if (!builder.parse(text) || !tree.root || tree.root->name != "svg") throw ImageResourceError::unsafeSVG();
    // The nodes live on the heap, so the pointers in root, ids and uses stay valid when the tree
    // is handed over.
    return tree;
}

}  // namespace passive_svg

}  // namespace quiverleaf
