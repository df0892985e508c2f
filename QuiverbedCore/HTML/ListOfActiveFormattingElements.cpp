/*
 * Keeps the formatting elements in a doubly linked list laid over a vector, where an EntryID is a
 * slot number that is reused after removal. Each entry carries a 64-bit key that rises along the
 * list, so two entries compare by position without walking between them. Elements are also indexed
 * by node, by tag and by a hash of tag, attributes and marker count; markers and bookmarks are
 * not. The tag sets sort by key, so an entry is linked before it is indexed and unindexed before
 * its slot is freed.
 */
#include "QuiverbedCore/HTML/ListOfActiveFormattingElements.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>
#include <tuple>

namespace quiverbed {

namespace {

// Room between neighbouring keys: 32 insertions at one place before the list is relabelled.
constexpr std::uint64_t kKeyGap = std::uint64_t{1} << 32;
// "Three elements with the same tag name, namespace, and attributes" may stay; a fourth evicts the earliest.
constexpr std::size_t kMostAlikeElements = 3;

// Each step can be undone, so two different inputs never give the same output; collisions come
// only from what callers combine beforehand.
std::uint64_t mix(std::uint64_t value) {
    value ^= value >> 33;
    value *= 0xff51afd7ed558ccdULL;
    value ^= value >> 33;
    value *= 0xc4ceb9fe1a85ec53ULL;
    value ^= value >> 33;
    return value;
}

}  // namespace

ListOfActiveFormattingElements::EntryID ListOfActiveFormattingElements::allocate(const Entry& entry) {
    // The comparator points at the vector object rather than its elements, so the sets stay usable
    // when entries_ grows.
    if (byTag_.empty()) byTag_.assign(kHTMLTagCount, std::set<EntryID, KeyOrder>(KeyOrder{&entries_}));
    if (!freeEntries_.empty()) {
        const EntryID reused = freeEntries_.back();
        freeEntries_.pop_back();
        entries_[reused] = entry;
        return reused;
    }
    entries_.push_back(entry);
    return static_cast<EntryID>(entries_.size() - 1);
}

// WHATWG HTML 13.2.4.3: push onto the list of active formatting elements.
void ListOfActiveFormattingElements::push(NodeIndex element, std::uint32_t nameID, HTMLTag tag) {
    Entry entry;
    entry.node = element;
    entry.nameID = nameID;
    entry.tag = tag;
    entry.kind = Kind::element;
    // The tag fills the upper 32 bits and the marker count the lower ones, so alike elements at
    // different marker depths normally fall into different buckets.
    entry.arkKey = mix(attributeSignature(element) ^ mix(static_cast<std::uint64_t>(tag) << 32 | markers_.size()));

    // Noah's Ark clause: the alike elements after the last marker are all in this bucket.
    if (auto bucket = byArkKey_.find(entry.arkKey); bucket != byArkKey_.end()) {
        const std::uint64_t markerKey = lastMarkerKey();
        std::size_t alike = 0;
        EntryID earliest = kNoEntry;
        // A matching hash only nominates candidates; tag, position and attributes are still
        // compared. The earliest is chosen by key because replaceBookmark can append an entry to
        // the bucket that stands further forward in the list.
        for (EntryID candidate : bucket->second) {
            const Entry& other = entries_[candidate];
            if (other.tag != tag || (other.key <= markerKey && !markers_.empty())) continue;
            if (!sameAttributes(other.node, element)) continue;
            ++alike;
            if (earliest == kNoEntry || other.key < entries_[earliest].key) earliest = candidate;
        }
        // With three alike <b> elements present, a fourth makes alike 3 and the first is removed,
        // so three remain after the push. This may erase the bucket itself, so the iterator must
        // not be used afterwards.
        if (alike >= kMostAlikeElements) remove(earliest);
    }

    const EntryID id = allocate(entry);
    link(id, tail_);
    indexElement(id);
}

void ListOfActiveFormattingElements::pushMarker() {
    Entry entry;
    entry.kind = Kind::marker;
    const EntryID id = allocate(entry);
    link(id, tail_);
    markers_.push_back(id);
}

// WHATWG HTML 13.2.4.3: clear the list of active formatting elements up to the last marker.
void ListOfActiveFormattingElements::clearToLastMarker() {
    // remove moves tail_ back each time. Without a marker the loop empties the list.
    while (tail_ != kNoEntry) {
        const EntryID entry = tail_;
        const bool wasMarker = entries_[entry].kind == Kind::marker;
        remove(entry);
        if (wasMarker) break;
    }
}

ListOfActiveFormattingElements::EntryID ListOfActiveFormattingElements::entryOf(NodeIndex element) const {
    return element < nodeEntries_.size() ? nodeEntries_[element] : kNoEntry;
}

ListOfActiveFormattingElements::EntryID ListOfActiveFormattingElements::lastAfterMarker(HTMLTag tag) const {
    const auto index = static_cast<std::size_t>(tag);
    if (index >= byTag_.size() || byTag_[index].empty()) return kNoEntry;
    const EntryID last = *byTag_[index].rbegin();
    // Checking the last element is enough: if it stands before the marker, so do the others with
    // its tag.
    if (!markers_.empty() && entries_[last].key <= lastMarkerKey()) return kNoEntry;
    return last;
}

void ListOfActiveFormattingElements::remove(EntryID entry) {
    if (entry == kNoEntry) return;
    Entry& removed = entries_[entry];
    // Runs while the slot still holds the key, tag and arkKey it was indexed under, since the
    // lookups depend on them.
    if (removed.kind == Kind::element) unindexElement(entry);
    if (removed.kind == Kind::marker && !markers_.empty() && markers_.back() == entry) markers_.pop_back();
    unlink(entry);
    freeEntries_.push_back(entry);
}

void ListOfActiveFormattingElements::replace(EntryID entry, NodeIndex clone) {
    // Key, tag and arkKey stay as they are, so the tag and hash indexes need no update. That holds
    // only if the clone has the tag and attributes of the element it replaces.
    Entry& replaced = entries_[entry];
    if (replaced.node < nodeEntries_.size()) nodeEntries_[replaced.node] = kNoEntry;
    replaced.node = clone;
    if (clone >= nodeEntries_.size()) nodeEntries_.resize(clone + 1, kNoEntry);
    nodeEntries_[clone] = entry;
}

ListOfActiveFormattingElements::EntryID ListOfActiveFormattingElements::insertBookmarkAfter(EntryID entry) {
    Entry bookmark;
    bookmark.kind = Kind::bookmark;
    const EntryID id = allocate(bookmark);
    link(id, entry);
    return id;
}

void ListOfActiveFormattingElements::moveBookmarkAfter(EntryID bookmark, EntryID entry) {
    // Linking an entry after itself would make it its own neighbour and cut it off from the list.
    if (bookmark == entry) return;
    unlink(bookmark);
    link(bookmark, entry);
}

void ListOfActiveFormattingElements::replaceBookmark(EntryID bookmark, NodeIndex element, std::uint32_t nameID,
                                                     HTMLTag tag) {
    Entry& entry = entries_[bookmark];
    entry.kind = Kind::element;
    entry.node = element;
    entry.nameID = nameID;
    entry.tag = tag;
    entry.arkKey = mix(attributeSignature(element) ^ mix(static_cast<std::uint64_t>(tag) << 32 | markers_.size()));
    // The bookmark already has its key from link, so the element enters its tag set at the
    // bookmark's position.
    indexElement(bookmark);
}

void ListOfActiveFormattingElements::link(EntryID entry, EntryID after) {
    const EntryID before = after == kNoEntry ? head_ : entries_[after].next;
    // Appending adds the full gap: the first two entries get 4294967296 and 8589934592. An
    // insertion between them takes the midpoint, 6442450944. No key results when the addition
    // would overflow or the neighbours' keys are adjacent.
    auto keyBetween = [&]() -> std::optional<std::uint64_t> {
        const std::uint64_t low = after == kNoEntry ? 0 : entries_[after].key;
        if (before == kNoEntry) {
            if (low > std::numeric_limits<std::uint64_t>::max() - kKeyGap) return std::nullopt;
            return low + kKeyGap;
        }
        const std::uint64_t high = entries_[before].key;
        if (high - low < 2) return std::nullopt;
        return low + (high - low) / 2;
    };
    auto key = keyBetween();
    if (!key) {
        // The new entry is not linked yet, so it is not relabelled, but its neighbours' keys
        // change and the key has to be worked out again.
        relabel();
        key = keyBetween();
    }
    Entry& linked = entries_[entry];
    linked.key = *key;
    linked.previous = after;
    linked.next = before;
    if (after == kNoEntry) head_ = entry;
    else entries_[after].next = entry;
    if (before == kNoEntry) tail_ = entry;
    else entries_[before].previous = entry;
    ++size_;
}

void ListOfActiveFormattingElements::unlink(EntryID entry) {
    Entry& unlinked = entries_[entry];
    if (unlinked.previous == kNoEntry) head_ = unlinked.next;
    else entries_[unlinked.previous].next = unlinked.next;
    if (unlinked.next == kNoEntry) tail_ = unlinked.previous;
    else entries_[unlinked.next].previous = unlinked.previous;
    // A removed entry no longer leads to its neighbours, so a caller walking the list must read
    // previous or next before removing.
    unlinked.previous = kNoEntry;
    unlinked.next = kNoEntry;
    --size_;
}

// Spreads the keys evenly again; the order, and so every set ordered by key, stays as it was.
void ListOfActiveFormattingElements::relabel() {
    // The head gets a full gap rather than 0, which leaves room to insert before it.
    std::uint64_t key = 0;
    for (EntryID entry = head_; entry != kNoEntry; entry = entries_[entry].next) {
        key += kKeyGap;
        entries_[entry].key = key;
    }
}

void ListOfActiveFormattingElements::indexElement(EntryID entry) {
    const Entry& element = entries_[entry];
    if (element.node >= nodeEntries_.size()) nodeEntries_.resize(element.node + 1, kNoEntry);
    nodeEntries_[element.node] = entry;
    byTag_[static_cast<std::size_t>(element.tag)].insert(entry);
    byArkKey_[element.arkKey].push_back(entry);
}

void ListOfActiveFormattingElements::unindexElement(EntryID entry) {
    const Entry& element = entries_[entry];
    // Clears the node's slot only if it still names this entry.
    if (element.node < nodeEntries_.size() && nodeEntries_[element.node] == entry) {
        nodeEntries_[element.node] = kNoEntry;
    }
    byTag_[static_cast<std::size_t>(element.tag)].erase(entry);
    if (auto bucket = byArkKey_.find(element.arkKey); bucket != byArkKey_.end()) {
        std::erase(bucket->second, entry);
        if (bucket->second.empty()) byArkKey_.erase(bucket);
    }
}

std::uint64_t ListOfActiveFormattingElements::lastMarkerKey() const {
    // Linked keys are at least 1, so 0 sorts before them all.
    return markers_.empty() ? 0 : entries_[markers_.back()].key;
}

// Independent of attribute order, as the comparison is.
std::uint64_t ListOfActiveFormattingElements::attributeSignature(NodeIndex element) const {
    const std::hash<std::string_view> hash;
    std::uint64_t signature = 0;
    const auto attributes = tree_.attributes(element);
    for (const auto& attribute : attributes) {
        const std::uint64_t name = hash(tree_.string(attribute.localName));
        const std::uint64_t value = hash(tree_.string(attribute.value));
        // Addition gives the same sum in whatever order the attributes come.
        signature += mix(name * 31 + mix(value) + static_cast<std::uint64_t>(attribute.attributeNamespace));
    }
    return signature ^ mix(attributes.size());
}

bool ListOfActiveFormattingElements::sameAttributes(NodeIndex a, NodeIndex b) const {
    const auto& first = tree_.node(a);
    const auto& second = tree_.node(b);
    if (first.attributeCount != second.attributeCount) return false;
    if (first.firstAttribute == second.firstAttribute) return true;  // a clone shares its original's attributes
    using Key = std::tuple<HTMLDocumentTree::AttributeNamespace, std::string_view, std::string_view>;
    // Sorting makes class="a" id="b" equal to id="b" class="a".
    auto sortedKeys = [&](NodeIndex element) {
        std::vector<Key> keys;
        for (const auto& attribute : tree_.attributes(element)) {
            keys.emplace_back(attribute.attributeNamespace, tree_.string(attribute.localName),
                              tree_.string(attribute.value));
        }
        std::sort(keys.begin(), keys.end());
        return keys;
    };
    return sortedKeys(a) == sortedKeys(b);
}

}  // namespace quiverbed
