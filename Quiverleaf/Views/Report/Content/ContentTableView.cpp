#include "Quiverleaf/Views/Report/Content/ContentTableView.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <utility>
#include <vector>

#include <gtk/gtk.h>
#include <gtkmm/button.h>

#include "Quiverleaf/Model/Report/Content/PageLayoutTables.h"
#include "Quiverleaf/Model/Report/Content/SpokenContent.h"
#include "Quiverleaf/Model/Report/Content/TableRowsShown.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Foundation/AccessiblePlaces.h"
#include "Quiverleaf/Views/Foundation/AccessibleFocus.h"
#include "Quiverleaf/Views/Foundation/DirectedLabel.h"
#include "Quiverleaf/Views/Foundation/SidewaysScroller.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"
#include "Quiverleaf/Views/Foundation/WidthClamp.h"
#include "Quiverleaf/Views/Report/Content/ContentAnchorIDs.h"
#include "Quiverleaf/Views/Report/Content/ContentHeightEstimates.h"
#include "Quiverleaf/Views/Report/Content/ContentRowMetrics.h"
#include "Quiverleaf/Views/Report/Content/ContentTableWidths.h"
#include "Quiverleaf/Views/Report/Content/StyledTextLabel.h"
#include "Quiverleaf/Views/Report/Panes/MarkupBadge.h"
#include "Quiverleaf/Views/Report/Panes/LazyCardColumn.h"
#include "Quiverleaf/Views/Report/Panes/LazyCellRow.h"
#include "Quiverleaf/Views/Report/ReportListItem.h"

namespace quiverleaf {

namespace {

using namespace ContentRowMetrics;
using ViewStyle::TextRole;

constexpr const char* kLineStyleClass = "quiverleaf-content-line";
// A cell of more items, or of text taller than this, builds its items as they come into view: laying out the text
// of a long cell at once held the window for as long as that text takes to shape.
constexpr std::size_t kCellItemsBuiltAtOnce = 6;
constexpr double kCellHeightBuiltAtOnce = 600;
constexpr int kCellUnclamped = 1 << 20;

// What a card or cell built later builds with: the part of it shown, and its own anchors.
ContentRowEnvironment within(const ContentRowEnvironment& outer, const LazyItemBuild& build) {
    auto inner = outer;
    inner.shown = build.shown;
    inner.anchors = build.anchors;
    return inner;
}

// A column of items built as they come into view: each item by its key, with its estimated height and the anchors
// it carries.
LazyCardColumn* lazyColumn(int spacing, std::size_t count, std::function<Gtk::Widget*(std::size_t, const ContentRowEnvironment&)> create,
                           std::function<double(std::size_t)> estimate,
                           std::function<std::vector<std::string>(std::size_t)> anchorIDs,
                           const ContentRowEnvironment& environment,
                           std::optional<std::vector<std::size_t>> shown = std::nullopt) {
    auto* column = Gtk::make_managed<LazyCardColumn>(
        spacing,
        [create, environment](std::size_t index, const LazyItemBuild& build) {
            return create(index, within(environment, build));
        },
        std::move(estimate), environment.shown);
    if (environment.anchors) {
        column->setAnchorLookup(std::move(anchorIDs));
        environment.anchors->addHolder(*column, *column);
    }
    std::vector<std::size_t> keys(count);
    std::iota(keys.begin(), keys.end(), std::size_t{0});
    column->setItems(shown ? std::move(*shown) : std::move(keys));
    return column;
}

// An item of a cell built by tableCell(): its frame holds the stack of its items, a column that builds them as they
// come into view or a box of them all. Built now when asked to, else none when it is not.
Gtk::Widget* itemOfCell(Gtk::Widget& cell, std::size_t item, bool buildNow) {
    auto* stack = cell.get_first_child();
    if (!stack) return nullptr;
    if (auto* column = dynamic_cast<LazyCardColumn*>(stack)) {
        if (buildNow) return column->buildNow(item);
        const auto built = column->builtCards().find(item);
        return built == column->builtCards().end() ? nullptr : built->second;
    }
    auto* child = stack->get_first_child();
    for (std::size_t at = 0; child && at < item; ++at) child = child->get_next_sibling();
    return child;
}

double estimatedNestedHeight(const ContentItemView& view) { return ContentHeightEstimates::item(view, kCellWidth); }

bool holdsLinks(const StyledTextLabel& label) {
    const auto& spans = label.styledText().spans;
    return std::any_of(spans.begin(), spans.end(), [](const StyledSpan& span) { return span.style.linkURL.has_value(); });
}

// The parts built later read the table the view holds, which takes the ids another capture of the page gives.
using SharedTable = std::shared_ptr<const ContentTable>;

// An item the table holds, shared with its view.
std::shared_ptr<const ContentItemView> heldBy(const SharedTable& table, const ContentItemView& item) {
    return {table, &item};
}

// The table's columns: what each needs, read once from the table's text, and their widths at the width the lines
// were last given, the same for all of them.
class TableColumns {
public:
    TableColumns(const ContentTable& table, bool inTableCell)
        : needs_(ContentTableWidths::columns(table)),
          scrollWidth_(inTableCell ? TableColumnWidths::leastWidth(needs_)
                                   : ContentTableWidths::scrollWidth(table, needs_)) {}

    // Narrower than this, the table scrolls sideways.
    int scrollWidth() const { return scrollWidth_; }
    const std::vector<int>& at(int width) {
        if (width != width_) {
            widths_ = TableColumnWidths::allocate(needs_, width);
            width_ = width;
        }
        return widths_;
    }

private:
    std::vector<ColumnNeed> needs_;
    int scrollWidth_;
    int width_ = -1;
    std::vector<int> widths_;
};

// A table cell: its items stacked at its column's width. The clamp draws the cell's frame itself and the stack keeps
// its margin inside it: a table has hundreds of cells, and each widget less is time saved when it comes into view.
// A cell of many items or of long text builds them as they come into view: one cell may hold a whole story.
Gtk::Widget* tableCell(const SharedTable& table, const ContentTableCell& cell, TextDirection direction,
                       const ContentRowEnvironment& outer, const ContentItemBuilder& item) {
    auto environment = outer;
    environment.inTableCell = true;
    Gtk::Widget* stack = nullptr;
    if (cell.items.size() <= kCellItemsBuiltAtOnce && ContentHeightEstimates::cell(cell) <= kCellHeightBuiltAtOnce) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, kCellSpacing);
        for (const auto& nested : cell.items) box->append(*item(heldBy(table, nested), environment));
        stack = box;
    } else {
        const auto* items = &cell.items;
        stack = lazyColumn(
            kCellSpacing, items->size(),
            [table, items, item](std::size_t index, const ContentRowEnvironment& inner) {
                return item(heldBy(table, (*items)[index]), inner);
            },
            [items](std::size_t index) { return estimatedNestedHeight((*items)[index]); },
            [items](std::size_t index) { return ContentAnchorIDs::of((*items)[index]); }, environment);
    }
    directed(stack, direction);
    stack->set_hexpand(false);
    stack->set_valign(Gtk::Align::START);
    stack->set_margin(kCellMargin);
    // As wide as the line gives it: its column's width.
    auto* clamp = directed(Gtk::make_managed<WidthClamp>(*stack, kCellUnclamped, Gtk::Align::START), direction);
    clamp->add_css_class("quiverleaf-content-cell");
    return clamp;
}

// One line of the grid: its cells side by side from the table's leading side, each as tall as the tallest, those
// hidden to the side built after.
Gtk::Widget* tableRow(const SharedTable& table, const std::shared_ptr<TableColumns>& columns, std::size_t row,
                      TextDirection direction, const ContentRowEnvironment& environment,
                      const ContentItemBuilder& item) {
    // Drawn, the line is built: its cells' items, and no other line's.
    const auto* built = &table->lines->row(row);
    const auto cells = [built](std::size_t index) -> const ContentTableCell& { return built->cells[index]; };
    auto* line = directed(Gtk::make_managed<LazyCellRow>(
                              built->cells.size(), columns->scrollWidth(),
                              [columns](int width) { return columns->at(width); },
                              [table, cells, direction, environment, item](std::size_t index,
                                                                           const LazyItemBuild& build) {
                                  return tableCell(table, cells(index), direction, within(environment, build), item);
                              },
                              environment.anchors ? LazyCellRow::AnchorIDs([cells](std::size_t index) {
                                  return ContentAnchorIDs::of(cells(index));
                              })
                                                  : LazyCellRow::AnchorIDs(),
                              environment.shown),
                          direction);
    if (environment.anchors) environment.anchors->addHolder(*line, *line);
    return line;
}

}  // namespace

ContentTableView* ContentTableView::build(std::shared_ptr<const ContentTable> shared, TextDirection direction,
                                          const ContentRowEnvironment& environment, const ContentItemBuilder& item) {
    const auto& table = *shared;
    auto* box = directed(Gtk::make_managed<ContentTableView>(shared), direction);
    box->set_spacing(kTableSpacing);
    box->set_hexpand(true);

    auto* badge = directed(Gtk::make_managed<Gtk::Button>(), direction);
    badge->set_child(*Gtk::make_managed<MarkupBadge>(table.badge));
    badge->add_css_class("flat");
    badge->add_css_class("quiverleaf-plain");
    badge->set_halign(Gtk::Align::START);
    ViewStyle::setTooltip(*badge, table.badgeHelp);
    // The table's first stop: its size, as the reader comes to it, before its lines.
    Accessibility::setName(*badge, SpokenContent::tableSummary(table));
    badge->signal_clicked().connect(
        [&model = environment.model, shared] { model.inspectMarkup(shared->inspectSelection); });
    box->append(*badge);
    box->badge_ = badge;

    for (const auto& nested : table.items) box->append(*item(heldBy(shared, nested), environment));

    // The grid's lines come as they come into view, like the cells' items: a long table, or a short one with long
    // cells, would hold the window for as long as its text takes to lay out. No spans: cells line up in columns.
    // The columns share the width the table is given by what their content needs: a layout table's text wraps in the
    // width of the report, a table whose columns need more scrolls sideways.
    const auto columns = std::make_shared<TableColumns>(table, environment.inTableCell);
    box->laysOutPage_ = PageLayoutTables::laysOutPage(table);
    box->shown_ = TableRowsShown::shown(table);
    const auto shown = std::make_shared<const std::vector<std::size_t>>(box->shown_);
    auto* grid = directed(lazyColumn(
                              0, table.lineCount(),
                              [direction, shared, columns, shown, item, readWhole = !box->laysOutPage_](
                                  std::size_t index, const ContentRowEnvironment& inner) {
                                  auto* line = tableRow(shared, columns, index, direction, inner, item);
                                  if (!readWhole) return line;
                                  const auto at = std::lower_bound(shown->begin(), shown->end(), index);
                                  ContentTableView::makeLine(*line, *shared, index,
                                                             static_cast<std::size_t>(at - shown->begin()),
                                                             shown->size());
                                  return line;
                              },
                              [shared](std::size_t index) {
                                  return ContentHeightEstimates::tableLine(shared->lines->shape(index));
                              },
                              [shared](std::size_t index) { return ContentAnchorIDs::of(*shared, index); },
                              environment, box->shown_),
                          direction);
    box->setGrid(*grid);
    grid->set_hexpand(false);
    grid->set_size_request(columns->scrollWidth(), -1);
    grid->set_valign(Gtk::Align::START);
    // The grid scrolls sideways inside its row; the report keeps its width, and its wheel.
    auto* scroller = directed(Gtk::make_managed<SidewaysScroller>(*grid), direction);
    scroller->set_hexpand(true);
    box->append(*scroller);

    if (table.spansNote) {
        box->append(*ViewStyle::makeLabel(*table.spansNote, {.size = ViewStyle::pointSize(TextRole::caption2),
                                                             .secondary = true}));
    }
    return box;
}

ContentTableView::ContentTableView(std::shared_ptr<const ContentTable> table)
    : Gtk::Box(Gtk::Orientation::VERTICAL), table_(std::move(table)) {}

void ContentTableView::setGrid(LazyCardColumn& grid) { grid_ = &grid; }

void ContentTableView::makeLine(Gtk::Widget& line, const ContentTable& table, std::size_t row, std::size_t index,
                                std::size_t count) {
    g_object_set(line.gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_ROW, nullptr);
    line.add_css_class(kLineStyleClass);
    line.set_focusable(true);
    Accessibility::setName(line, SpokenContent::tableLineName(table, row));
    Accessibility::setPlace(line, SpokenContent::tableLinePlace(index, count));
}

Gtk::Widget* ContentTableView::line(std::size_t index) {
    if (!grid_ || index >= lineCount()) return nullptr;
    return grid_->buildNow(shown_[index]);
}

std::vector<ContentTableView::Slot> ContentTableView::slotsOf(std::size_t line) const {
    std::vector<Slot> slots;
    if (!laysOutPage_) slots.push_back({.line = true});
    const auto& cells = table_->lines->row(shown_[line]).cells;
    for (std::size_t cell = 0; cell < cells.size(); ++cell) {
        for (std::size_t item = 0; item < cells[cell].items.size(); ++item)
            slots.push_back({.cell = cell, .item = item});
    }
    return slots;
}

std::optional<std::size_t> ContentTableView::slotHolding(std::size_t index, const Gtk::Widget& widget) {
    auto* cells = dynamic_cast<LazyCellRow*>(line(index));
    if (!cells) return std::nullopt;
    const auto slots = slotsOf(index);
    for (std::size_t slot = 0; slot < slots.size(); ++slot) {
        // The line itself holds every slot: only the line is in its own.
        if (slots[slot].line) {
            if (&widget == cells) return slot;
            continue;
        }
        if (!cells->isBuilt(slots[slot].cell)) continue;
        auto* item = itemOfCell(*cells->buildNow(slots[slot].cell), slots[slot].item, false);
        if (item && (item == &widget || widget.is_ancestor(*item))) return slot;
    }
    return std::nullopt;
}

Gtk::Widget* ContentTableView::itemIn(std::size_t index, const Slot& slot) {
    auto* cells = dynamic_cast<LazyCellRow*>(line(index));
    auto* cell = cells ? cells->buildNow(slot.cell) : nullptr;
    return cell ? itemOfCell(*cell, slot.item, true) : nullptr;
}

Gtk::Widget* ContentTableView::stopIn(std::size_t index, const Slot& slot, const Gtk::Widget* from, bool forward) {
    if (slot.line) return from ? nullptr : line(index);
    auto* item = itemIn(index, slot);
    if (!item) return nullptr;
    // A table in a cell of a page's layout reads in its turn: its size, then its lines or blocks.
    if (auto* nested = dynamic_cast<ContentTableView*>(item); nested && laysOutPage_)
        return nested->stopWithBadge(from, forward);
    std::vector<Gtk::Widget*> stops;
    if (laysOutPage_) {
        // Every stop the block or image would have in a row of its own; its markup is a step aside, as there.
        stops = controlsIn(*item);
        std::erase_if(stops, [](Gtk::Widget* stop) { return Accessibility::isSecondary(*stop); });
    } else {
        // The texts holding links: the line has said their words.
        std::function<void(Gtk::Widget&)> collect = [&](Gtk::Widget& parent) {
            for (auto* child = parent.get_first_child(); child; child = child->get_next_sibling()) {
                if (!child->get_visible() || !child->get_child_visible()) continue;
                if (auto* label = dynamic_cast<StyledTextLabel*>(child); label && holdsLinks(*label)) {
                    stops.push_back(label);
                    continue;
                }
                collect(*child);
            }
        };
        collect(*item);
    }
    if (stops.empty()) return nullptr;
    if (!from) return forward ? stops.front() : stops.back();
    // The stop that is or holds `from`.
    const auto at = std::find_if(stops.begin(), stops.end(), [from](Gtk::Widget* stop) {
        return stop == from || from->is_ancestor(*stop);
    });
    if (at == stops.end()) return nullptr;
    if (forward) return at + 1 == stops.end() ? nullptr : *(at + 1);
    return at == stops.begin() ? nullptr : *(at - 1);
}

Gtk::Widget* ContentTableView::stopBeside(const Gtk::Widget* from, bool forward) {
    if (lineCount() == 0) return nullptr;
    const auto at = from ? lineOf(*from) : std::nullopt;
    std::size_t index = at ? *at : forward ? 0 : lineCount() - 1;
    auto slots = slotsOf(index);
    // Where the walk stands: inside a slot, or before the slot it steps to next.
    const auto held = at ? slotHolding(index, *from) : std::nullopt;
    const Gtk::Widget* inside = held ? from : nullptr;
    auto slot = forward ? std::ptrdiff_t{-1} : static_cast<std::ptrdiff_t>(slots.size());
    if (held) slot = static_cast<std::ptrdiff_t>(*held);
    for (;;) {
        if (!inside) {
            slot += forward ? 1 : -1;
            while (slot < 0 || slot >= static_cast<std::ptrdiff_t>(slots.size())) {
                if (forward ? index + 1 >= lineCount() : index == 0) return nullptr;
                index = forward ? index + 1 : index - 1;
                slots = slotsOf(index);
                slot = forward ? 0 : static_cast<std::ptrdiff_t>(slots.size()) - 1;
            }
        }
        if (auto* stop = stopIn(index, slots[static_cast<std::size_t>(slot)], inside, forward)) return stop;
        inside = nullptr;
    }
}

Gtk::Widget* ContentTableView::stopWithBadge(const Gtk::Widget* from, bool forward) {
    if (!from) {
        if (forward) return badge_;
        auto* last = stopBeside(nullptr, false);
        return last ? last : badge_;
    }
    if (from == badge_ || from->is_ancestor(*badge_)) return forward ? stopBeside(nullptr, true) : nullptr;
    if (auto* stop = stopBeside(from, forward)) return stop;
    return forward ? nullptr : badge_;
}

std::optional<std::size_t> ContentTableView::lineOf(const Gtk::Widget& widget) const {
    if (!grid_) return std::nullopt;
    for (const auto& [item, card] : grid_->builtCards()) {
        if (card == &widget || widget.is_ancestor(*card)) {
            const auto at = std::lower_bound(shown_.begin(), shown_.end(), item);
            if (at == shown_.end() || *at != item) return std::nullopt;
            return static_cast<std::size_t>(at - shown_.begin());
        }
    }
    return std::nullopt;
}

std::optional<std::string> ContentTableView::placeOf(const Gtk::Widget& stop) const {
    if (!laysOutPage_ && grid_) {
        for (const auto& [item, card] : grid_->builtCards()) {
            if (card != &stop) continue;
            const auto at = std::lower_bound(shown_.begin(), shown_.end(), item);
            return SpokenContent::tableLinePlace(static_cast<std::size_t>(at - shown_.begin()), lineCount());
        }
    }
    // A line of a table inside a cell says its place in that table.
    for (const auto* holder = stop.get_parent(); holder && holder != this; holder = holder->get_parent()) {
        if (const auto* nested = dynamic_cast<const ContentTableView*>(holder)) return nested->placeOf(stop);
    }
    return std::nullopt;
}

bool ContentTableView::isReadThroughLines(const Gtk::Widget& widget) const {
    // Everything but the badge, which says the table's size and caption.
    return &widget != badge_ && widget.is_ancestor(const_cast<ContentTableView&>(*this));
}

}  // namespace quiverleaf
