// The passes over a parsed passive SVG tree: clip paths, use elements, references and their budget, the
// viewBox, the size, and the self-contained output; and the validator's entry, which parses and then runs them.
#include <algorithm>
#include <array>
#include <initializer_list>
#include <charconv>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "QuiverbedCore/Text/MarkupWriting.h"
#include "QuiverbedCore/Text/Unicode.h"
#include "Quiverleaf/Model/Images/PassiveSVGTree.h"
#include "Quiverleaf/Model/Images/PassiveSVGValidator.h"
#include "Quiverleaf/Model/Images/PassiveSVGValues.h"

namespace quiverleaf::passive_svg {

namespace {

using Validator = PassiveSVGValidator;

constexpr std::string_view kSVGNamespace = "http://www.w3.org/2000/svg";
constexpr std::string_view kXLinkNamespace = "http://www.w3.org/1999/xlink";
// The size for a root with neither a usable length nor a viewBox, the same 300 by 150 that CSS
// gives replaced elements without a size.
constexpr double kDefaultWidth = 300;
constexpr double kDefaultHeight = 150;

// Two kinds of refusal: this one for broken structure or references, the next for a viewBox or
// size that cannot be drawn.
[[noreturn]] void refuseUnsafe() { throw ImageResourceError::unsafeSVG(); }
[[noreturn]] void refuseSize() { throw ImageResourceError::unsupportedImage(); }

// The pointer leads into the node's own map and becomes invalid when that attribute is erased.
const std::string* attribute(const Node& node, const std::string& name) {
    auto found = node.attributes.find(name);
    return found == node.attributes.end() ? nullptr : &found->second;
}

// The id a "#id" reference names: trimmed, first character dropped.
std::string referencedID(std::string_view reference) {
    auto trimmed = quiverbed::trimUnicodeWhiteSpace(reference);
    return trimmed.empty() ? std::string() : std::string(trimmed.substr(1));
}

// Adds the node before its children, which gives document order. References are not followed, so a
// use element counts as one node here.
void collect(Node* node, std::vector<Node*>& into) {
    into.push_back(node);
    for (auto* child : node->children) collect(child, into);
}

// The node and all its descendants, in document order.
std::vector<Node*> descendants(Node* node) {
    std::vector<Node*> all;
    collect(node, all);
    return all;
}

// Splits a group that has both a transform and a clip path. A group with transform T, clip path C
// and content X becomes a group with T around a new group with C around X. The other attributes,
// the id among them, stay on the outer group.
void separateClipPaths(Tree& tree, Node* node, int depth) {
    if (depth > Validator::kMaximumTreeDepth) refuseUnsafe();
    auto transform = node->attributes.find("transform");
    auto clipPath = node->attributes.find("clip-path");
    if (node->name == "g" && transform != node->attributes.end() && clipPath != node->attributes.end()) {
        // The clip path applies in the group's own user space, under its transform.
        Node* wrapper = tree.makeNode();
        wrapper->name = "g";
        wrapper->attributes.emplace("clip-path", std::move(clipPath->second));
        node->attributes.erase(clipPath);
        wrapper->children = std::move(node->children);
        wrapper->content = std::move(node->content);
        // Both lists must name the wrapper; with only one changed, the passes and the written
        // output would disagree.
        node->children = {wrapper};
        node->content = {Content(wrapper)};
        // The inserted group counts toward the element limit like a parsed one, and the later
        // budgets start from this number.
        if (++tree.elements > Validator::kMaximumElements) refuseUnsafe();
    }
    // Reads the new child list, so a wrapper is visited next. It has no transform and is therefore
    // not split again.
    for (auto* child : node->children) separateClipPaths(tree, child, depth + 1);
}

// Refuses a use element without a resolvable target and bounds what the uses would add. With 10
// elements and three uses of a 4-element symbol the total is 10 + 3 * 4 = 22.
void checkUses(const Tree& tree) {
    long total = tree.elements;
    for (const Node* use : tree.uses) {
        const std::string* reference = attribute(*use, "href");
        if (!reference) reference = attribute(*use, "xlink:href");
        if (!reference) refuseUnsafe();
        auto target = tree.ids.find(referencedID(*reference));
        if (target == tree.ids.end()) refuseUnsafe();
        auto subtree = descendants(target->second);
        // A target that contains a use is refused, which rules out nested uses and also a use that
        // points at itself or at an ancestor.
        if (std::any_of(subtree.begin(), subtree.end(), [](const Node* node) { return node->name == "use"; })) {
            refuseUnsafe();
        }
        total += static_cast<long>(subtree.size());
        if (total > Validator::kMaximumElements) refuseUnsafe();
    }
}

// Bounds the size of the document as if each reference were replaced by a copy of its target, with
// the references inside that target expanded too. This covers fills, clip paths, masks and
// gradients as well as use elements.
class ReferenceBudget {
public:
    explicit ReferenceBudget(const Tree& tree) : tree_(tree) {}

    void check() {
        auto all = descendants(tree_.root);
        // A first round makes sure that each reference has a target before anything is counted.
        for (const Node* node : all) {
            for (const auto& id : references(*node)) {
                if (!tree_.ids.contains(id)) refuseUnsafe();
            }
        }
        long total = tree_.elements;
        for (const Node* node : all) {
            for (const auto& id : references(*node)) {
                std::vector<std::string> visiting;
                total += expandedCount(id, visiting);
                // Testing after each addition stops the work early and keeps the sum far from
                // overflow.
                if (total > Validator::kMaximumElements) refuseUnsafe();
            }
        }
    }

private:
    // The number of elements one reference stands for. If b has a subtree of 3 elements with one
    // reference to c, and c is 2 elements without references, then c counts 2 and b counts 3 + 2 =
    // 5.
    long expandedCount(const std::string& id, std::vector<std::string>& visiting) {
        // Only finished counts are stored, so an id that is still being expanded is not found here
        // and reaches the cycle test below.
        if (auto known = memo_.find(id); known != memo_.end()) return known->second;
        // The list holds the ids being expanded, outermost first. Meeting one of them again is a
        // cycle, and its length also bounds the recursion.
        if (visiting.size() >= Validator::kMaximumReferenceChain ||
            std::find(visiting.begin(), visiting.end(), id) != visiting.end()) {
            refuseUnsafe();
        }
        auto target = tree_.ids.find(id);
        if (target == tree_.ids.end()) refuseUnsafe();
        auto subtree = descendants(target->second);
        long count = static_cast<long>(subtree.size());
        visiting.push_back(id);
        for (const Node* node : subtree) {
            for (const auto& referenced : references(*node)) {
                count += expandedCount(referenced, visiting);
                if (count > Validator::kMaximumElements) refuseUnsafe();
            }
        }
        visiting.pop_back();
        memo_.emplace(id, count);
        return count;
    }

    const Tree& tree_;
    // Finished counts by id, so a target used many times is walked once. They hold only while the
    // tree stays unchanged.
    std::unordered_map<std::string, long> memo_;
};

// The count is tested first, so the indexing is within range. The origin may be negative: "-5 -5
// 10 10" passes, while a zero width or height fails.
bool isValidViewBox(const std::vector<double>& numbers) {
    return numbers.size() == 4 && std::all_of(numbers.begin(), numbers.end(), [](double n) { return std::isfinite(n); }) &&
           numbers[2] > 0 && numbers[3] > 0;
}

bool onlyAttributes(const Node& node, std::initializer_list<std::string_view> allowed) {
    return std::all_of(node.attributes.begin(), node.attributes.end(), [&](const auto& entry) {
        return isStyleProperty(entry.first) ||
               std::find(allowed.begin(), allowed.end(), std::string_view(entry.first)) != allowed.end();
    });
}

// The viewBox of the one symbol a single-icon sprite shows, for a root that declares none.
std::optional<std::string> symbolViewBox(const Tree& tree) {
    const Node& root = *tree.root;
    auto useChildren = std::count_if(root.children.begin(), root.children.end(), [](const Node* child) {
        return child->name == "use";
    });
    // The one use must be a direct child of the root and the only use in the document.
    if (useChildren != 1 || tree.uses.size() != 1) return std::nullopt;
    const Node& use = *tree.uses.front();
    // Something like x, y or transform would shift or scale the symbol, so its viewBox could no
    // longer stand for the root's. Style properties are allowed.
    if (!onlyAttributes(root, {"id", "version", "width", "height", "preserveAspectRatio", "xml:space", "role",
                               "aria-label"}) ||
        !onlyAttributes(use, {"id", "href", "xlink:href"})) {
        return std::nullopt;
    }
    for (const Node* child : root.children) {
        static constexpr std::array<std::string_view, 5> kSpriteChildren = {"use", "symbol", "defs", "title", "desc"};
        // A shape beside the use would be drawn in the root's coordinates, so the symbol's viewBox
        // would not describe the whole picture.
        if (std::find(kSpriteChildren.begin(), kSpriteChildren.end(), child->name) == kSpriteChildren.end()) {
            return std::nullopt;
        }
        if (child->name == "defs" && std::any_of(child->children.begin(), child->children.end(),
                                                 [](const Node* inner) { return inner->name != "symbol"; })) {
            return std::nullopt;
        }
    }
    for (const auto& item : root.content) {
        if (auto* text = std::get_if<std::string>(&item); text && !quiverbed::trimUnicodeWhiteSpace(*text).empty()) {
            return std::nullopt;
        }
    }
    const std::string* reference = attribute(use, "href");
    if (!reference) reference = attribute(use, "xlink:href");
    if (!reference) return std::nullopt;
    auto target = tree.ids.find(referencedID(*reference));
    if (target == tree.ids.end() || target->second->name != "symbol") return std::nullopt;
    const Node* symbol = target->second;
    // The symbol must sit directly under the root or in a defs directly under it.
    bool placed = false;
    for (const Node* child : root.children) {
        if (child == symbol) placed = true;
        if (child->name == "defs" && std::find(child->children.begin(), child->children.end(), symbol) != child->children.end()) {
            placed = true;
        }
    }
    if (!placed || !onlyAttributes(*symbol, {"id", "viewBox", "preserveAspectRatio"})) return std::nullopt;
    const std::string* viewBox = attribute(*symbol, "viewBox");
    if (!viewBox || !isValidViewBox(parseNumberList(*viewBox))) return std::nullopt;
    return *viewBox;
}

// The shortest text that reads back as the same value; integral values keep a point zero ("300.0").
std::string numberText(double value) {
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, error == std::errc() ? end : buffer);
    // An integral 300 becomes "300.0", and "1e+30" stays as it is. The search for a digit leaves
    // "inf" and "nan" without a suffix.
    if (text.find_first_of(".eE") == std::string::npos && text.find_first_of("0123456789") != std::string::npos) {
        text += ".0";
    }
    return text;
}

// Walks content rather than children, because only content holds the text and its place between
// the elements.
void serialize(const Node& node, std::string& out) {
    quiverbed::appendStartTag(out, node.name, node.attributes);
    for (const auto& item : node.content) {
        if (auto* text = std::get_if<std::string>(&item)) {
            quiverbed::appendText(out, *text);
        } else {
            serialize(*std::get<Node*>(item), out);
        }
    }
    quiverbed::appendEndTag(out, node.name);
}

// Steps after the parse: clip paths, the use rule, references and their budget, the viewBox, the size, the
// pixel size and the output. What drawing costs is not guessed here: the image helper's limits bound it.
PassiveSVGValidator::Prepared finishTree(Tree& tree, int maxPixelSize) {
    Node& root = *tree.root;
    // Has to run first: it can add elements, and the two checks after it start from the element
    // count and walk the final tree.
    separateClipPaths(tree, &root, 0);
    checkUses(tree);
    ReferenceBudget(tree).check();

    if (!root.attributes.contains("viewBox")) {
        // Stored as an attribute, so the steps below treat it like one the document declared.
        if (auto inferred = symbolViewBox(tree)) root.attributes["viewBox"] = *inferred;
    }
    std::optional<std::vector<double>> viewBox;
    if (const std::string* text = attribute(root, "viewBox")) {
        viewBox = parseNumberList(*text);
        // A viewBox that is present but invalid refuses the image instead of falling back to the
        // size.
        if (!isValidViewBox(*viewBox)) refuseSize();
    }

    const std::string* widthText = attribute(root, "width");
    const std::string* heightText = attribute(root, "height");
    // Each side falls back on its own when parseLength() yields nothing. With viewBox "0 0 24 24"
    // and a width of 48 alone, the size is 48 by 24.
    double width = parseLength(widthText ? std::optional<std::string_view>(*widthText) : std::nullopt)
                       .value_or(viewBox ? (*viewBox)[2] : kDefaultWidth);
    double height = parseLength(heightText ? std::optional<std::string_view>(*heightText) : std::nullopt)
                        .value_or(viewBox ? (*viewBox)[3] : kDefaultHeight);
    auto sideOK = [](double side) { return std::isfinite(side) && side > 0 && side <= Validator::kMaximumSide; };
    if (!sideOK(width) || !sideOK(height) || width * height > Validator::kMaximumArea) refuseSize();

    // Must happen before width and height are overwritten with pixel sizes. Without a viewBox in
    // the original units the drawing would keep its scale and not fill the new size.
    if (!viewBox) root.attributes["viewBox"] = "0 0 " + numberText(width) + " " + numberText(height);

    // A zero or negative request becomes 1, which also keeps the scale positive.
    const double bound = std::clamp(maxPixelSize, 1, Validator::kLargestPixelBound);
    const double scale = bound / std::max(width, height);
    // The longer side is scaled up or down to the bound and the other follows, rounded up. For 64
    // by 3 and a bound of 32 the scale is 0.5, giving 32 and ceil(1.5) = 2. The minimum absorbs a
    // rounding error that would step over the bound.
    auto pixels = [&](double side) { return static_cast<int>(std::max(1.0, std::min(bound, std::ceil(side * scale)))); };
    PassiveSVGValidator::Prepared prepared;
    prepared.width = pixels(width);
    prepared.height = pixels(height);

    root.attributes["width"] = std::to_string(prepared.width);
    root.attributes["height"] = std::to_string(prepared.height);
    // The parse dropped the document's own declarations, so the output needs these two to stand
    // alone and to give the xlink prefix a meaning.
    root.attributes["xmlns"] = std::string(kSVGNamespace);
    root.attributes["xmlns:xlink"] = std::string(kXLinkNamespace);
    serialize(root, prepared.data);
    return prepared;
}

}  // namespace

}  // namespace quiverleaf::passive_svg

namespace quiverleaf {

// The tree lives for this call only and is changed in place by the passes. Failures leave as
// ImageResourceError, unsafeSVG from the parse and either kind from the passes.
PassiveSVGValidator::Prepared PassiveSVGValidator::prepare(std::string_view data, int maxPixelSize) {
    auto tree = passive_svg::parse(data);
    return passive_svg::finishTree(tree, maxPixelSize);
}

}  // namespace quiverleaf
