#include "QuiverbedCore/HTML/HTMLDocumentTreeConversion.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "QuiverbedCore/HTML/HTMLParserFailure.h"
#include "QuiverbedCore/HTML/SVGSerializer.h"
#include "QuiverbedCore/System/CancellationError.h"

namespace quiverbed {

namespace {

using NodeIndex = HTMLDocumentTree::NodeIndex;
using NodeKind = HTMLDocumentTree::NodeKind;

constexpr std::string_view kDocumentNodeName = "#document";
constexpr std::string_view kDoctypeNodeName = "#doctype";
constexpr std::string_view kTextNodeName = "#text";
constexpr std::string_view kDataNodeName = "#data";
constexpr std::string_view kCommentNodeName = "#comment";
// Only a safeguard: the tokenizer never makes a tag without a name.
constexpr std::string_view kUnnamedElement = "unknown";

// What the walk reads the tree with: its text at `text`, which has the tree's own layout, and the store that
// keeps whatever the tree does not hold as it is listed.
struct Source {
    const HTMLDocumentTree& tree;
    std::string_view text;
    ParsedNodeStorage& storage;

    std::string_view view(HTMLDocumentTree::TextRange range) const { return text.substr(range.offset, range.length); }
};

// "n" and the position. Every list names its nodes alike, so each name is written once per process, in blocks
// made when a list first reaches them, and every document views the same bytes.
class NodeIDs {
public:
    std::string_view operator()(std::size_t index, ParsedNodeStorage& storage) {
        if (index >= kNamed) return storage.copy(written(index).view());
        const char* block = blocks_[index / kPerBlock].load(std::memory_order_acquire);
        if (block == nullptr) block = made(index / kPerBlock);
        const char* name = block + (index % kPerBlock) * kStride;
        return {name, static_cast<std::size_t>(name[kStride - 1])};
    }

private:
    static constexpr std::size_t kNamed = 1'000'000;  // ten times the parser's node limit
    static constexpr std::size_t kPerBlock = 4096;
    static constexpr std::size_t kStride = 8;  // "n", up to six digits, and the name's length in the last byte
    static constexpr std::size_t kBlocks = (kNamed + kPerBlock - 1) / kPerBlock;

    struct Written {
        char characters[24] = {'n'};
        std::size_t size = 0;
        std::string_view view() const { return {characters, size}; }
    };
    static Written written(std::size_t index) {
        Written name;
        name.size = static_cast<std::size_t>(
            std::to_chars(name.characters + 1, std::end(name.characters), index).ptr - name.characters);
        return name;
    }

    const char* made(std::size_t blockIndex) {
        const std::lock_guard lock(mutex_);
        if (const char* block = blocks_[blockIndex].load(std::memory_order_acquire)) return block;
        char* block = blockStore_.emplace_back(std::make_unique<char[]>(kPerBlock * kStride)).get();
        for (std::size_t i = 0; i < kPerBlock && blockIndex * kPerBlock + i < kNamed; ++i) {
            const Written name = written(blockIndex * kPerBlock + i);
            char* slot = block + i * kStride;
            std::copy_n(name.characters, name.size, slot);
            slot[kStride - 1] = static_cast<char>(name.size);
        }
        blocks_[blockIndex].store(block, std::memory_order_release);
        return block;
    }

    std::array<std::atomic<const char*>, kBlocks> blocks_{};
    std::mutex mutex_;
    std::vector<std::unique_ptr<char[]>> blockStore_;
};

std::string_view nodeID(ParsedNodeStorage& storage, std::size_t index) {
    static NodeIDs ids;  // kept for the process: 8 bytes a name, up to the longest list made
    return ids(index, storage);
}

// The qualified name: "xlink:href", "xml:lang", "xmlns:xlink", "xmlns", or the plain name.
std::string attributeName(const HTMLDocumentTree& tree, const HTMLDocumentTree::Attribute& attribute) {
    const std::string_view prefix = tree.prefix(attribute);
    const std::string_view localName = tree.string(attribute.localName);
    if (prefix.empty()) return std::string(localName);
    std::string name;
    name.reserve(prefix.size() + 1 + localName.size());
    name += prefix;
    name += ':';
    name += localName;
    return name;
}

// The tag the builder looked the element's lower-cased name up as: for the names the walk asks about, the tag
// matches exactly when the local name does, in every namespace.
HTMLTag tagOf(const HTMLDocumentTree& tree, NodeIndex node) {
    const auto& treeNode = tree.node(node);
    return treeNode.kind == NodeKind::element ? treeNode.tag : HTMLTag::unknown;
}

// The text of script and style elements is raw data, not text.
bool holdsRawData(HTMLTag tag) { return tag == HTMLTag::script || tag == HTMLTag::style; }

// The element's attributes as listed: their texts viewed where the tree keeps them, a prefixed name written out.
// Each listed attribute is counted against the budget, with the bytes of a name written out.
std::span<const ParsedAttribute> listedAttributes(const Source& source, NodeIndex element,
                                                  std::size_t& attributeBudget) {
    const auto attributes = source.tree.attributes(element);
    std::size_t cost = attributes.size() * sizeof(ParsedAttribute);
    for (const auto& attribute : attributes) {
        const std::string_view prefix = source.tree.prefix(attribute);
        if (!prefix.empty()) cost += prefix.size() + 1 + attribute.localName.length;
    }
    if (cost > attributeBudget) throw HTMLParserFailure(HTMLParserError::attributeBudgetExceeded);
    attributeBudget -= cost;
    const std::span<ParsedAttribute> listed = source.storage.attributes(attributes.size());
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        const auto& attribute = attributes[i];
        const std::string_view name = source.tree.prefix(attribute).empty()
                                          ? source.view(attribute.localName)
                                          : source.storage.copy(attributeName(source.tree, attribute));
        listed[i] = {name, source.view(attribute.value)};
    }
    return listed;
}

// What a node says of itself; the walk adds where it stands.
struct Description {
    ParsedNode::Kind kind = ParsedNode::Kind::other;
    std::string_view name;
    std::span<const ParsedAttribute> attributes;
    std::optional<std::string_view> value;
};

Description describe(const Source& source, NodeIndex index, bool parentHoldsRawData, std::size_t& attributeBudget) {
    const auto& node = source.tree.node(index);
    switch (node.kind) {
        case NodeKind::document: return {ParsedNode::Kind::document, kDocumentNodeName, {}, std::nullopt};
        case NodeKind::doctype: return {ParsedNode::Kind::other, kDoctypeNodeName, {}, std::nullopt};
        case NodeKind::element: {
            const std::string_view name = node.text.length == 0 ? kUnnamedElement : source.view(node.text);
            return {ParsedNode::Kind::element, name, listedAttributes(source, index, attributeBudget), std::nullopt};
        }
        case NodeKind::text:
            return {parentHoldsRawData ? ParsedNode::Kind::data : ParsedNode::Kind::text,
                    parentHoldsRawData ? kDataNodeName : kTextNodeName, {}, source.view(node.text)};
        case NodeKind::comment: break;
    }
    return {ParsedNode::Kind::other, kCommentNodeName, {}, std::nullopt};
}

SVGSerializer::Namespace serializerNamespace(HTMLNamespace elementNamespace) {
    switch (elementNamespace) {
        case HTMLNamespace::html: return SVGSerializer::Namespace::html;
        case HTMLNamespace::svg: return SVGSerializer::Namespace::svg;
        case HTMLNamespace::mathML: return SVGSerializer::Namespace::mathML;
    }
    return SVGSerializer::Namespace::svg;
}

// `attributes` and `prefixedNames` are the caller's, reused from element to element.
void startElement(SVGSerializer& serializer, const HTMLDocumentTree& tree, NodeIndex element,
                  std::vector<SVGSerializer::Attribute>& attributes, std::vector<std::string>& prefixedNames) {
    const auto treeAttributes = tree.attributes(element);
    attributes.clear();
    prefixedNames.clear();
    prefixedNames.reserve(treeAttributes.size());  // the views below must not move
    for (const auto& attribute : treeAttributes) {
        const std::string_view name = tree.prefix(attribute).empty()
                                          ? tree.string(attribute.localName)
                                          : std::string_view(prefixedNames.emplace_back(attributeName(tree, attribute)));
        attributes.push_back({name, tree.string(attribute.value)});
    }
    const std::string_view name = tree.localName(element);
    serializer.startElement(name.empty() ? kUnnamedElement : name,
                            serializerNamespace(tree.node(element).elementNamespace), attributes);
}

}  // namespace

std::size_t attributeCopyBudget(std::size_t sourceBytes) {
    constexpr std::size_t kBaseBytes = std::size_t{64} << 20;
    // Every source attribute takes at least two bytes ("a "), so 64 bytes per source byte covers one record
    // per attribute with room for a few reopened copies.
    constexpr std::size_t kBytesPerSourceByte = 64;
    return kBaseBytes + std::min(sourceBytes, std::size_t{1} << 40) * kBytesPerSourceByte;
}

namespace {

ParsedNodeList emptyList(std::shared_ptr<ParsedNodeStorage> storage) {
    ParsedNodeList list;
    list.storage = std::move(storage);
    return list;
}

ParsedNodeList listNodes(const Source& source, std::int64_t maximumNodes, std::int64_t maximumDepth,
                         std::size_t attributeBudget, const std::stop_token& stop = {}) {
    PeriodicStopCheck stopCheck(stop);
    using Position = ParsedNodePositions::Position;
    const HTMLDocumentTree& tree = source.tree;
    ParsedNodeList list;
    std::vector<ParsedNode>& nodes = list.nodes;
    // One past the limit is as far as the walk goes.
    const std::size_t expected =
        std::min(tree.nodesInTree(), static_cast<std::size_t>(std::max<std::int64_t>(maximumNodes, 0)) + 1);
    nodes.reserve(expected);
    // The structure is known here, so the document need not derive it from the ids.
    std::vector<Position> parentPositions;
    parentPositions.reserve(expected);
    std::vector<std::uint8_t> templates;
    templates.reserve(expected);
    ChildPath::Builder paths(expected);
    std::vector<Position> bases;

    struct Parent {
        NodeIndex next;      // the next child to list
        Position index;      // the parent's position in the output list
        std::int64_t childIndex;
        bool insideSVG;      // the flag the children inherit
        bool holdsRawData;
    };
    std::vector<Parent> parents;
    std::vector<std::pair<std::size_t, NodeIndex>> outermostSVGs;

    // Both limits are tested before the node is listed, the node count first.
    auto add = [&](NodeIndex index, Position parent, bool parentHoldsRawData,
                   std::optional<std::string_view> parentID, ChildPath childPath) -> HTMLTag {
        if (static_cast<std::int64_t>(nodes.size()) >= maximumNodes) {
            throw HTMLParserFailure(HTMLParserError::nodeLimitExceeded);
        }
        if (static_cast<std::int64_t>(childPath.size()) > maximumDepth) {
            throw HTMLParserFailure(HTMLParserError::depthLimitExceeded);
        }
        const Description description = describe(source, index, parentHoldsRawData, attributeBudget);
        nodes.push_back(ParsedNode{nodeID(source.storage, nodes.size()), parentID, std::move(childPath),
                                   description.kind, description.name, description.attributes, description.value,
                                   std::nullopt});
        parentPositions.push_back(parent);
        const HTMLTag tag = tagOf(tree, index);
        templates.push_back(tag == HTMLTag::template_);
        if (tag == HTMLTag::base) bases.push_back(static_cast<Position>(nodes.size() - 1));
        return tag;
    };

    add(HTMLDocumentTree::kDocumentNode, ParsedNodePositions::kNone, false, std::nullopt, ChildPath());
    parents.push_back({tree.node(HTMLDocumentTree::kDocumentNode).firstChild, 0, 0, false, false});
    while (!parents.empty()) {
        stopCheck.step();
        Parent& parent = parents.back();
        if (parent.next == HTMLDocumentTree::kNoNode) {
            parents.pop_back();
            continue;
        }
        const NodeIndex child = parent.next;
        parent.next = tree.node(child).nextSibling;
        const std::int64_t childIndex = parent.childIndex++;
        const bool insideSVG = parent.insideSVG;
        const Position parentIndex = parent.index;
        const ParsedNode& parentNode = nodes[parentIndex];
        const HTMLTag tag = add(child, parentIndex, parent.holdsRawData, parentNode.id,
                                paths.lending(parentNode.childPath, childIndex));
        const bool isSVG = tag == HTMLTag::svg;
        if (isSVG && !insideSVG) outermostSVGs.emplace_back(nodes.size() - 1, child);
        if (tree.node(child).firstChild != HTMLDocumentTree::kNoNode) {
            // Invalidates `parent`.
            parents.push_back({tree.node(child).firstChild, static_cast<Position>(nodes.size() - 1), 0,
                               insideSVG || isSVG, holdsRawData(tag)});
        }
    }
    source.storage.keepPaths(paths.keeper());
    // Only a walk within both limits reaches here, so the markup is written for bounded subtrees only.
    for (const auto& [index, svg] : outermostSVGs) {
        stopCheck.step();
        nodes[index].serializedSVG = source.storage.keep(serializeSVG(tree, svg));
    }
    list.positions = ParsedNodePositions::ofParserList(std::move(parentPositions), templates);
    for (const Position base : bases) {
        if (list.positions.insideTemplate(base)) continue;
        if (nodes[base].attributeValue("href")) {
            list.base = base;
            break;
        }
    }
    return list;
}

}  // namespace

ParsedNodeList parsedNodes(HTMLDocumentTree&& tree, std::int64_t maximumNodes, std::int64_t maximumDepth,
                           std::size_t attributeBudget, const std::stop_token& stop) {
    auto storage = std::make_shared<ParsedNodeStorage>();
    if (tree.nodes().empty()) return emptyList(std::move(storage));
    ParsedNodeList list =
        listNodes(Source{tree, tree.text(), *storage}, maximumNodes, maximumDepth, attributeBudget, stop);
    storage->keep(tree.takeText());
    list.storage = std::move(storage);
    return list;
}

ParsedNodeList parsedNodes(const HTMLDocumentTree& tree, std::int64_t maximumNodes, std::int64_t maximumDepth,
                           std::size_t attributeBudget) {
    auto storage = std::make_shared<ParsedNodeStorage>();
    if (tree.nodes().empty()) return emptyList(std::move(storage));
    const std::string_view text = storage->keep(std::string(tree.text()));
    ParsedNodeList list = listNodes(Source{tree, text, *storage}, maximumNodes, maximumDepth, attributeBudget);
    list.storage = std::move(storage);
    return list;
}

std::string serializeSVG(const HTMLDocumentTree& tree, NodeIndex svg) {
    SVGSerializer serializer;
    std::vector<SVGSerializer::Attribute> attributes;
    std::vector<std::string> prefixedNames;
    std::vector<NodeIndex> next;  // per open element, the next child to write
    startElement(serializer, tree, svg, attributes, prefixedNames);
    next.push_back(tree.node(svg).firstChild);
    while (!next.empty()) {
        const NodeIndex child = next.back();
        if (child == HTMLDocumentTree::kNoNode) {
            serializer.endElement();
            next.pop_back();
            continue;
        }
        next.back() = tree.node(child).nextSibling;
        switch (tree.node(child).kind) {
            case NodeKind::element:
                startElement(serializer, tree, child, attributes, prefixedNames);
                next.push_back(tree.node(child).firstChild);
                break;
            case NodeKind::text: serializer.text(tree.data(child)); break;
            case NodeKind::comment: serializer.comment(tree.data(child)); break;
            case NodeKind::document:
            case NodeKind::doctype: break;
        }
    }
    return serializer.finish();
}

}  // namespace quiverbed
