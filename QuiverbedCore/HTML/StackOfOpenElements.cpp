/*
 * Keeps the open elements in one vector, together with lists of positions per name, for HTML
 * elements, for special elements and for scope boundaries, and a map from node to position.
 * Positions are added in rising order, so the back of a list is the topmost match and a scope
 * question becomes a comparison of two positions. Push and pop touch just the ends. A change in
 * the middle shifts positions, so it clears the indexes, edits the entries and rebuilds, in that
 * order, because clearing finds its lists through the old entries.
 */
#include "QuiverbedCore/HTML/StackOfOpenElements.h"

#include <algorithm>

namespace quiverbed {

namespace {

// WHATWG HTML 13.2.4.2: the special category.
bool isSpecial(const StackOfOpenElements::Entry& entry) {
    return entry.elementNamespace == HTMLNamespace::html ? isSpecialHTMLTag(entry.tag)
                                                         : isSpecialForeignTag(entry.elementNamespace, entry.tag);
}

// Outside the HTML namespace this is the same test as isSpecial, so a foreign entry is in both
// specialPositions_ and boundaryPositions_ or in neither.
bool boundsPlainScope(const StackOfOpenElements::Entry& entry) {
    return entry.elementNamespace == HTMLNamespace::html ? isScopeBoundaryHTMLTag(entry.tag)
                                                         : isSpecialForeignTag(entry.elementNamespace, entry.tag);
}

std::optional<std::size_t> last(const std::vector<std::uint32_t>& positions) {
    if (positions.empty()) return std::nullopt;
    return positions.back();
}

// An absent position loses to a present one; the result is absent when both are.
std::optional<std::size_t> higher(std::optional<std::size_t> a, std::optional<std::size_t> b) {
    if (!a) return b;
    if (!b) return a;
    return std::max(*a, *b);
}

}  // namespace

void StackOfOpenElements::push(const Entry& entry) {
    entries_.push_back(entry);
    index(entries_.size() - 1);
}

void StackOfOpenElements::pop() {
    if (entries_.empty()) return;
    // Must precede pop_back, since it reads the top entry to know which lists to shorten.
    unindexTop();
    entries_.pop_back();
}

void StackOfOpenElements::removeAt(std::size_t position) {
    if (position >= entries_.size()) return;
    // Clearing after the erase would miss the removed entry and leave its stale position in the
    // name list and the node map.
    clearIndexes();
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(position));
    reindex();
}

void StackOfOpenElements::insertAt(std::size_t position, const Entry& entry) {
    // A position past the end becomes a push: 9 on a stack of 4 inserts at 4.
    position = std::min(position, entries_.size());
    clearIndexes();
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(position), entry);
    reindex();
}

void StackOfOpenElements::replaceAt(std::size_t position, const Entry& entry) {
    if (position >= entries_.size()) return;
    clearIndexes();
    entries_[position] = entry;
    reindex();
}

void StackOfOpenElements::removeMarked(const std::vector<NodeIndex>& nodes) {
    if (nodes.empty()) return;
    // Borrows the node map for marks, using a value that no real position reaches. Nodes that are
    // not on the stack are passed over, and a node listed twice is simply marked twice.
    constexpr std::uint32_t kMarked = kAbsent - 1;
    for (NodeIndex node : nodes) {
        if (node < nodePositions_.size() && nodePositions_[node] != kAbsent) nodePositions_[node] = kMarked;
    }
    // The marks are copied out by position first, because clearIndexes resets the map for each
    // entry on the stack, marked ones included.
    std::vector<bool> removed(entries_.size());
    for (std::size_t position = 0; position < entries_.size(); ++position) {
        removed[position] = nodePositions_[entries_[position].node] == kMarked;
    }
    clearIndexes();
    std::size_t kept = 0;
    for (std::size_t position = 0; position < entries_.size(); ++position) {
        // Compacts in place and keeps the order: with positions 1 and 3 of five removed, entries
        // 0, 2 and 4 move to 0, 1 and 2, and the resize leaves three.
        if (!removed[position]) entries_[kept++] = entries_[position];
    }
    entries_.resize(kept);
    reindex();
}

std::optional<std::size_t> StackOfOpenElements::positionOf(NodeIndex node) const {
    // A node beyond the end of the map was not indexed so far, which means the same as kAbsent.
    if (node >= nodePositions_.size() || nodePositions_[node] == kAbsent) return std::nullopt;
    return nodePositions_[node];
}

std::optional<std::size_t> StackOfOpenElements::topmostHTML(std::uint32_t nameID) const {
    if (nameID >= htmlPositions_.size()) return std::nullopt;
    return last(htmlPositions_[nameID]);
}

std::optional<std::size_t> StackOfOpenElements::topmostForeign(std::uint32_t nameID) const {
    if (nameID >= foreignPositions_.size()) return std::nullopt;
    return last(foreignPositions_[nameID]);
}

std::optional<std::size_t> StackOfOpenElements::topmostHTMLElement() const { return last(htmlElementPositions_); }

std::optional<std::size_t> StackOfOpenElements::topmostSpecial() const { return last(specialPositions_); }

std::optional<std::size_t> StackOfOpenElements::firstSpecialAbove(std::size_t position) const {
    // Strictly above: with special elements at 1, 4 and 7, position 4 gives 7. The binary search
    // needs the list ascending.
    const auto found = std::upper_bound(specialPositions_.begin(), specialPositions_.end(), position);
    if (found == specialPositions_.end()) return std::nullopt;
    return *found;
}

std::optional<std::size_t> StackOfOpenElements::topmostBoundary(Scope scope) const {
    const auto html = topmostHTML(static_cast<std::uint32_t>(HTMLTag::html));
    switch (scope) {
        case Scope::normal: return last(boundaryPositions_);
        case Scope::listItem:
            return higher(last(boundaryPositions_), higher(topmostHTML(static_cast<std::uint32_t>(HTMLTag::ol)),
                                                           topmostHTML(static_cast<std::uint32_t>(HTMLTag::ul))));
        case Scope::button:
            return higher(last(boundaryPositions_), topmostHTML(static_cast<std::uint32_t>(HTMLTag::button)));
        // Table scope ignores the plain boundaries and stops at html, table or template alone.
        case Scope::table:
            return higher(html, higher(topmostHTML(static_cast<std::uint32_t>(HTMLTag::table)),
                                       topmostHTML(static_cast<std::uint32_t>(HTMLTag::template_))));
    }
    return std::nullopt;
}

// WHATWG HTML 13.2.4.2: has an element in the specific scope, for each scope listed there.
bool StackOfOpenElements::hasInScope(std::uint32_t nameID, Scope scope) const {
    const auto target = topmostHTML(nameID);
    // With the target at 3 and the nearest boundary at 5 the boundary hides it; with the boundary
    // at 2 it is in scope. With no boundary open, an open target is in scope.
    if (!target) return false;
    const auto boundary = topmostBoundary(scope);
    // The target may bound the scope itself (a table in table scope): the walk meets it first.
    return !boundary || *target >= *boundary;
}

bool StackOfOpenElements::hasNodeInScope(NodeIndex node) const {
    const auto position = positionOf(node);
    if (!position) return false;
    const auto boundary = topmostBoundary(Scope::normal);
    return !boundary || *position >= *boundary;
}

void StackOfOpenElements::index(std::size_t position) {
    const Entry& entry = entries_[position];
    const auto at = static_cast<std::uint32_t>(position);
    // HTML and foreign name ids are kept apart, so equal numbers in the two namespaces do not mix.
    auto& byName = entry.elementNamespace == HTMLNamespace::html ? htmlPositions_ : foreignPositions_;
    if (entry.nameID >= byName.size()) byName.resize(entry.nameID + 1);
    // Appending keeps the lists ascending because callers index upward: push adds the new top, and
    // reindex starts from 0.
    byName[entry.nameID].push_back(at);
    if (entry.elementNamespace == HTMLNamespace::html) htmlElementPositions_.push_back(at);
    if (isSpecial(entry)) specialPositions_.push_back(at);
    if (boundsPlainScope(entry)) boundaryPositions_.push_back(at);
    if (entry.node >= nodePositions_.size()) nodePositions_.resize(entry.node + 1, kAbsent);
    nodePositions_[entry.node] = at;
}

// Undoes index for the top entry, whose position is the last in each list it is in. The conditions
// here must match those in index, or a list loses another entry's position.
void StackOfOpenElements::unindexTop() {
    const Entry& entry = entries_.back();
    if (entry.elementNamespace == HTMLNamespace::html) {
        htmlPositions_[entry.nameID].pop_back();
        htmlElementPositions_.pop_back();
    } else {
        foreignPositions_[entry.nameID].pop_back();
    }
    if (isSpecial(entry)) specialPositions_.pop_back();
    if (boundsPlainScope(entry)) boundaryPositions_.pop_back();
    nodePositions_[entry.node] = kAbsent;
}

// Only the names on the stack have positions to clear, so a rebuild costs the stack's height.
void StackOfOpenElements::clearIndexes() {
    for (const Entry& entry : entries_) {
        if (entry.elementNamespace == HTMLNamespace::html) htmlPositions_[entry.nameID].clear();
        else foreignPositions_[entry.nameID].clear();
        nodePositions_[entry.node] = kAbsent;
    }
    htmlElementPositions_.clear();
    specialPositions_.clear();
    boundaryPositions_.clear();
}

void StackOfOpenElements::reindex() {
    for (std::size_t position = 0; position < entries_.size(); ++position) index(position);
}

}  // namespace quiverbed
