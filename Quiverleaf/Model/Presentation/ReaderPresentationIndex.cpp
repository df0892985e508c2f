/*
 * Fills the lookup tables in one go, in the constructor. A single pass over the parsed nodes
 * passes each node's enclosing navigation item, form control and navigation state down from its
 * parent. The passes over the snapshot's blocks then build on one another: the first makes the id
 * and child maps and gives list items a bullet, and the later ones use those maps to number
 * ordered lists, pair items with their text and find tables with spans. So the order of the passes
 * matters.
 */
#include "Quiverleaf/Model/Presentation/ReaderPresentationIndex.h"

#include <algorithm>
#include <array>
#include <limits>

#include "QuiverbedCore/System/CancellationError.h"
#include "QuiverbedCore/Text/Unicode.h"
#include "Quiverleaf/Model/Presentation/DOMEvidence.h"
#include "Quiverleaf/Model/Presentation/ListItemLines.h"
#include "Quiverleaf/Model/Presentation/ListNumbering.h"

namespace quiverleaf {

using quiverbed::ParsedNode;
using ListNumbering::isListItem;
using ListNumbering::isOrderedList;
using ListNumbering::kBullet;
using ListNumbering::orderedListMarkers;

namespace {

// Compared exactly as written, so a node name matches only in lower case; role tokens are
// lower-cased before they get here.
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
    // The pieces are copied into strings because the lowered text they are cut from ends with this
    // function.
    for (auto token : quiverbed::splitAtUnicodeWhiteSpace(lowered)) tokens.emplace_back(token);
    return tokens;
}

bool hasToken(const std::vector<std::string>& tokens, std::string_view wanted) {
    return std::find(tokens.begin(), tokens.end(), wanted) != tokens.end();
}

bool isNavigationNode(const ParsedNode& node, const std::vector<std::string>& roles) {
    return node.name == "nav" || hasToken(roles, "navigation");
}

bool isNavLandmark(const ContentBlock& block) {
    auto landmark = std::get_if<ContentBlock::Kind::Landmark>(&block.kind.value);
    return landmark && landmark->name == "nav";
}

}  // namespace

ReaderPresentationIndex::ReaderPresentationIndex(const PageSnapshot& snapshot, const ParsedDocument* document,
                                                 const std::stop_token& stop) {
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

            // Parents are found by position, so the entries below are read by index and not by
            // node id. The positions' own "no parent" value is turned into the local kNone that
            // the tests below compare with.
            const auto up = document->positions.parent(static_cast<quiverbed::ParsedNodePositions::Position>(i));
            const std::size_t parent = up == quiverbed::ParsedNodePositions::kNone ? kNone : up;
            const auto roles = roleTokens(node);
            // A node that qualifies itself replaces what it would inherit, so the innermost one
            // wins: in li > a > span, the li maps to itself, and both the a and the span map to
            // the a.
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
            // Unlike the two item lookups, this only spreads downwards: once an ancestor is
            // navigation, every node below it is too.
            insideNavigation[i] = isNavigationNode(node, roles) || (parent != kNone && insideNavigation[parent]);

            if (navigationItem[i] != kNone) navigationItemIDs.emplace(node.id, document->nodes[navigationItem[i]].id);
            if (formControl[i] != kNone) formControlItemIDs.emplace(node.id, document->nodes[formControl[i]].id);
            // The set holds views of the ids in the document's nodes, which is enough because it
            // is used only within this constructor.
            if (insideNavigation[i]) navigationNodes.insert(node.id);
        }
    }

    for (const auto& block : snapshot.blocks) {
        stopCheck.step();
        // The key is a view of the block's own id, so it depends on the snapshot staying alive
        // just as the pointer does.
        blocksByID.try_emplace(block.id, &block);
        if (block.parentID) childrenByParent[*block.parentID].push_back(&block);
        if (isNavLandmark(block)) {
            navigationBlockIDs.insert(block.id);
            continue;
        }
        // A starting value for every list item; the next pass overwrites it for items directly
        // under an ordered list, and the rest keep the bullet.
        if (isListItem(block)) listMarkers[block.id] = kBullet;
        if (auto dom = domReference(block.evidence); dom && navigationNodes.contains(dom->nodeID)) {
            navigationBlockIDs.insert(block.id);
        }
    }

    // A pass of its own, because a list's children are all known only once every block has been
    // seen.
    for (const auto& list : snapshot.blocks) {
        stopCheck.step();
        if (!isOrderedList(list)) continue;
        // Other children of the list are left out, so they take no number: with item, paragraph,
        // item, the second item is at index 1 and gets the second marker.
        std::vector<const ContentBlock*> items;
        if (auto children = childrenByParent.find(list.id); children != childrenByParent.end()) {
            for (const ContentBlock* child : children->second) {
                if (isListItem(*child)) items.push_back(child);
            }
        }
        // One marker is read for each item by index, so the result must hold at least items.size()
        // entries.
        const auto markers = orderedListMarkers(list, items.size(), items);
        for (std::size_t i = 0; i < items.size(); ++i) listMarkers[items[i]->id] = markers[i];
    }

    for (const auto& link : snapshot.links) {
        stopCheck.step();
        linksByID.emplace(link.id, &link);
    }
    // The periodic check may not have looked since the stop was requested, and the two steps below
    // take no stop token.
    quiverbed::throwIfStopRequested(stop);
    // Needs blocksByID complete, as does the table search after it.
    pairListItemsWithTheirText(snapshot);
    findTablesWithSpans(snapshot);
}

void ReaderPresentationIndex::findTablesWithSpans(const PageSnapshot& snapshot) {
    // The attribute's presence is enough and its value isn't read, so colspan="1" counts as well.
    auto declaresSpan = [](const ContentBlock& block) {
        return std::any_of(block.attributes.begin(), block.attributes.end(), [](const auto& attribute) {
            return attribute.name == "colspan" || attribute.name == "rowspan";
        });
    };
    for (const auto& block : snapshot.blocks) {
        if (!declaresSpan(block)) continue;
        // Up the block's ancestors to every table around it. A table found marked had its own ancestors marked
        // with it; a damaged page's parent ids must not keep the walk going for ever.
        const ContentBlock* current = &block;
        // Parent ids that form a loop without a table would never reach the break below, so the
        // count ends the walk: with 3 blocks, after at most 4 visits.
        for (std::size_t steps = 0; current && steps <= snapshot.blocks.size(); ++steps) {
            // The walk goes on past a newly marked table, so a span in a nested table marks the
            // outer one too. A second such cell stops at the inner table, where the insert finds
            // it already there.
            if (std::holds_alternative<ContentBlock::Kind::Table>(current->kind.value) &&
                !tablesWithSpans.insert(current->id).second) {
                break;
            }
            if (!current->parentID) break;
            auto parent = blocksByID.find(*current->parentID);
            // A parent id that names no block ends the walk like a missing one, and the tables
            // marked so far stay marked.
            current = parent == blocksByID.end() ? nullptr : parent->second;
        }
    }
}

void ReaderPresentationIndex::pairListItemsWithTheirText(const PageSnapshot& snapshot) {
    auto lines = ReaderPresentation::listItemLines(snapshot.blocks, blocksByID);
    listItemTextBlocks = std::move(lines.textBlocks);
    textBlockListItems = std::move(lines.listItems);
}

}  // namespace quiverleaf
