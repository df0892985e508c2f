// The anchors nested in a report row: the ids of the items a row holds inside it (the items of a content table),
// each with the widget that shows it, so the report list can tell where a navigation target sits. What builds a
// row's widgets notes them here as it builds them, and content built as it comes into view answers for the anchors
// of its items, built or not.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <gtkmm/widget.h>

#include "Quiverleaf/Model/Report/IDRenaming.h"

namespace quiverleaf {

class ReaderNestedAnchors;

// Content that builds its items as they come into view answers for the anchors they carry, built or not: a search
// for an anchor then looks only into the item that holds it, never through the others.
class NestedAnchorHolder {
public:
    virtual ~NestedAnchorHolder() = default;
    struct Held {
        // The anchors of the built item carrying the id, to look further into; none while the item is not built.
        const ReaderNestedAnchors* built = nullptr;
        // Where the item not built yet is expected, in the holder's own coordinates.
        graphene_rect_t expected{};
    };
    // The item carrying the id; none when no item holds it.
    virtual std::optional<Held> heldAnchor(const std::string& id) const = 0;
    // The anchors of the items built so far take the ids another capture of the page gives them; the items built
    // later read theirs as they are built.
    virtual void renameAnchors(const IDRenaming& renaming) = 0;
};

// The anchors of one piece of a row built at once. The widgets noted here belong to the piece, and the piece's
// builder lets them go together with it.
class ReaderNestedAnchors {
public:
    // The widget carries the id; the first widget noted with an id keeps it.
    void add(const std::string& id, Gtk::Widget& widget);
    // The widget answers for the anchors of the items it builds later; the holder lives as long.
    void addHolder(Gtk::Widget& widget, NestedAnchorHolder& holder);
    void clear();
    // Every anchor, at any depth, takes its new id.
    void rename(const IDRenaming& renaming);
    bool empty() const { return marks_.empty() && holders_.empty(); }

    // The widget carrying the id, at any depth; none when it is not built, or no item carries the id.
    Gtk::Widget* find(const std::string& id) const;
    // Where an anchor not built yet is expected: the widget that will build it and the place in it.
    struct Expected {
        Gtk::Widget* holder;
        graphene_rect_t rect;
    };
    std::optional<Expected> findUnbuilt(const std::string& id) const;

private:
    // The widget carrying the id, or the holder that will build it and where; neither when no item has the id.
    struct Located {
        Gtk::Widget* widget = nullptr;
        std::optional<Expected> expected;
    };
    Located locate(const std::string& id) const;

    std::unordered_map<std::string, Gtk::Widget*> marks_;
    std::vector<std::pair<Gtk::Widget*, NestedAnchorHolder*>> holders_;
};

} // namespace quiverleaf
