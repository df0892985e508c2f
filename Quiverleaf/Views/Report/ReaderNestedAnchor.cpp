/*
 * Keeps a row's anchors in two ways: ids with their widgets, and holders that answer for items
 * built later. Both public lookups go through locate(), which descends from holder to built item.
 */
#include "Quiverleaf/Views/Report/ReaderNestedAnchor.h"

namespace quiverleaf {

void ReaderNestedAnchors::add(const std::string& id, Gtk::Widget& widget) { marks_.emplace(id, &widget); }

void ReaderNestedAnchors::addHolder(Gtk::Widget& widget, NestedAnchorHolder& holder) {
    holders_.emplace_back(&widget, &holder);
}

void ReaderNestedAnchors::rename(const IDRenaming& renaming) {
    // Map keys cannot be changed in place, so a new map is filled; should two ids become equal,
    // one widget is kept.
    std::unordered_map<std::string, Gtk::Widget*> marks;
    for (const auto& [id, widget] : marks_) {
        auto renamed = id;
        renaming.apply(renamed);
        marks.emplace(std::move(renamed), widget);
    }
    marks_ = std::move(marks);
    for (const auto& [widget, holder] : holders_) holder->renameAnchors(renaming);
}

void ReaderNestedAnchors::clear() {
    marks_.clear();
    holders_.clear();
}

ReaderNestedAnchors::Located ReaderNestedAnchors::locate(const std::string& id) const {
    if (const auto mark = marks_.find(id); mark != marks_.end()) return {mark->second, std::nullopt};
    for (const auto& [widget, holder] : holders_) {
        const auto held = holder->heldAnchor(id);
        if (!held) continue;
        if (!held->built) return {nullptr, Expected{widget, held->expected}};
        // The first holder that claims the id settles the search, even if the item's own anchors
        // then yield nothing.
        return held->built->locate(id);
    }
    return {};
}

Gtk::Widget* ReaderNestedAnchors::find(const std::string& id) const { return locate(id).widget; }

std::optional<ReaderNestedAnchors::Expected> ReaderNestedAnchors::findUnbuilt(const std::string& id) const {
    return locate(id).expected;
}

} // namespace quiverleaf
