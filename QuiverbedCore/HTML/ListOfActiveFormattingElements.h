// The list of active formatting elements of tree construction. A linked list whose entries carry order keys,
// so finding the last entry of a tag after the last marker, the Noah's Ark comparison and removals from the
// middle each cost a lookup rather than a walk of the list. WHATWG HTML 13.2.4.3 The list of active formatting
// elements.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <unordered_map>
#include <vector>

#include "QuiverbedCore/HTML/HTMLDocumentTree.h"
#include "QuiverbedCore/HTML/HTMLTagNames.h"

namespace quiverbed {

class ListOfActiveFormattingElements {
public:
    using NodeIndex = HTMLDocumentTree::NodeIndex;
    using EntryID = std::uint32_t;
    static constexpr EntryID kNoEntry = 0xFFFFFFFFu;

    // Reads the elements' attributes for the Noah's Ark comparison.
    explicit ListOfActiveFormattingElements(const HTMLDocumentTree& tree) : tree_(tree) {}
    // The sets order entries through a pointer to this list's storage.
    ListOfActiveFormattingElements(const ListOfActiveFormattingElements&) = delete;
    ListOfActiveFormattingElements& operator=(const ListOfActiveFormattingElements&) = delete;

    bool empty() const { return head_ == kNoEntry; }
    EntryID lastEntry() const { return tail_; }
    EntryID previous(EntryID entry) const { return entries_[entry].previous; }
    EntryID next(EntryID entry) const { return entries_[entry].next; }
    bool isMarker(EntryID entry) const { return entries_[entry].kind == Kind::marker; }
    NodeIndex node(EntryID entry) const { return entries_[entry].node; }
    std::uint32_t nameID(EntryID entry) const { return entries_[entry].nameID; }

    // Adds an element at the end; of four identical elements after the last marker, the earliest goes.
    void push(NodeIndex element, std::uint32_t nameID, HTMLTag tag);
    void pushMarker();
    // Removes entries up to and including the last marker.
    void clearToLastMarker();

    // The entry of an element, or kNoEntry when it is not in the list.
    EntryID entryOf(NodeIndex element) const;
    // The last element with this tag after the last marker, or kNoEntry.
    EntryID lastAfterMarker(HTMLTag tag) const;

    void remove(EntryID entry);
    // Puts a clone in the place of the element it was cloned from.
    void replace(EntryID entry, NodeIndex clone);

    // The adoption agency algorithm's bookmark: a placeholder entry that can move and finally be replaced.
    EntryID insertBookmarkAfter(EntryID entry);
    void moveBookmarkAfter(EntryID bookmark, EntryID entry);
    void replaceBookmark(EntryID bookmark, NodeIndex element, std::uint32_t nameID, HTMLTag tag);

    std::size_t size() const { return size_; }

private:
    enum class Kind : std::uint8_t { element, marker, bookmark };

    struct Entry {
        NodeIndex node = HTMLDocumentTree::kNoNode;
        std::uint32_t nameID = 0;
        HTMLTag tag = HTMLTag::unknown;
        Kind kind = Kind::element;
        EntryID previous = kNoEntry;
        EntryID next = kNoEntry;
        std::uint64_t key = 0;        // ascending along the list
        std::uint64_t arkKey = 0;     // tag, attributes and marker level, for the Noah's Ark index
    };

    struct KeyOrder {
        const std::vector<Entry>* entries;
        bool operator()(EntryID a, EntryID b) const { return (*entries)[a].key < (*entries)[b].key; }
    };

    EntryID allocate(const Entry& entry);
    void link(EntryID entry, EntryID after);  // after == kNoEntry links at the head
    void unlink(EntryID entry);
    void relabel();
    void indexElement(EntryID entry);
    void unindexElement(EntryID entry);
    std::uint64_t attributeSignature(NodeIndex element) const;
    bool sameAttributes(NodeIndex a, NodeIndex b) const;
    std::uint64_t lastMarkerKey() const;

    const HTMLDocumentTree& tree_;
    std::vector<Entry> entries_;
    std::vector<EntryID> freeEntries_;  // removed entries, reused so the storage stays as small as the list
    EntryID head_ = kNoEntry;
    EntryID tail_ = kNoEntry;
    std::size_t size_ = 0;
    std::vector<EntryID> markers_;
    std::vector<EntryID> nodeEntries_;  // by node
    // Elements by tag, in list order (formatting tags only; the list holds nothing else).
    std::vector<std::set<EntryID, KeyOrder>> byTag_;
    // Elements by Noah's Ark key; each bucket holds at most three alike elements, plus any hash collisions.
    std::unordered_map<std::uint64_t, std::vector<EntryID>> byArkKey_;
};

}  // namespace quiverbed
