/*
 * Builds the list of content items from a page's order and narrows it to what is drawn at the top
 * level or inside one table beside its rows. The items functions drop the places that placedItems
 * worked out, so topLevelItems here compares the child paths in the items' evidence instead.
 * tableItems collects what lies in the table but outside its rows, then passes it through
 * topLevelItems to leave out the contents of nested tables.
 */
#include "Quiverleaf/Model/Presentation/ReaderContentItems.h"

#include <algorithm>
#include <functional>

#include "Quiverleaf/Model/Presentation/DOMEvidence.h"
#include "Quiverleaf/Model/Presentation/PlacedContentItems.h"
#include "Quiverleaf/Model/Presentation/TopLevelRule.h"

namespace quiverleaf {

using quiverbed::ChildPath;

namespace {

// The argument just carries a type; its value is never looked at, so an empty Kind::Table{} is
// enough to ask for a table.
bool isKind(const ContentBlock& block, auto kind) {
    return std::holds_alternative<decltype(kind)>(block.kind.value);
}

bool startsWith(const ChildPath& path, const ChildPath& prefix) { return path.startsWith(prefix); }

}  // namespace

std::vector<ReaderContentItem> ReaderPresentation::items(const PageSnapshot& snapshot, const ParsedDocument* document,
                                                         bool mainOnly, const std::string& query) {
    // The order is a temporary, but the items share ownership of its blocks and images and so
    // outlive it.
    return items(ReaderContentOrder(snapshot, document), mainOnly, query);
}

std::vector<ReaderContentItem> ReaderPresentation::items(const ReaderContentOrder& order, bool mainOnly,
                                                         const std::string& query) {
    auto placed = placedItems(order, mainOnly, query);
    std::vector<ReaderContentItem> result;
    result.reserve(placed.size());
    for (auto& entry : placed) result.push_back(std::move(entry.item));
    return result;
}

std::vector<ReaderContentItem> ReaderPresentation::topLevelItems(const std::vector<ReaderContentItem>& items,
                                                                 const std::optional<EvidenceReference>& root) {
    std::vector<const ReaderContentItem*> scoped;
    // Without a root the whole list is in scope. A root that has no DOM reference leaves nothing
    // in scope, and the result is empty.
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
    // Sized in full before the loop, because the candidates keep pointers to these elements and
    // growing the vector would move them.
    std::vector<Path> paths(scoped.size());
    std::vector<TopLevelRule::Candidate<Path>> candidates;
    candidates.reserve(scoped.size());
    for (std::size_t i = 0; i < scoped.size(); ++i) {
        const ReaderContentItem& item = *scoped[i];
        auto dom = domReference(item.evidence());
        if (dom) paths[i] = dom->childPath.indexes();
        auto part = item.asBlock();
        candidates.push_back({dom ? &paths[i] : nullptr, part && isKind(part->block(), ContentBlock::Kind::Table{}),
                              item.segment()});
    }
    const auto kept = TopLevelRule::keptAtTopLevel(candidates, std::less<Path>(), [](const Path& outer, const Path& inner) {
        // The path 0,2 encloses 0,2,1 but neither itself nor 0,3. The size test must come first,
        // as std::equal would otherwise read past the end of a shorter inner path.
        return outer.size() < inner.size() && std::equal(outer.begin(), outer.end(), inner.begin());
    });
    return TopLevelRule::keptItems(scoped, kept, [](const ReaderContentItem* item) { return *item; });
}

std::vector<ReaderContentItem> ReaderPresentation::tableItems(const ContentBlock& table,
                                                              const std::vector<ReaderContentItem>& items,
                                                              const PageSnapshot& snapshot) {
    auto tableDOM = domReference(table.evidence);
    if (!tableDOM) return {};
    std::vector<const ChildPath*> rowPaths;
    for (const auto& block : snapshot.blocks) {
        // Rows count when their parent is this very table, so the rows of a nested table don't
        // hide anything here.
        if (block.parentID != table.id || !isKind(block, ContentBlock::Kind::TableRow{})) continue;
        if (auto dom = domReference(block.evidence)) rowPaths.push_back(&dom->childPath);
    }

    std::vector<ReaderContentItem> kept;
    for (const auto& item : items) {
        auto dom = domReference(item.evidence());
        if (!dom || !startsWith(dom->childPath, tableDOM->childPath)) continue;
        if (std::any_of(rowPaths.begin(), rowPaths.end(),
                        [&](const auto* row) { return startsWith(dom->childPath, *row); })) {
            continue;
        }
        auto part = item.asBlock();
        if (part && part->block().id == table.id) {
            // The table's own text reads as its caption; without text it adds nothing beside its rows.
            if (part->block().runs.empty()) continue;
            ContentBlock caption = part->block();
            // The kind must change: as a table, this item would enclose the others by its path,
            // and the last step would drop them as its contents.
            caption.kind = ContentBlock::Kind{ContentBlock::Kind::Other{"caption"}};
            kept.push_back(ReaderContentItem::block(std::move(caption), part->segment));
            continue;
        }
        kept.push_back(item);
    }
    return topLevelItems(kept, std::nullopt);
}

}  // namespace quiverleaf
