/*
 * Lays out a window's main column as a single widget, keeping its children in slots that fix both
 * their place and their drawing order. The add calls file a widget in its slot's list and parent
 * it through place(); measuring and allocating then walk those lists, not GTK's child list.
 * Heights down the column and widths along a page's row are both divided by ColumnShares::share.
 * Pages other than the shown one still count in measuring but get no allocation, so changing pages
 * has to queue a new layout.
 */
#include "Quiverleaf/Views/MainWindow/WindowColumn.h"

#include <algorithm>

#include <gtk/gtk.h>

namespace quiverleaf {

namespace ColumnShares {

// Example: bars of 40 and 30 around an expanding part with minimum 100 and natural 150, given 300.
// The minimums leave 130, the middle part takes 50 to reach its natural size, and the last 80 go
// to it as well: 40, 230, 30. With no expanding part the shares can add up to less than
// `available`; with too little room each part still gets its minimum, and the sum overruns it.
std::vector<int> share(std::span<const Request> parts, int available) {
    std::vector<GtkRequestedSize> sizes(parts.size());
    int extra = available;
    int expanding = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // The natural size is raised to at least the minimum, since GTK's distribution expects no
        // gap below zero.
        sizes[i] = GtkRequestedSize{nullptr, parts[i].minimum, std::max(parts[i].minimum, parts[i].natural)};
        extra -= parts[i].minimum;
        if (parts[i].expands) ++expanding;
    }
    // GTK raises each minimum_size in place toward its natural size and returns what it could not
    // use. The space passed in is held at zero or more, because the function refuses a negative
    // amount.
    extra = sizes.empty() ? 0 : gtk_distribute_natural_allocation(std::max(0, extra), sizes.size(), sizes.data());
    std::vector<int> shares(parts.size());
    // Pixels that do not divide evenly go one each to the first expanding parts: 5 left over for
    // two parts makes 3 and 2, so nothing is lost to rounding.
    int remainder = expanding > 0 ? extra % expanding : 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        shares[i] = sizes[i].minimum_size;
        if (!parts[i].expands) continue;
        shares[i] += extra / expanding;
        if (remainder > 0) {
            ++shares[i];
            --remainder;
        }
    }
    return shares;
}

} // namespace ColumnShares

namespace {

// `forSize` is the size in the other direction, or -1 for none given. The cast is there because
// compute_expand is not const in gtkmm; it also reports an expand wish that comes from the
// widget's descendants.
ColumnShares::Request requestOf(const Gtk::Widget& widget, Gtk::Orientation orientation, int forSize) {
    int minimum = 0, natural = 0, minimumBaseline = -1, naturalBaseline = -1;
    widget.measure(orientation, forSize, minimum, natural, minimumBaseline, naturalBaseline);
    return {minimum, natural, const_cast<Gtk::Widget&>(widget).compute_expand(orientation)};
}

} // namespace

WindowColumn::WindowColumn() : Glib::ObjectBase("QuiverleafWindowColumn") {
    // A plain group, which a screen reader passes by; GTK would otherwise name it after its type.
    g_object_set(gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_GENERIC, nullptr);
}

// GTK leaves it to a custom widget to let go of its children before it is finalised. Each unparent
// takes the first child off the list, which is what ends the loop.
WindowColumn::~WindowColumn() {
    while (auto* child = get_first_child()) child->unparent();
}

// --- Parts -----------------------------------------------------------------------------------------------------

void WindowColumn::addAbove(Gtk::Widget& bar) {
    above_.push_back(&bar);
    place(bar, Slot::above);
}

void WindowColumn::addBelow(Gtk::Widget& bar) {
    below_.push_back(&bar);
    place(bar, Slot::below);
}

void WindowColumn::addPage(Gtk::Widget& page, const std::string& name) {
    pages_.push_back({&page, name, {}});
    place(page, Slot::pages);
    // The first page has index 0, which is what shown_ starts at, so the page made visible and
    // shown_ agree without a call to showPage.
    setPageVisible(pages_.back(), pages_.size() == 1);
}

// Hidden pages are unmapped, as a stack's are, yet still measured, so that the area keeps its size.
void WindowColumn::setPageVisible(const Page& page, bool visible) {
    // This sets GTK's child-visible flag and not the widget's own visible flag. The latter stays
    // with the page's owner, and rowOf and measurePages read it to decide what counts.
    page.widget->set_child_visible(visible);
    for (auto* part : page.beside) part->set_child_visible(visible);
}

void WindowColumn::showPage(const std::string& name) {
    const auto page = std::ranges::find(pages_, name, &Page::name);
    // An unknown name leaves the shown page as it is.
    if (page == pages_.end()) return;
    const auto index = static_cast<std::size_t>(page - pages_.begin());
    if (index == shown_) return;
    setPageVisible(pages_[shown_], false);
    shown_ = index;
    setPageVisible(*page, true);
    // Only the shown page is given an allocation, so the page coming into view needs a new layout
    // before it can be drawn at the right place and size.
    queue_resize();
}

std::string WindowColumn::shownPageName() const { return pages_.empty() ? std::string() : pages_[shown_].name; }

Gtk::Widget* WindowColumn::shownPage() const { return pages_.empty() ? nullptr : pages_[shown_].widget; }

// Parts added with addBeside are children of the column and not of the page, so they do not count
// as in it.
bool WindowColumn::inPage(const Gtk::Widget& widget) const {
    return std::ranges::any_of(pages_, [&](const Page& page) {
        return &widget == page.widget || widget.is_ancestor(*page.widget);
    });
}

void WindowColumn::addBeside(const std::string& pageName, Gtk::Widget& part) {
    // The page has to be added before its parts: for an unknown name the part is neither kept nor
    // parented.
    const auto page = std::ranges::find(pages_, pageName, &Page::name);
    if (page == pages_.end()) return;
    page->beside.push_back(&part);
    place(part, Slot::beside);
    // A part joins in its page's present state, so one added to a page out of view stays unmapped
    // until showPage brings that page up.
    part.set_child_visible(static_cast<std::size_t>(page - pages_.begin()) == shown_);
}

void WindowColumn::setBeneath(Gtk::Widget& part) {
    if (beneath_ == &part) return;
    if (beneath_) beneath_->unparent();
    beneath_ = &part;
    place(part, Slot::beneath);
}

// The children in slot order, which is the order they are drawn in: the part beneath before the pages.
void WindowColumn::place(Gtk::Widget& widget, Slot slot) {
    // Looks for the nearest later slot that has widgets and goes in before its first one. A second
    // bar above thus lands after the first bar and before the pages. This relies on the
    // enumerators of Slot standing in child order.
    for (auto later = static_cast<int>(slot) + 1; later <= static_cast<int>(Slot::below); ++later) {
        const auto parts = inSlot(static_cast<Slot>(later));
        if (parts.empty()) continue;
        widget.insert_before(*this, *parts.front());
        return;
    }
    // No later slot holds anything, so the widget goes last.
    widget.set_parent(*this);
}

std::vector<Gtk::Widget*> WindowColumn::inSlot(Slot slot) const {
    switch (slot) {
    case Slot::above: return above_;
    case Slot::beneath: return beneath_ ? std::vector<Gtk::Widget*>{beneath_} : std::vector<Gtk::Widget*>{};
    case Slot::pages: {
        std::vector<Gtk::Widget*> widgets;
        for (const auto& page : pages_) widgets.push_back(page.widget);
        return widgets;
    }
    case Slot::beside: {
        std::vector<Gtk::Widget*> widgets;
        for (const auto& page : pages_) widgets.insert(widgets.end(), page.beside.begin(), page.beside.end());
        return widgets;
    }
    case Slot::below: return below_;
    }
    return {};
}

// --- Layout ----------------------------------------------------------------------------------------------------

Gtk::SizeRequestMode WindowColumn::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH; }

// The page comes first and is listed even when it is itself invisible; callers check that. Widths
// returned by rowWidths match this list index by index.
std::vector<Gtk::Widget*> WindowColumn::rowOf(const Page& page) {
    std::vector<Gtk::Widget*> row{page.widget};
    for (auto* part : page.beside)
        if (part->get_visible()) row.push_back(part);
    return row;
}

std::vector<int> WindowColumn::rowWidths(const Page& page, int width) {
    const auto row = rowOf(page);
    // A page alone has the whole width, as in a stack; with parts beside it, they share it as in a box.
    if (row.size() == 1) return {width};
    std::vector<ColumnShares::Request> requests;
    for (auto* part : row) requests.push_back(requestOf(*part, Gtk::Orientation::HORIZONTAL, -1));
    return ColumnShares::share(requests, width);
}

void WindowColumn::measureRow(const Page& page, Gtk::Orientation orientation, int forSize, int& minimum,
                              int& natural) {
    minimum = natural = 0;
    const auto row = rowOf(page);
    // Along the row the sizes add up; across it, further down, the largest one counts.
    if (orientation == Gtk::Orientation::HORIZONTAL) {
        for (auto* part : row) {
            const auto request = requestOf(*part, orientation, -1);
            minimum += request.minimum;
            natural += request.natural;
        }
        return;
    }
    // Height depends on width, so each part is measured at the width it would get from the row,
    // not at the full width. With no width given, each is measured unconstrained.
    const auto widths = forSize < 0 ? std::vector<int>(row.size(), -1) : rowWidths(page, forSize);
    for (std::size_t i = 0; i < row.size(); ++i) {
        const auto request = requestOf(*row[i], orientation, widths[i]);
        minimum = std::max(minimum, request.minimum);
        natural = std::max(natural, request.natural);
    }
}

// Resets both results before it starts, so a caller adds its own sizes afterwards. An invisible
// page drops out along with the parts beside it.
void WindowColumn::measurePages(Gtk::Orientation orientation, int forSize, int& minimum, int& natural) const {
    minimum = natural = 0;
    for (const auto& page : pages_) {
        if (!page.widget->get_visible()) continue;
        int pageMinimum = 0, pageNatural = 0;
        measureRow(page, orientation, forSize, pageMinimum, pageNatural);
        minimum = std::max(minimum, pageMinimum);
        natural = std::max(natural, pageNatural);
    }
    if (beneath_ && beneath_->get_visible()) {
        const auto request = requestOf(*beneath_, orientation, forSize);
        minimum = std::max(minimum, request.minimum);
        natural = std::max(natural, request.natural);
    }
}

void WindowColumn::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                                 int& minimumBaseline, int& naturalBaseline) const {
    // A width is asked for without regard to any height, as the column's request mode is height
    // for width. The bars below are added to this result, so it has to come first.
    measurePages(orientation, orientation == Gtk::Orientation::VERTICAL ? forSize : -1, minimum, natural);
    for (const auto& bars : {above_, below_}) {
        for (auto* bar : bars) {
            if (!bar->get_visible()) continue;
            const auto request =
                requestOf(*bar, orientation, orientation == Gtk::Orientation::VERTICAL ? forSize : -1);
            // Bars stack, so their heights add to the pages' height, while the column is as wide
            // as its widest member: pages 300 high with bars of 40 and 30 ask for 370.
            if (orientation == Gtk::Orientation::VERTICAL) {
                minimum += request.minimum;
                natural += request.natural;
            } else {
                minimum = std::max(minimum, request.minimum);
                natural = std::max(natural, request.natural);
            }
        }
    }
    minimumBaseline = naturalBaseline = -1;
}

void WindowColumn::size_allocate_vfunc(int width, int height, int) {
    // The column from the top: the bars above, the pages, which take the rest, and the bars below.
    std::vector<Gtk::Widget*> column;
    std::vector<ColumnShares::Request> requests;
    for (auto* bar : above_) {
        if (!bar->get_visible()) continue;
        column.push_back(bar);
        requests.push_back(requestOf(*bar, Gtk::Orientation::VERTICAL, width));
    }
    const auto middle = column.size();
    // An empty entry stands for the pages, so that indexes in `column`, `requests` and `heights`
    // stay in step.
    column.push_back(nullptr);
    // Marked as expanding whatever the pages say, so that spare height goes to them and not below
    // the last bar. A bar that expands too would share it.
    ColumnShares::Request middleRequest{0, 0, true};
    measurePages(Gtk::Orientation::VERTICAL, width, middleRequest.minimum, middleRequest.natural);
    requests.push_back(middleRequest);
    for (auto* bar : below_) {
        if (!bar->get_visible()) continue;
        column.push_back(bar);
        requests.push_back(requestOf(*bar, Gtk::Orientation::VERTICAL, width));
    }
    const auto heights = ColumnShares::share(requests, height);

    int y = 0;
    for (std::size_t i = 0; i < column.size(); ++i) {
        if (i != middle) {
            column[i]->size_allocate(Gtk::Allocation(0, y, width, heights[i]), -1);
        } else {
            const int rowHeight = heights[i];
            // The part beneath is offered the whole row, including the width under the parts
            // beside the page.
            if (beneath_ && beneath_->get_visible())
                beneath_->size_allocate(Gtk::Allocation(0, y, width, rowHeight), -1);
            // Only the page shown is laid out, as in a stack.
            if (auto* page = shownPage(); page && page->get_visible()) {
                // The same two functions serve measure, so the heights asked for rest on the
                // widths handed out here.
                const auto row = rowOf(pages_[shown_]);
                const auto widths = rowWidths(pages_[shown_], width);
                int x = 0;
                for (std::size_t part = 0; part < row.size(); ++part) {
                    row[part]->size_allocate(Gtk::Allocation(x, y, widths[part], rowHeight), -1);
                    x += widths[part];
                }
            }
        }
        y += heights[i];
    }
}

} // namespace quiverleaf
