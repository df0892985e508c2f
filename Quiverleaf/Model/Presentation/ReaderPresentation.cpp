/*
 * Turns a page snapshot, together with its parsed document when there is one, into the text and
 * items a reader lists. The index derives list markers, navigation and control groupings and
 * lookup maps; inlineText collapses white space and uses such groupings to keep neighbouring
 * controls apart. ReaderContentOrder gathers positions once, and itemsOfOrder then filters by main
 * content and query, splits blocks where listed images stand and merges both in document order.
 * The top-level and table functions choose among those items by node position or child path. A
 * missing position is the largest 64-bit integer, so it sorts last.
 */
#include "Quiverleaf/Model/Presentation/ReaderPresentation.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <functional>
#include <limits>
#include <string_view>

#include "QuiverbedCore/System/CancellationError.h"
#include "QuiverbedCore/Text/Unicode.h"
#include "Quiverleaf/Model/Presentation/AlternativeTextDescription.h"
#include "Quiverleaf/Model/Presentation/DocumentNodes.h"
#include "Quiverleaf/Model/Presentation/InlineRunLink.h"
#include "Quiverleaf/Model/Presentation/PlacedContentItems.h"

namespace quiverleaf {

using quiverbed::ChildPath;
using quiverbed::HTMLAttribute;
using quiverbed::ParsedNode;

namespace {

constexpr std::string_view kBullet = "\u2022";

// A node that matches one of these tags or roles leads a group of its own, and its descendants
// join the nearest such node. The tags button, label and option also stand among the form
// controls, so one node can lead a group of both sorts.
constexpr std::array<std::string_view, 6> kNavigationTags = {"a", "button", "label", "option", "summary", "li"};
constexpr std::array<std::string_view, 6> kNavigationRoles = {"link",          "button",           "menuitem",
                                                              "menuitemcheckbox", "menuitemradio", "option"};
constexpr std::array<std::string_view, 6> kFormControlTags = {"button", "input",  "label",
                                                              "option", "select", "textarea"};
constexpr std::array<std::string_view, 13> kFormControlRoles = {
    "button", "checkbox", "combobox", "listbox", "menuitem", "menuitemcheckbox", "menuitemradio",
    "option", "radio",    "slider",   "spinbutton", "switch", "tab"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

template <std::size_t N>
bool containsAny(const std::array<std::string_view, N>& names, const std::vector<std::string>& tokens) {
    return std::any_of(tokens.begin(), tokens.end(), [&](const std::string& token) { return contains(names, token); });
}

// The lower-cased tokens of the node's role attribute; an absent attribute has none.
std::vector<std::string> roleTokens(const ParsedNode& node) {
    std::vector<std::string> tokens;
    auto role = node.attributeValue("role");
    if (!role || role->empty()) return tokens;
    const std::string lowered = quiverbed::toLowercase(*role);
    for (auto token : quiverbed::splitAtUnicodeWhiteSpace(lowered)) tokens.emplace_back(token);
    return tokens;
}

bool hasToken(const std::vector<std::string>& tokens, std::string_view wanted) {
    return std::find(tokens.begin(), tokens.end(), wanted) != tokens.end();
}

bool isNavigationNode(const ParsedNode& node, const std::vector<std::string>& roles) {
    return node.name == "nav" || hasToken(roles, "navigation");
}

const EvidenceReference::DOM* domReference(const EvidenceReference& evidence) {
    return std::get_if<EvidenceReference::DOM>(&evidence.value);
}

bool isNavLandmark(const ContentBlock& block) {
    auto landmark = std::get_if<ContentBlock::Kind::Landmark>(&block.kind.value);
    return landmark && landmark->name == "nav";
}

bool isListItem(const ContentBlock& block) {
    return std::holds_alternative<ContentBlock::Kind::ListItem>(block.kind.value);
}

bool isOrderedList(const ContentBlock& block) {
    auto list = std::get_if<ContentBlock::Kind::List>(&block.kind.value);
    return list && list->ordered;
}

// --- List numbering -----------------------------------------------------------------------------------------

const HTMLAttribute* attributeNamed(const ContentBlock& block, std::string_view lowercaseName) {
    for (const auto& attribute : block.attributes) {
        if (quiverbed::toLowercase(attribute.name) == lowercaseName) return &attribute;
    }
    return nullptr;
}

// A signed 64-bit decimal: an optional sign and digits only, after trimming; anything else counts as absent.
std::optional<std::int64_t> integerAttribute(const ContentBlock& block, std::string_view lowercaseName) {
    const HTMLAttribute* attribute = attributeNamed(block, lowercaseName);
    if (!attribute) return std::nullopt;
    std::string_view text = quiverbed::trimUnicodeWhiteSpace(attribute->value);
    // The digits are checked apart from the sign: " +7 " gives 7 and "-7" gives -7, while "7px",
    // "+-7" and a lone "-" count as absent. Digits beyond the 64-bit range pass this check but
    // fail in from_chars, and count as absent too.
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    // from_chars reads a minus sign but not a plus sign.
    std::string_view number = text.front() == '+' ? digits : text;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
    return value;
}

// The markers of an ordered list's items, in order; once a number would leave the 64-bit range the remaining
// items keep the bullet.
std::vector<std::string> orderedListMarkers(const ContentBlock& list, std::size_t itemCount,
                                            const std::vector<const ContentBlock*>& items) {
    std::vector<std::string> markers(items.size(), std::string(kBullet));
    const bool reversed = attributeNamed(list, "reversed") != nullptr;
    const std::int64_t step = reversed ? -1 : 1;
    // itemCount is the length of the whole list even when items holds only its beginning, because
    // a reversed list counts down from it. Three plain items of a reversed list give 3., 2., 1.
    std::int64_t n = integerAttribute(list, "start").value_or(reversed ? static_cast<std::int64_t>(itemCount) : 1);
    for (std::size_t i = 0; i < items.size(); ++i) {
        // A value of the item's own also resets the count for those after it: start 3 and a second
        // item with value 10 give 3., 10., 11.
        const std::int64_t v = integerAttribute(*items[i], "value").value_or(n);
        markers[i] = std::to_string(v) + ".";
        // The item's own marker is already written at this point, so an item numbered
        // 9223372036854775807 keeps its number and only the items after it keep the bullet.
        if (__builtin_add_overflow(v, step, &n)) break;
    }
    return markers;
}

}  // namespace

// --- Presentation index -----------------------------------------------------------------------------------------

ReaderPresentationIndex::ReaderPresentationIndex(const PageSnapshot& snapshot, const ParsedDocument* document,
                                                 const std::stop_token& stop) {
    // The passes build on one another: blocks need the navigation nodes, ordered lists need the
    // children by parent and replace the bullets set before, and the pairing at the end needs the
    // blocks by id.
    quiverbed::PeriodicStopCheck stopCheck(stop);
    std::unordered_set<std::string_view> navigationNodes;
    if (document) {
        // Parents precede their children, so each node inherits its item from its parent's entry.
        constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
        std::vector<std::size_t> navigationItem(document->nodes.size(), kNone);
        std::vector<std::size_t> formControl(document->nodes.size(), kNone);
        std::vector<bool> insideNavigation(document->nodes.size(), false);
        for (std::size_t i = 0; i < document->nodes.size(); ++i) {
            stopCheck.step();
            const ParsedNode& node = document->nodes[i];
            if (node.name == "br") lineBreakNodeIDs.emplace(node.id);

            // A position is an index into document->nodes. The mark for "no parent" is translated
            // into the local kNone, so that a node without a parent reads no other entry.
            const auto up = document->positions.parent(static_cast<quiverbed::ParsedNodePositions::Position>(i));
            const std::size_t parent = up == quiverbed::ParsedNodePositions::kNone ? kNone : up;
            const auto roles = roleTokens(node);
            // The node itself is tried before its parent's entry, so the nearest item wins: text
            // in a link inside a list item belongs to the link, and the item's other text to the
            // list item.
            if (contains(kNavigationTags, node.name) || containsAny(kNavigationRoles, roles)) {
                navigationItem[i] = i;
            } else if (parent != kNone) {
                navigationItem[i] = navigationItem[parent];
            }
            if (contains(kFormControlTags, node.name) || containsAny(kFormControlRoles, roles)) {
                formControl[i] = i;
            } else if (parent != kNone) {
                formControl[i] = formControl[parent];
            }
            // Being inside navigation is passed down as a flag: whatever lies below a nav element
            // or a navigation role has it, whatever its own tag or role.
            insideNavigation[i] = isNavigationNode(node, roles) || (parent != kNone && insideNavigation[parent]);

            if (navigationItem[i] != kNone) navigationItemIDs.emplace(node.id, document->nodes[navigationItem[i]].id);
            if (formControl[i] != kNone) formControlItemIDs.emplace(node.id, document->nodes[formControl[i]].id);
            if (insideNavigation[i]) navigationNodes.insert(node.id);
        }
    }

    for (const auto& block : snapshot.blocks) {
        stopCheck.step();
        // When ids repeat, the first block wins. Children are kept in snapshot order, which
        // becomes the order in which list items are numbered.
        blocksByID.try_emplace(block.id, &block);
        if (block.parentID) childrenByParent[*block.parentID].push_back(&block);
        if (isNavLandmark(block)) {
            // The block's kind settles this even without a document, so the node lookup below is
            // not needed for it.
            navigationBlockIDs.insert(block.id);
            continue;
        }
        if (isListItem(block)) listMarkers[block.id] = kBullet;
        if (auto dom = domReference(block.evidence); dom && navigationNodes.contains(dom->nodeID)) {
            navigationBlockIDs.insert(block.id);
        }
    }

    for (const auto& list : snapshot.blocks) {
        stopCheck.step();
        if (!isOrderedList(list)) continue;
        // Only the list's direct children that are list items are counted, so a nested list is
        // numbered on its own.
        std::vector<const ContentBlock*> items;
        if (auto children = childrenByParent.find(list.id); children != childrenByParent.end()) {
            for (const ContentBlock* child : children->second) {
                if (isListItem(*child)) items.push_back(child);
            }
        }
        const auto markers = orderedListMarkers(list, items.size(), items);
        for (std::size_t i = 0; i < items.size(); ++i) listMarkers[items[i]->id] = markers[i];
    }

    for (const auto& link : snapshot.links) {
        stopCheck.step();
        linksByID.emplace(link.id, &link);
    }
    // One last check, since the pairing takes no stop token and runs to its end once begun.
    quiverbed::throwIfStopRequested(stop);
    pairListItemsWithTheirText(snapshot);
}

// The first block with text inside a list item without runs opens the item's line, when it is a paragraph or
// loose text that lies in the item without a list or quotation between them; anything else leaves the marker
// on the item's own row.
void ReaderPresentationIndex::pairListItemsWithTheirText(const PageSnapshot& snapshot) {
    // The items whose opening text is settled. The first block with text below an item settles it
    // even when that block does not qualify, so that a later paragraph cannot take over the
    // marker.
    std::unordered_set<std::string_view> decided;
    const auto blank = [](const ContentBlock& block) {
        return std::all_of(block.runs.begin(), block.runs.end(),
                           [](const InlineRun& run) { return quiverbed::trimUnicodeWhiteSpace(run.text).empty(); });
    };
    for (const auto& block : snapshot.blocks) {
        if (blank(block)) continue;
        const ContentBlock* item = nullptr;
        bool direct = true;
        // The walk starts above the block, so a list item that has text looks for the item around
        // it. If an outer item without runs holds just a nested list, the inner item's text
        // reaches it through a List, direct turns false, and the outer marker stays on its own
        // row.
        const ContentBlock* current = &block;
        // Parent ids form a tree; a damaged one must not keep the walk going for ever.
        for (std::size_t steps = 0; current->parentID && steps < snapshot.blocks.size(); ++steps) {
            const auto parent = blocksByID.find(*current->parentID);
            if (parent == blocksByID.end()) break;
            current = parent->second;
            if (isListItem(*current)) {
                item = current;
                break;
            }
            using Kind = ContentBlock::Kind;
            if (std::holds_alternative<Kind::List>(current->kind.value) ||
                std::holds_alternative<Kind::Quotation>(current->kind.value)) {
                direct = false;
            }
        }
        // The order of the tests matters: the item is entered in decided only when it exists and
        // has no runs, and a failed insertion means that an earlier block has settled it.
        if (!item || !item->runs.empty() || !decided.insert(item->id).second) continue;
        const bool opensLine = std::holds_alternative<ContentBlock::Kind::Paragraph>(block.kind.value) ||
                               std::holds_alternative<ContentBlock::Kind::Other>(block.kind.value);
        if (!direct || !opensLine) continue;
        // Kept in both directions, so the pair can be found from the item as well as from its
        // text.
        listItemTextBlocks.emplace(item->id, block.id);
        textBlockListItems.emplace(block.id, item->id);
    }
}

namespace ReaderPresentation {

// Works out a single marker by scanning the snapshot, with no index at hand. An item that has no
// parent in the snapshot, or whose parent is not an ordered list, gets the bullet.
std::string listMarker(const ContentBlock& item, const PageSnapshot& snapshot) {
    if (!isListItem(item) || !item.parentID) return std::string(kBullet);
    auto parent = std::find_if(snapshot.blocks.begin(), snapshot.blocks.end(),
                               [&](const ContentBlock& block) { return block.id == *item.parentID; });
    if (parent == snapshot.blocks.end() || !isOrderedList(*parent)) return std::string(kBullet);
    std::vector<const ContentBlock*> siblings;
    for (const auto& block : snapshot.blocks) {
        if (block.parentID == parent->id && isListItem(block)) siblings.push_back(&block);
    }
    auto place = std::find_if(siblings.begin(), siblings.end(),
                              [&](const ContentBlock* sibling) { return sibling->id == item.id; });
    if (place == siblings.end()) return std::string(kBullet);
    // A number depends on the items before it but not on those after, except that a reversed list
    // starts from the full count. The third of five reversed items counts 5, 4, 3 and gets "3.";
    // with the shortened count it would get "1."
    const std::vector<const ContentBlock*> upToItem(siblings.begin(), place + 1);
    return orderedListMarkers(*parent, siblings.size(), upToItem).back();
}

}  // namespace ReaderPresentation

// --- Inline text --------------------------------------------------------------------------------------------

namespace {

// The characters a browser collapses; the spacing between neighbours asks the wider Unicode property instead.
bool isCollapsibleWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool isLineBreak(const InlineRun& run, const IDSet& lineBreakNodeIDs) {
    auto dom = domReference(run.evidence);
    return dom && lineBreakNodeIDs.contains(dom->nodeID);
}

// Null means that the run is in no group: its evidence lies outside the DOM or its node is not in
// the map. Otherwise the pointer leads into groups.
const std::string* groupOf(const InlineRun& run, const IDMap& groups) {
    auto dom = domReference(run.evidence);
    if (!dom) return nullptr;
    auto found = groups.find(dom->nodeID);
    return found == groups.end() ? nullptr : &found->second;
}

// Two absent keys count as the same, an absent and a present one as different. Text outside all
// groups is therefore not separated from its like, but it is separated from a control next to it.
bool sameKey(const std::string* a, const std::string* b) { return a && b ? *a == *b : a == b; }

// The text must not be empty. The loop steps back over at most three UTF-8 continuation bytes to
// the lead byte: for a text ending in C3 A9 it moves from A9 to C3, and the two are decoded
// together.
char32_t lastScalar(std::string_view text) {
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    return quiverbed::toScalars(text.substr(start)).back();
}

// The text must not be empty. A UTF-8 character takes at most four bytes, so the first four are
// enough to decode it, even if they cut a later one short.
char32_t firstScalar(std::string_view text) { return quiverbed::toScalars(text.substr(0, 4)).front(); }

}  // namespace

std::vector<InlineRun> ReaderPresentation::inlineText(const std::vector<InlineRun>& runs, bool preservingWhiteSpace,
                                                      const IDSet& lineBreakNodeIDs, bool separatingLinks,
                                                      const IDMap& linkGroups, const IDMap& controlGroups) {
    // Preserved text goes back as it stands, so the separating spaces added further down are left
    // out as well.
    if (preservingWhiteSpace) return runs;

    // A stretch of white space becomes one space in the run where it began, and only between two visible
    // characters: never at the start, the end or next to a line break.
    std::vector<std::string> texts(runs.size());
    constexpr std::size_t kNoSpace = std::numeric_limits<std::size_t>::max();
    // The run in which the current stretch of white space began. Its space is written only once a
    // visible character follows, so white space at the end is dropped by itself. The runs "a " and
    // " b" become "a " and "b".
    std::size_t pendingSpace = kNoSpace;
    bool emitted = false;
    bool lastWasBreak = false;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (isLineBreak(runs[i], lineBreakNodeIDs)) {
            // The newline replaces whatever text the run had, and a space still waiting before it
            // is dropped.
            texts[i] = "\n";
            pendingSpace = kNoSpace;
            emitted = true;
            lastWasBreak = true;
            continue;
        }
        // Going byte by byte works for UTF-8, because the collapsed characters are ASCII and no
        // byte of a longer sequence equals one of them.
        for (char c : runs[i].text) {
            if (isCollapsibleWhiteSpace(c)) {
                if (pendingSpace == kNoSpace) pendingSpace = i;
                continue;
            }
            if (pendingSpace != kNoSpace) {
                if (emitted && !lastWasBreak) texts[pendingSpace] += ' ';
                pendingSpace = kNoSpace;
            }
            texts[i] += c;
            emitted = true;
            lastWasBreak = false;
        }
    }

    std::vector<InlineRun> display;
    display.reserve(runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        // Runs left without text are taken out, so that the pairs compared below really touch and
        // each has a first and a last character to read.
        if (texts[i].empty()) continue;
        InlineRun run{std::move(texts[i]), runs[i].styles, runs[i].evidence, runs[i].visibilityHints};
        display.push_back(std::move(run));
    }

    // Neighbours whose texts touch although they belong to different controls, or different navigation items,
    // would read as one word.
    for (std::size_t i = 1; i < display.size(); ++i) {
        const InlineRun& earlier = display[i - 1];
        InlineRun& later = display[i];
        // The group from the map comes before the run's own link id, so two runs of one navigation
        // item belong together even when their link ids differ.
        const std::string* earlierLink = groupOf(earlier, linkGroups);
        if (!earlierLink) earlierLink = linkNodeID(earlier);
        const std::string* laterLink = groupOf(later, linkGroups);
        if (!laterLink) laterLink = linkNodeID(later);
        const bool linksDiffer = separatingLinks && !sameKey(earlierLink, laterLink);
        const bool controlsDiffer = !sameKey(groupOf(earlier, controlGroups), groupOf(later, controlGroups));
        if (!linksDiffer && !controlsDiffer) continue;
        // A newline is white space as well, so no space is added next to a line break.
        if (quiverbed::isUnicodeWhiteSpace(lastScalar(earlier.text)) ||
            quiverbed::isUnicodeWhiteSpace(firstScalar(later.text))) {
            continue;
        }
        // The space goes in front of the later run. Its last character stays the same, so the
        // comparison with the run after it is not affected.
        later.text.insert(0, 1, ' ');
    }
    return display;
}


// --- Content items --------------------------------------------------------------------------------------------

std::string ReaderContentItem::id() const {
    if (auto image = asImage()) return image->image().id;
    const Block& part = std::get<Block>(value);
    if (part.segment == 0) return part.block().id;
    return part.block().id + "-part" + std::to_string(part.segment);
}

const EvidenceReference& ReaderContentItem::evidence() const {
    if (auto image = asImage()) return image->image().evidence;
    return std::get<Block>(value).block().evidence;
}

// An image is not cut into pieces and counts as segment 0.
std::int64_t ReaderContentItem::segment() const {
    auto part = asBlock();
    return part ? part->segment : 0;
}

namespace {

// As the largest value it sorts behind every real position, and it never lies strictly between two
// positions, so an image without a place splits no block.
constexpr std::int64_t kNoPosition = std::numeric_limits<std::int64_t>::max();

// Where an item goes: its node's place in document order, then the order it was produced in, which is also its
// index among the produced items (so the items themselves never move while sorting).
struct PositionedItem {
    std::int64_t position;
    std::size_t sequence;
};

// Blocks of these kinds stay visible without text, so their structure (a list item's marker, a table) shows.
bool showsWithoutText(const ContentBlock::Kind& kind) {
    return !std::holds_alternative<ContentBlock::Kind::Paragraph>(kind.value) &&
           !std::holds_alternative<ContentBlock::Kind::Preformatted>(kind.value) &&
           !std::holds_alternative<ContentBlock::Kind::Other>(kind.value);
}

// The argument gives only the type to look for; what it holds, such as the name in an Other, is
// not compared.
bool isKind(const ContentBlock& block, auto kind) {
    return std::holds_alternative<decltype(kind)>(block.kind.value);
}

// Nothing is put between the runs, so a query also finds a word that styling has cut into several
// runs.
std::string joinedText(const std::vector<InlineRun>& runs) {
    std::string text;
    for (const auto& run : runs) text += run.text;
    return text;
}

// Description and caption form one text with a space between them, so a query can match across the
// two.
std::string imageSearchText(const ImageOccurrence& image) {
    return readerDescription(image.alt) + " " + (image.caption ? **image.caption : std::string());
}

bool startsWith(const ChildPath& path, const ChildPath& prefix) { return path.startsWith(prefix); }

// Whether one of the sorted image positions lies strictly between the two positions.
bool imageBetween(const std::vector<std::int64_t>& imagePositions, std::int64_t after, std::int64_t before) {
    // The search passes over an image that stands at the first position itself. For a block
    // without runs the first position is the largest integer and the second the smallest, so
    // nothing is found.
    auto first = std::upper_bound(imagePositions.begin(), imagePositions.end(), after);
    return first != imagePositions.end() && *first < before;
}

using RunRange = std::pair<std::size_t, std::size_t>;

// A block's pieces as run ranges: a piece ends where an image lies between two runs; an image after the last run
// splits nothing.
std::vector<RunRange> pieceRanges(const std::vector<std::int64_t>& runPositions,
                                  const std::vector<std::int64_t>& imagePositions) {
    // Starts with one piece that holds every run and shortens it at each cut. Runs at 5, 8 and 12
    // with an image at 10 give {0, 2} and {2, 3}. Several images in the same gap cut once, and a
    // block without runs gives the single piece {0, 0}.
    std::vector<RunRange> pieces = {{0, runPositions.size()}};
    for (std::size_t i = 0; i + 1 < runPositions.size(); ++i) {
        // Neighbours that share a position, or whose positions descend, are not cut.
        if (runPositions[i] < runPositions[i + 1] && imageBetween(imagePositions, runPositions[i], runPositions[i + 1])) {
            pieces.back().second = i + 1;
            pieces.emplace_back(i + 1, runPositions.size());
        }
    }
    return pieces;
}

// Only the runs in the range are copied; id, kind and evidence stay those of the block, so all of
// its pieces have the same element.
std::shared_ptr<const ContentBlock> pieceOf(const ContentBlock& block, const RunRange& range) {
    std::vector<InlineRun> runs(block.runs.begin() + static_cast<std::ptrdiff_t>(range.first),
                                block.runs.begin() + static_cast<std::ptrdiff_t>(range.second));
    return std::make_shared<const ContentBlock>(ReaderPresentation::withRuns(block, std::move(runs)));
}

// The piece made when the order was gathered, or a new one when this filter's images cut the block elsewhere.
std::shared_ptr<const ContentBlock> sharedPiece(const ReaderContentOrder::BlockEntry& entry, const RunRange& range) {
    for (const auto& piece : entry.pieces) {
        if (piece.begin == range.first && piece.end == range.second) return piece.block;
    }
    return pieceOf(*entry.block, range);
}

}  // namespace

// The callers decide through shareBlock and shareImage whether entries point into the snapshot or
// hold copies. Without a document each position is kNoPosition: no block is cut and no image
// counts as main content, while blocks are still marked by their ids.
template <typename ShareBlock, typename ShareImage>
void ReaderContentOrder::gather(const PageSnapshot& snapshot, const ParsedDocument* document, ShareBlock shareBlock,
                                ShareImage shareImage, const std::stop_token& stop) {
    quiverbed::PeriodicStopCheck stopCheck(stop);
    IDSet mainBlockIDs;
    // Without main content both sets of ids stay empty, and a list limited to the main content has
    // no items.
    if (snapshot.mainContent) {
        mainBlockIDs.insert(snapshot.mainContent->blockIDs.begin(), snapshot.mainContent->blockIDs.end());
    }
    IDSet mainNodeIDs;
    // Blocks belong to the main content by id, but images by where they stand. This collects the
    // elements of the main blocks, against which each image's ancestors are checked below.
    for (const auto& block : snapshot.blocks) {
        stopCheck.step();
        if (!mainBlockIDs.contains(block.id)) continue;
        if (auto dom = domReference(block.evidence)) mainNodeIDs.insert(dom->nodeID);
    }
    IDSet lineBreakNodeIDs;
    std::optional<DocumentNodes> nodes;
    if (document) {
        nodes.emplace(*document);
        for (const auto& node : document->nodes) {
            stopCheck.step();
            if (node.name == "br") lineBreakNodeIDs.emplace(node.id);
        }
    }
    auto position = [&](const EvidenceReference& evidence) -> std::int64_t {
        auto dom = domReference(evidence);
        if (!nodes || !dom) return kNoPosition;
        auto found = nodes->position(dom->nodeID);
        return found ? static_cast<std::int64_t>(*found) : kNoPosition;
    };
    auto subtreeEnd = [&](std::int64_t position) {
        // A real position comes only from a document, so the pointer is set whenever the code gets
        // past this test.
        if (position == kNoPosition) return kNoPosition;
        return static_cast<std::int64_t>(
            document->positions.subtreeEnd(static_cast<quiverbed::ParsedNodePositions::Position>(position)));
    };

    // All of the page's images take part here, whatever a filter hides later. The pieces made
    // below thus fit a list that shows every image; a list with fewer of them can need other cuts,
    // which sharedPiece makes when asked.
    std::vector<std::int64_t> imagePositions;
    imagePositions.reserve(snapshot.images.size());
    for (const auto& image : snapshot.images) imagePositions.push_back(position(image.evidence));
    std::sort(imagePositions.begin(), imagePositions.end());

    blocks.reserve(snapshot.blocks.size());
    for (const auto& block : snapshot.blocks) {
        stopCheck.step();
        const std::int64_t at = position(block.evidence);
        BlockEntry entry{
            .block = shareBlock(block),
            .position = at,
            .subtreeEnd = subtreeEnd(at),
            .kind = {.table = isKind(block, ContentBlock::Kind::Table{}),
                     .other = isKind(block, ContentBlock::Kind::Other{}),
                     .preformatted = isKind(block, ContentBlock::Kind::Preformatted{}),
                     .showsWithoutText = showsWithoutText(block.kind)},
            .runPositions = {},
            .runShowsText = {},
            .lowestRunPosition = kNoPosition,
            .highestRunPosition = std::numeric_limits<std::int64_t>::min(),
            .anyRunShowsText = false,
            .textIsBlank = std::all_of(block.runs.begin(), block.runs.end(),
                                       [](const InlineRun& run) { return quiverbed::isBlank(run.text); }),
            .inMainContent = mainBlockIDs.contains(block.id),
            .pieces = {}};
        entry.runPositions.reserve(block.runs.size());
        entry.runShowsText.reserve(block.runs.size());
        for (const auto& run : block.runs) {
            const std::int64_t runPosition = position(run.evidence);
            entry.runPositions.push_back(runPosition);
            // The two bounds start out reversed, at the largest and the smallest value, so the
            // first run sets both and a block without runs keeps a range in which no image can
            // lie.
            entry.lowestRunPosition = std::min(entry.lowestRunPosition, runPosition);
            entry.highestRunPosition = std::max(entry.highestRunPosition, runPosition);
            // What inline text assembly keeps of a run: a line break, or any character white space collapsing keeps.
            const bool showsText = isLineBreak(run, lineBreakNodeIDs) ||
                                   std::any_of(run.text.begin(), run.text.end(),
                                               [](char c) { return !isCollapsibleWhiteSpace(c); });
            entry.runShowsText.push_back(showsText);
            entry.anyRunShowsText = entry.anyRunShowsText || showsText;
        }
        // A quick test on the outer bounds, so that only blocks with an image in their range are
        // walked run by run. The walk may still give a single piece, for instance when the runs at
        // 12 and 5 stand in descending order around an image at 8.
        if (imageBetween(imagePositions, entry.lowestRunPosition, entry.highestRunPosition)) {
            for (const auto& range : pieceRanges(entry.runPositions, imagePositions)) {
                entry.pieces.push_back({range.first, range.second, pieceOf(block, range)});
            }
        }
        blocks.push_back(std::move(entry));
    }

    // An image is in the main content when its node or an ancestor is the element of a main-content block.
    auto insideMainContent = [&](const ImageOccurrence& image) {
        auto dom = domReference(image.evidence);
        if (!nodes || !dom) return false;
        return nodes->selfOrAncestor(document->positions.position(dom->nodeID),
                                     [&](const ParsedNode& node) { return mainNodeIDs.contains(std::string(node.id)); });
    };
    images.reserve(snapshot.images.size());
    for (const auto& image : snapshot.images) {
        stopCheck.step();
        const std::int64_t at = position(image.evidence);
        images.push_back({shareImage(image), at, subtreeEnd(at), insideMainContent(image)});
    }
}

ReaderContentOrder::ReaderContentOrder(std::shared_ptr<const PageSnapshot> snapshot, const ParsedDocument* document,
                                       const std::stop_token& stop) {
    // These shared pointers own the snapshot as a whole while pointing at one block or image in
    // it, so no content is copied apart from the pieces of blocks that are cut.
    gather(
        *snapshot, document,
        [&](const ContentBlock& block) { return std::shared_ptr<const ContentBlock>(snapshot, &block); },
        [&](const ImageOccurrence& image) { return std::shared_ptr<const ImageOccurrence>(snapshot, &image); }, stop);
}

ReaderContentOrder::ReaderContentOrder(const PageSnapshot& snapshot, const ParsedDocument* document) {
    // The empty stop token never asks for a stop, so this form gathers to the end.
    gather(
        snapshot, document, [](const ContentBlock& block) { return std::make_shared<const ContentBlock>(block); },
        [](const ImageOccurrence& image) { return std::make_shared<const ImageOccurrence>(image); }, {});
}

// The values are matched to the fields by order, so this list must follow the order in which
// ContentBlock declares them.
ContentBlock ReaderPresentation::withRuns(const ContentBlock& block, std::vector<InlineRun> runs) {
    return ContentBlock{block.id,   block.parentID,        block.kind, std::move(runs),
                        block.attributes, block.visibilityHints, block.evidence};
}

// The query is lower-cased once here, however many texts it is tried on.
FindText::FindText(std::string_view query) : lowered_(quiverbed::toLowercase(query)), empty_(query.empty()) {}

bool FindText::matches(std::string_view text) const {
    return empty_ || matchesLowercased(quiverbed::toLowercase(text));
}

// The text must have been lower-cased the same way as the query; capitals left in it would not
// match. An empty query matches any text.
bool FindText::matchesLowercased(std::string_view loweredText) const {
    return empty_ || loweredText.find(lowered_) != std::string_view::npos;
}

std::vector<ReaderContentItem> ReaderPresentation::items(const PageSnapshot& snapshot, const ParsedDocument* document,
                                                         bool mainOnly, const std::string& query) {
    // The reference does not keep the snapshot alive, so this picks the constructor that copies,
    // and the items can outlast both the snapshot and this temporary order.
    return items(ReaderContentOrder(snapshot, document), mainOnly, query);
}

namespace {

// The items of the order with the places of their elements, in document order.
std::vector<ReaderPlacedItem> itemsOfOrder(const ReaderContentOrder& order, bool mainOnly, const std::string& query) {
    const FindText findText(query);

    // Images first: their positions are where blocks split.
    std::vector<const ReaderContentOrder::ImageEntry*> images;
    // An image that the filter leaves out splits nothing: the text on either side of it stays in
    // one item.
    for (const auto& entry : order.images) {
        if (mainOnly && !entry.inMainContent) continue;
        if (!findText.empty() && !findText.matches(imageSearchText(*entry.image))) continue;
        images.push_back(&entry);
    }
    std::stable_sort(images.begin(), images.end(), [](const auto* a, const auto* b) { return a->position < b->position; });
    std::vector<std::int64_t> imagePositions;
    imagePositions.reserve(images.size());
    for (const auto* entry : images) imagePositions.push_back(entry->position);

    std::vector<PositionedItem> positioned;
    std::vector<ReaderPlacedItem> produced;
    positioned.reserve(order.blocks.size() + images.size());
    produced.reserve(order.blocks.size() + images.size());
    // The first argument is where the item sorts, and place is where its element stands. A block
    // with text sorts by its first run, so for a paragraph at 3 that holds an image at 4 and text
    // at 5, the image is listed before the text.
    auto produce = [&](std::int64_t at, ReaderContentItem item, const ReaderItemPlace& place) {
        positioned.push_back({at, produced.size()});
        produced.push_back({std::move(item), place});
    };
    for (const auto& entry : order.blocks) {
        if (mainOnly && !entry.inMainContent) continue;
        const ReaderItemPlace place{entry.position, entry.subtreeEnd, entry.kind.table};
        const auto& runPositions = entry.runPositions;
        if (runPositions.empty()) {
            // A block without runs has no text that a query could match, so it is listed only when
            // nothing is searched for.
            if (query.empty() && entry.kind.showsWithoutText) {
                produce(entry.position, {ReaderContentItem::Block{entry.block, 0}}, place);
            }
            continue;
        }
        if (entry.textIsBlank && entry.kind.other) continue;
        // The query is tried on the whole block before it is cut, so all its kept pieces are
        // listed even if only one of them holds the match.
        if (!findText.empty() && !findText.matches(joinedText(entry.block->runs))) continue;

        // Most blocks have no image among their runs and show text: one piece, the whole block.
        if (entry.anyRunShowsText && !imageBetween(imagePositions, entry.lowestRunPosition, entry.highestRunPosition)) {
            produce(runPositions.front(), {ReaderContentItem::Block{entry.block, 0}}, place);
            continue;
        }

        const ContentBlock& block = *entry.block;
        std::vector<RunRange> kept;
        // A piece whose runs show no text is dropped, since it would come out empty once white
        // space is collapsed. Preformatted blocks keep such pieces.
        for (const auto& [begin, end] : pieceRanges(runPositions, imagePositions)) {
            if (entry.kind.preformatted ||
                std::any_of(entry.runShowsText.begin() + static_cast<std::ptrdiff_t>(begin),
                            entry.runShowsText.begin() + static_cast<std::ptrdiff_t>(end),
                            [](bool shows) { return shows; })) {
                kept.emplace_back(begin, end);
            }
        }
        // No run shows text here. A block whose structure matters is still listed, stripped of its
        // runs and sorted by its own element, as there is no shown run to sort by.
        if (kept.empty()) {
            if (entry.kind.showsWithoutText) {
                produce(entry.position, ReaderContentItem::block(ReaderPresentation::withRuns(block, {}), 0), place);
            }
            continue;
        }
        // Reached when an image lies within the bounds but between no ascending neighbours, or
        // when a preformatted block shows no text. The gathered block is shared as it is.
        if (kept.size() == 1 && kept.front().first == 0 && kept.front().second == block.runs.size()) {
            produce(runPositions.front(), {ReaderContentItem::Block{entry.block, 0}}, place);
            continue;
        }
        std::int64_t segment = 0;
        // Only kept pieces are numbered: if the middle one of three shows no text, the outer two
        // become segments 0 and 1. Each piece sorts by its own first run, while all of them carry
        // the block's place.
        for (const auto& range : kept) {
            produce(runPositions[range.first], {ReaderContentItem::Block{sharedPiece(entry, range), segment++}}, place);
        }
    }
    // Marks where the blocks end and the images begin, so it has to be taken before the first
    // image is produced.
    const auto blockItems = static_cast<std::ptrdiff_t>(positioned.size());
    for (const auto* entry : images) {
        produce(entry->position, {ReaderContentItem::Image{entry->image}},
                {entry->position, entry->subtreeEnd, false});
    }

    // Blocks were produced in snapshot order, which is nearly always document order, and images sorted: sorting
    // the blocks where needed and merging gives the order of position, then sequence, without a full sort. Both
    // sorts keep the sequence order of equal positions.
    auto byPosition = [](const PositionedItem& a, const PositionedItem& b) { return a.position < b.position; };
    const auto firstImage = positioned.begin() + blockItems;
    if (!std::is_sorted(positioned.begin(), firstImage, byPosition)) {
        std::stable_sort(positioned.begin(), firstImage, byPosition);
    }
    // Blocks at 5 and 12 and an image at 8 come out as 5, 8, 12. At equal positions the merge
    // takes the block first, which also puts blocks without a place before images without one.
    std::inplace_merge(positioned.begin(), firstImage, positioned.end(), byPosition);
    std::vector<ReaderPlacedItem> result;
    result.reserve(positioned.size());
    // Each sequence number occurs once, so no produced item is moved from twice.
    for (const auto& entry : positioned) result.push_back(std::move(produced[entry.sequence]));
    return result;
}

// What the top-level rule reads of an item, however its element is placed.
template <typename Place>
struct TopLevelCandidate {
    const Place* place;  // null for an item without a place
    bool table;
    std::int64_t segment;
};

// The top-level rule, for any placing of elements that sorts as document order does (`before`) and tells when one
// element lies in another's subtree without being it (`strictlyEncloses`). Whether each candidate is kept: not
// the pieces of a table after its first, nor what lies in a listed table; items without a place always stay.
template <typename Place, typename Before, typename StrictlyEncloses>
std::vector<bool> keptAtTopLevel(const std::vector<TopLevelCandidate<Place>>& candidates, Before before,
                                 StrictlyEncloses strictlyEncloses) {
    // Only tables among the candidates count: a table that the filter left out does not hide what
    // lies in it.
    std::vector<const Place*> tables;
    for (const auto& candidate : candidates) {
        if (candidate.table && candidate.place) tables.push_back(candidate.place);
    }
    std::sort(tables.begin(), tables.end(), [&](const Place* a, const Place* b) { return before(*a, *b); });
    // Only the outermost tables matter: whatever lies in a nested table lies in its outer one as well. Sorted,
    // their subtrees do not overlap, so the one that can hold an element is the last one not after it.
    std::vector<const Place*> outermost;
    for (const Place* table : tables) {
        // In sorted order, "not before" can only mean the same place, as with two pieces of one
        // table. The subtrees [10, 50), [10, 50), [20, 30) and [60, 80) leave [10, 50) and [60,
        // 80).
        const bool nested = !outermost.empty() && (!before(*outermost.back(), *table) ||
                                                    strictlyEncloses(*outermost.back(), *table));
        if (!nested) outermost.push_back(table);
    }
    auto insideTable = [&](const Place& place) {
        // With the tables [10, 50) and [60, 80), an element at 25 stops the search at the second
        // one, and the table before it encloses the element. A table finds itself here, and the
        // strict test keeps it from counting as inside itself.
        auto after = std::upper_bound(outermost.begin(), outermost.end(), &place,
                                      [&](const Place* a, const Place* b) { return before(*a, *b); });
        return after != outermost.begin() && strictlyEncloses(**(after - 1), place);
    };

    std::vector<bool> kept;
    kept.reserve(candidates.size());
    for (const auto& candidate : candidates) {
        kept.push_back(!(candidate.table && candidate.segment > 0) &&
                       !(candidate.place && insideTable(*candidate.place)));
    }
    return kept;
}

// kept[i] decides about items[i], so both must have the same length. Through project the list can
// hold placed items, pointers or the items themselves, and the result gets copies.
template <typename Item, typename Project>
std::vector<ReaderContentItem> keptItems(const std::vector<Item>& items, const std::vector<bool>& kept,
                                         Project project) {
    std::vector<ReaderContentItem> result;
    result.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (kept[i]) result.push_back(project(items[i]));
    }
    return result;
}

}  // namespace

// Evidence outside the DOM and a node unknown to the positions give the same unplaced result,
// which still tells whether the item is a table.
ReaderItemPlace ReaderItemPlace::of(const EvidenceReference& evidence, bool table,
                                    const quiverbed::ParsedNodePositions& positions) {
    auto dom = domReference(evidence);
    const auto found = dom ? positions.position(dom->nodeID) : quiverbed::ParsedNodePositions::kNone;
    if (found == quiverbed::ParsedNodePositions::kNone) return {kNoPosition, kNoPosition, table};
    return {static_cast<std::int64_t>(found), static_cast<std::int64_t>(positions.subtreeEnd(found)), table};
}

bool ReaderItemPlace::placed() const { return position != kNoPosition; }

// The end is exclusive: a place from 10 to 20 encloses 11 to 19, but neither 10 nor 20. An
// unplaced item encloses nothing and is enclosed by nothing, since its position is the largest
// integer.
bool ReaderItemPlace::strictlyEncloses(const ReaderItemPlace& other) const {
    return position < other.position && other.position < subtreeEnd;
}

std::vector<ReaderContentItem> ReaderPresentation::items(const ReaderContentOrder& order, bool mainOnly,
                                                         const std::string& query) {
    auto placed = itemsOfOrder(order, mainOnly, query);
    std::vector<ReaderContentItem> result;
    result.reserve(placed.size());
    for (auto& entry : placed) result.push_back(std::move(entry.item));
    return result;
}

std::vector<ReaderPlacedItem> ReaderPresentation::placedItems(const ReaderContentOrder& order, bool mainOnly,
                                                              const std::string& query) {
    return itemsOfOrder(order, mainOnly, query);
}

std::vector<ReaderContentItem> ReaderPresentation::topLevelItems(const std::vector<ReaderPlacedItem>& items) {
    std::vector<TopLevelCandidate<ReaderItemPlace>> candidates;
    candidates.reserve(items.size());
    for (const auto& entry : items) {
        // The candidate points at the place inside items, which must stay unchanged until the rule
        // has run; an unplaced item is passed as null.
        candidates.push_back({entry.place.placed() ? &entry.place : nullptr, entry.place.table, entry.item.segment()});
    }
    const auto kept = keptAtTopLevel(
        candidates, [](const ReaderItemPlace& a, const ReaderItemPlace& b) { return a.position < b.position; },
        [](const ReaderItemPlace& outer, const ReaderItemPlace& inner) { return outer.strictlyEncloses(inner); });
    return keptItems(items, kept, [](const ReaderPlacedItem& entry) { return entry.item; });
}

std::vector<ReaderContentItem> ReaderPresentation::topLevelItems(const std::vector<ReaderContentItem>& items,
                                                                 const std::optional<EvidenceReference>& root) {
    std::vector<const ReaderContentItem*> scoped;
    // No root means the whole list, but a root outside the DOM leaves the list empty. The prefix
    // test below lets the root's own items through along with those inside it.
    if (!root) {
        scoped.reserve(items.size());
        for (const auto& item : items) scoped.push_back(&item);
    } else if (auto rootDOM = domReference(*root)) {
        for (const auto& item : items) {
            auto dom = domReference(item.evidence());
            if (dom && startsWith(dom->childPath, rootDOM->childPath)) scoped.push_back(&item);
        }
    }

    // Child paths sort as document order; a path lies in a table when the table's path is a proper prefix of it.
    using Path = std::vector<std::int64_t>;
    // Given its full size at once, so that it never reallocates and the candidates' pointers into
    // it stay valid.
    std::vector<Path> paths(scoped.size());
    std::vector<TopLevelCandidate<Path>> candidates;
    candidates.reserve(scoped.size());
    for (std::size_t i = 0; i < scoped.size(); ++i) {
        const ReaderContentItem& item = *scoped[i];
        auto dom = domReference(item.evidence());
        if (dom) paths[i] = dom->childPath.indexes();
        auto part = item.asBlock();
        candidates.push_back({dom ? &paths[i] : nullptr, part && isKind(part->block(), ContentBlock::Kind::Table{}),
                              item.segment()});
    }
    // The default order puts a path directly before those it begins: [1,2], then [1,2,0], then
    // [1,3]. Of these, [1,2] encloses only [1,2,0], and the size test keeps equal paths from
    // enclosing each other.
    const auto kept = keptAtTopLevel(candidates, std::less<Path>(), [](const Path& outer, const Path& inner) {
        return outer.size() < inner.size() && std::equal(outer.begin(), outer.end(), inner.begin());
    });
    return keptItems(scoped, kept, [](const ReaderContentItem* item) { return *item; });
}

std::vector<ReaderContentItem> ReaderPresentation::tableItems(const ContentBlock& table,
                                                              const std::vector<ReaderContentItem>& items,
                                                              const PageSnapshot& snapshot) {
    auto tableDOM = domReference(table.evidence);
    if (!tableDOM) return {};
    // The rows are taken from the snapshot and not from the items, so a row that a filter left out
    // still claims what lies in it.
    std::vector<const ChildPath*> rowPaths;
    for (const auto& block : snapshot.blocks) {
        if (block.parentID != table.id || !isKind(block, ContentBlock::Kind::TableRow{})) continue;
        if (auto dom = domReference(block.evidence)) rowPaths.push_back(&dom->childPath);
    }

    std::vector<ReaderContentItem> kept;
    for (const auto& item : items) {
        auto dom = domReference(item.evidence());
        if (!dom || !startsWith(dom->childPath, tableDOM->childPath)) continue;
        // The prefix test is true for the row's own path too, so the row's item is left out
        // together with its contents.
        if (std::any_of(rowPaths.begin(), rowPaths.end(),
                        [&](const auto* row) { return startsWith(dom->childPath, *row); })) {
            continue;
        }
        auto part = item.asBlock();
        if (part && part->block().id == table.id) {
            // The table's own text reads as its caption; without text it adds nothing beside its rows.
            if (part->block().runs.empty()) continue;
            ContentBlock caption = part->block();
            // The change of kind is needed for the last step: while it counted as a table, it
            // would make the top-level rule drop every other item kept here.
            caption.kind = ContentBlock::Kind{ContentBlock::Kind::Other{"caption"}};
            kept.push_back(ReaderContentItem::block(std::move(caption), part->segment));
            continue;
        }
        kept.push_back(item);
    }
    // The items are already limited to the table, so no root is given. The rule still matters for
    // a nested table outside the rows, which stays while the items inside it go.
    return topLevelItems(kept, std::nullopt);
}

}  // namespace quiverleaf
