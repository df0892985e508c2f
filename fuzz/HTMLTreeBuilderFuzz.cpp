// Input: any bytes, repaired to UTF-8 and parsed by our tokenizer and tree builder under the parser adapter's
// limits. Besides not crashing, the tree must be well linked (every child's parent, siblings both ways), stay
// within the node limit, and convert into a node list with the adapter's structural invariants.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "QuiverbedCore/HTML/HTMLDocumentTreeConversion.h"
#include "QuiverbedCore/HTML/HTMLParser.h"
#include "QuiverbedCore/HTML/HTMLParserFailure.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace {

using namespace quiverbed;
using NodeIndex = HTMLDocumentTree::NodeIndex;
using NodeKind = HTMLDocumentTree::NodeKind;

// Both bounds are passed to the parser and again to the conversion, and the checks below compare
// against the same constants, so changing a value here moves the limit and its test together.
constexpr std::int64_t kMaximumNodes = 100000;
constexpr std::int64_t kMaximumDepth = 512;

void check(bool condition) {
    if (!condition) std::abort();
}

// Walks the tree from the document node with an explicit stack, so a deep tree costs heap and not
// call stack. Each node taken off the stack verifies the links of all its children before pushing
// them, so a node other than the document has had its index, parent and previous sibling checked
// by the time its own turn comes.
void checkTree(const HTMLDocumentTree& tree) {
    const auto nodes = tree.nodes();
    check(!nodes.empty() && nodes[0].kind == NodeKind::document && nodes[0].parent == HTMLDocumentTree::kNoNode);
    std::size_t reachable = 0;
    std::size_t elementChildrenOfDocument = 0;
    std::vector<NodeIndex> pending{HTMLDocumentTree::kDocumentNode};
    while (!pending.empty()) {
        const NodeIndex index = pending.back();
        pending.pop_back();
        ++reachable;
        // A cycle, or a node linked from two places, would be counted again on each visit.
        // Bounding the visits by the array's size ends such a walk: with 5 nodes the sixth visit
        // aborts.
        check(reachable <= nodes.size());
        const auto& node = nodes[index];
        switch (node.kind) {
            case NodeKind::element:
                check(!tree.localName(index).empty() && isValidUTF8(tree.localName(index)));
                for (const auto& attribute : tree.attributes(index)) {
                    check(isValidUTF8(tree.string(attribute.localName)) && isValidUTF8(tree.string(attribute.value)));
                }
                break;
            case NodeKind::text:
                check(!tree.data(index).empty() && isValidUTF8(tree.data(index)));
                // Adjacent text is always merged.
                if (node.previousSibling != HTMLDocumentTree::kNoNode) {
                    // The index needs no range test here: the parent's loop has already matched it
                    // against a sibling that was itself range-checked.
                    check(nodes[node.previousSibling].kind != NodeKind::text);
                }
                break;
            case NodeKind::comment: check(isValidUTF8(tree.data(index))); break;
            case NodeKind::doctype: check(node.parent == HTMLDocumentTree::kDocumentNode); break;
            case NodeKind::document: check(index == HTMLDocumentTree::kDocumentNode); break;
        }
        NodeIndex previous = HTMLDocumentTree::kNoNode;
        // previous trails child by one step. For children 4, 7 and 9 the expected previousSibling
        // values are kNoNode, 4 and 7, and lastChild must then be 9. The range test comes first in
        // the condition because the other two tests index the array with child.
        for (NodeIndex child = node.firstChild; child != HTMLDocumentTree::kNoNode; child = nodes[child].nextSibling) {
            check(child < nodes.size() && nodes[child].parent == index && nodes[child].previousSibling == previous);
            if (index == HTMLDocumentTree::kDocumentNode) {
                check(nodes[child].kind != NodeKind::text);
                elementChildrenOfDocument += nodes[child].kind == NodeKind::element;
            } else {
                check(nodes[child].kind != NodeKind::doctype);
            }
            previous = child;
            pending.push_back(child);
        }
        // Without children the loop leaves previous at kNoNode, so this also demands that an empty
        // node has no last child.
        check(node.lastChild == previous);
        if (node.kind != NodeKind::element && node.kind != NodeKind::document) {
            check(node.firstChild == HTMLDocumentTree::kNoNode);
        }
    }
    check(elementChildrenOfDocument == 1);
    // The walk only bounded the visits by the array's size. Here the count must equal
    // nodesInTree(), so the array may hold entries that are not linked into the tree, but the
    // tree's own count must be exact.
    check(reachable == tree.nodesInTree() && static_cast<std::int64_t>(reachable) <= kMaximumNodes);
}

// Checks the flat list in one forward pass. A parent must come before its children, so the
// parent's path has been examined by the time a child is compared with it.
void checkNodes(const std::vector<ParsedNode>& nodes) {
    check(!nodes.empty() && nodes.size() <= kMaximumNodes);
    std::vector<std::int64_t> childCount(nodes.size(), 0);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const auto& node = nodes[i];
        check(node.id == "n" + std::to_string(i));
        check(static_cast<std::int64_t>(node.childPath.size()) <= kMaximumDepth);
        check((node.name[0] == '#') == (node.kind != ParsedNode::Kind::element));
        if (i == 0) continue;
        // The id is "n" and the list position, so dropping the first character of "n12" gives
        // index 12.
        const std::size_t parent = std::stoul(std::string(node.parentID.value().substr(1)));
        check(parent < i && node.childPath.size() == nodes[parent].childPath.size() + 1);
        // childCount holds how many children of each parent have been seen, which is the position
        // the next one must have. A parent's third child in list order therefore needs a path
        // ending in 2.
        check(node.childPath.back() == childCount[parent]++);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string html = repairUTF8(std::string_view(reinterpret_cast<const char*>(data), size));
    // Input may exceed the limits, so a failure thrown by either parse is an ordinary outcome. A
    // broken invariant calls abort, which no handler can intercept.
    try {
        const auto tree = HTMLParser::parse(html, kMaximumNodes, kMaximumDepth);
        checkTree(tree);
        if (size < 4096) check(!tree.dump().empty());
        try {
            const auto list = parsedNodes(tree, kMaximumNodes, kMaximumDepth, attributeCopyBudget(html.size()));
            checkNodes(list.nodes);
            // The position index delivered with the list must equal one built afresh from the same
            // nodes.
            check(list.positions == ParsedNodePositions(list.nodes));
        } catch (const HTMLParserFailure& failure) {
            // The tree builder tests depth where nodes are inserted; nodes the adoption agency moves are
            // tested only here. The attribute copies are counted only here.
            check(failure.error == HTMLParserError::depthLimitExceeded ||
                  failure.error == HTMLParserError::attributeBudgetExceeded);
        }
        // The same source gives the same tree: node ids stay valid across parses.
        if (size < 1024) check(HTMLParser::parse(html, kMaximumNodes, kMaximumDepth).dump() == tree.dump());
    } catch (const HTMLParserFailure&) {
    }
    return 0;
}
