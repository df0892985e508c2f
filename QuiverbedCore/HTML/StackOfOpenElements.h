// The stack of open elements of tree construction, with the indexes that answer "has an element in scope",
// "is this node on the stack" and "which special element follows" in constant or logarithmic time, so a deep
// stack never makes a token cost its depth. WHATWG HTML 13.2.4.2 The stack of open elements.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "QuiverbedCore/HTML/HTMLDocumentTree.h"
#include "QuiverbedCore/HTML/HTMLTagNames.h"

namespace quiverbed {

class StackOfOpenElements {
public:
    using NodeIndex = HTMLDocumentTree::NodeIndex;

    struct Entry {
        NodeIndex node = HTMLDocumentTree::kNoNode;
        // Identifies the local name of an HTML element: the HTMLTag for known names, a larger number that the
        // tree builder hands out per distinct name for the others.
        std::uint32_t nameID = 0;
        HTMLTag tag = HTMLTag::unknown;
        HTMLNamespace elementNamespace = HTMLNamespace::html;
        bool htmlIntegrationPoint = false;

        bool isHTML(HTMLTag htmlTag) const { return elementNamespace == HTMLNamespace::html && tag == htmlTag; }
    };

    enum class Scope { normal, listItem, button, table };

    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    // Position 0 is the bottom (the html element); size() - 1 is the current node.
    const Entry& operator[](std::size_t position) const { return entries_[position]; }
    const Entry& current() const { return entries_.back(); }

    void push(const Entry& entry);
    void pop();
    // Changes in the middle, for the adoption agency algorithm; each costs the height of the stack.
    void removeAt(std::size_t position);
    void insertAt(std::size_t position, const Entry& entry);
    void replaceAt(std::size_t position, const Entry& entry);
    // Removes every entry whose node is marked, in one pass.
    void removeMarked(const std::vector<NodeIndex>& nodes);

    std::optional<std::size_t> positionOf(NodeIndex node) const;
    bool contains(NodeIndex node) const { return positionOf(node).has_value(); }

    // The highest position of an HTML element with this name, if any is open.
    std::optional<std::size_t> topmostHTML(std::uint32_t nameID) const;
    bool containsHTML(std::uint32_t nameID) const { return topmostHTML(nameID).has_value(); }
    // The highest position of a foreign element with this name id, if any is open.
    std::optional<std::size_t> topmostForeign(std::uint32_t nameID) const;
    // The highest position of any HTML element.
    std::optional<std::size_t> topmostHTMLElement() const;
    // The highest position of a special element, if any.
    std::optional<std::size_t> topmostSpecial() const;
    // The lowest position above `position` that holds a special element.
    std::optional<std::size_t> firstSpecialAbove(std::size_t position) const;

    // "Has an element in scope" for an HTML element with this name.
    bool hasInScope(std::uint32_t nameID, Scope scope) const;
    // The same for one particular node on the stack, in the plain scope.
    bool hasNodeInScope(NodeIndex node) const;

private:
    void index(std::size_t position);
    void unindexTop();
    void clearIndexes();
    void reindex();
    std::optional<std::size_t> topmostBoundary(Scope scope) const;

    std::vector<Entry> entries_;
    // Positions of HTML elements by name id, ascending.
    std::vector<std::vector<std::uint32_t>> htmlPositions_;
    std::vector<std::vector<std::uint32_t>> foreignPositions_;
    std::vector<std::uint32_t> htmlElementPositions_;
    std::vector<std::uint32_t> specialPositions_;
    std::vector<std::uint32_t> boundaryPositions_;  // plain scope: HTML and foreign boundaries
    // Position of each node on the stack, indexed by node; kAbsent when not on it.
    static constexpr std::uint32_t kAbsent = 0xFFFFFFFFu;
    std::vector<std::uint32_t> nodePositions_;
};

}  // namespace quiverbed
