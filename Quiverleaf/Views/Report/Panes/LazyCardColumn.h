// A column of cards that builds only the cards in view and a margin around them. The Schema pane's entity cards
// can number thousands, and building and measuring each would hold the window for seconds. Cards not built count
// with their last measured height, or an estimate; a card whose item stays shown keeps its widget when the items
// change, and a card that leaves the view is let go.
// Cards built above the view rarely measure what was estimated for them. The card at the top of the view keeps
// its place on screen all the same: the column draws its cards shifted by the difference, then takes its new
// height and moves the scroll of its nearest scrolling ancestor by as much. Cards are made and let go between
// the layout passes of a frame, never within one, so every frame is drawn with every widget allocated.
// The keys read the cards in order wherever the view is: the cards beside the one holding the focus are built as the
// focus comes to it and kept while it stays, so Down and Up find the next card in the tree, and the cards lie in the
// tree in the order they are shown, whichever was built first.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <unordered_map>
#include <vector>

#include <gdkmm/frameclock.h>
#include <gtkmm/widget.h>
#include <sigc++/connection.h>

#include "Quiverleaf/Model/Foundation/ListExtents.h"
#include "Quiverleaf/Views/Foundation/FrameLayoutWork.h"
#include "Quiverleaf/Views/Foundation/ShownPart.h"
#include "Quiverleaf/Views/Report/ReaderNestedAnchor.h"

namespace quiverleaf {

// What a card, or a cell of a line, is given as it is built: the part of it the view shows now, none when that is
// not known (the columns in it then build their first cards), and where it notes the nested anchors it carries,
// none when whatever holds it answers for no anchors.
struct LazyItemBuild {
    std::optional<ShownPart> shown;
    ReaderNestedAnchors* anchors = nullptr;
};

class LazyCardColumn final : public Gtk::Widget, public NestedAnchorHolder {
public:
    // Beyond each edge of the view, cards are built this far ahead of the reader, one a frame after the cards in
    // view.
    static constexpr double kBuildMargin = 400;

    using Create = std::function<Gtk::Widget*(std::size_t item, const LazyItemBuild& build)>;
    using Estimate = std::function<double(std::size_t item)>;
    // The ids of the nested anchors the card of an item carries once built, its own and those of its cards.
    using AnchorIDs = std::function<std::vector<std::string>(std::size_t item)>;

    // `shown` is the part of the item around the column that the view shows, as whoever builds the item was told;
    // the column builds the cards there as it is first mapped. Without it the column builds its first cards.
    LazyCardColumn(int spacing, Create create, Estimate estimate, std::optional<ShownPart> shown = std::nullopt);
    ~LazyCardColumn() override;
    LazyCardColumn(const LazyCardColumn&) = delete;
    LazyCardColumn& operator=(const LazyCardColumn&) = delete;

    // The items to show, in order, each a key the create function understands. Built cards of items that stay
    // keep their widgets.
    void setItems(std::vector<std::size_t> keys);
    // Lets every card and measured height go: the same keys stand for other things now.
    void reset();
    // Keeps the first and the last card built wherever the view is, so that the keys, which read the cards in the
    // tree, come into the column from the stop before it or after it; the cards beside the focus follow it.
    void keepEndsBuilt();
    // Lets report navigation find the item holding an anchor, its card built or not: each card then notes the
    // anchors it carries as it is built. Before any card is; whoever builds the column notes it as the holder of
    // those anchors.
    void setAnchorLookup(AnchorIDs anchorIDs);

    // NestedAnchorHolder
    std::optional<Held> heldAnchor(const std::string& id) const override;
    void renameAnchors(const IDRenaming& renaming) override;

    // The part of a widget of the height that its ancestors show, in its own coordinates, as the columns around it
    // found at their last layout; empty when nothing is.
    static std::pair<double, double> shownPartOf(const Gtk::Widget& widget, double height);

    // The item's card, built now if it was not: the keyboard may go to a card out of view. None for an item not
    // shown.
    Gtk::Widget* buildNow(std::size_t item);

    const std::vector<std::size_t>& items() const { return extents_.keys(); }
    // The cards built now, by item.
    const std::map<std::size_t, Gtk::Widget*>& builtCards() const { return built_; }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;
    void on_map() override;
    void on_unmap() override;

private:
    static constexpr std::size_t kNotShown = static_cast<std::size_t>(-1);

    // The position of the item among those shown, or kNotShown: the keys are positions in a list, and a map of
    // thousands would cost more to make than the frame it serves.
    std::size_t positionOf(std::size_t item) const { return item < positions_.size() ? positions_[item] : kNotShown; }
    bool isShown(std::size_t item) const { return positionOf(item) != kNotShown; }
    // The height of the card at a position: measured now at the width when it is built, and kept when that is the
    // column's width; otherwise its extent in the book.
    double heightAt(std::size_t position, int width) const;
    // The built cards' widest minimum and natural widths.
    std::pair<int, int> widths() const;
    // The column's height at a width without a pass over every item: the book's length, corrected by the cards
    // built, which are the few the reader has seen.
    double totalHeight(int width) const;
    // The column's length as estimated for the part shown at its mapping, with a spacing after its last card.
    double mappedLength() const { return items().empty() ? 0 : book().total() + spacing_; }
    // Where the cards lie, by position.
    const ListExtents& book() const { return extents_.extents(); }
    // Where the card at a position is drawn.
    double topAt(std::size_t position) const { return book().start(position) - shift_; }
    void letGo(std::size_t item);
    void destroyAll();
    // Another layout pass in this frame, after which the cards asked for are made and let go, and the column takes
    // its new height and the scroll that keeps the top card in place.
    void requestLayoutPass();
    void afterLayout();
    // Builds the card in the margin nearest the view, in a frame of its own.
    void buildInMargin();
    // The part of the column shown as it is mapped, as far as it was given; none when nothing is.
    std::optional<std::pair<double, double>> partShownAtMap() const;
    // Builds the item's card, with the part of it in view between the two heights of the column.
    void build(std::size_t item, double top, double shownTop, double shownBottom);
    // The focus came into the item's card: the cards before and after it are built now.
    void focusCameTo(std::size_t item);
    // Whether the card is kept for the focus: it holds it, or lies beside the card that does.
    bool keptForFocus(std::size_t item, Gtk::Widget* focus) const;

    int spacing_;
    Create create_;
    Estimate estimate_;
    std::vector<std::size_t> positions_;  // by item
    // The items shown, and each one's height, measured at measuredWidth_ or estimated once when the items were set:
    // an estimate may walk a card's whole content, tables in tables.
    mutable KeyedListExtents<std::size_t> extents_;
    std::map<std::size_t, Gtk::Widget*> built_;
    // The anchors each built card noted, while the column answers for anchors.
    std::map<std::size_t, std::unique_ptr<ReaderNestedAnchors>> builtAnchors_;
    mutable int measuredWidth_ = -1;
    // The last width the column was asked its height at.
    mutable int askedWidth_ = -1;
    mutable int reportedHeight_ = -1;  // the height last given to the container
    // The card at the top of the view and where it was drawn.
    struct Anchor {
        std::size_t item;
        double top;
    };
    std::optional<Anchor> anchor_;
    double shift_ = 0;  // how far the cards are drawn above where the column's height puts them
    // Items to build after the layout pass, with their tops, and the part of the column shown in that pass.
    std::vector<std::pair<std::size_t, double>> toBuild_;
    double shownTop_ = 0;
    double shownBottom_ = 0;
    // Whether the shown part is the one of the last allocation while mapped: columns inside take it from here.
    bool shownKnown_ = false;
    // The part shown that the column was made with, until it is first mapped.
    std::optional<ShownPart> givenPart_;
    AnchorIDs anchorIDs_;
    // The item holding each anchor id, gathered at the first search after the items were set.
    mutable std::optional<std::unordered_map<std::string, std::size_t>> anchorIndex_;
    std::vector<std::size_t> toLetGo_;
    // The item whose card the focus last came into.
    std::optional<std::size_t> focusedItem_;
    bool keepsEnds_ = false;
    // Whether the item's card is the first or the last, kept built for the keys.
    bool isKeptEnd(std::size_t item) const;
    bool settleHeight_ = false;
    std::vector<sigc::connection> scrolled_;
    FrameLayoutWork layoutWork_{[this] { afterLayout(); }};
    // The cards in view and in the margin, by position, as the last layout found them.
    ItemsAroundView around_;
    FrameLayoutWork marginWork_{[this] { buildInMargin(); }};
    bool destroyed_ = false;
};

}  // namespace quiverleaf
