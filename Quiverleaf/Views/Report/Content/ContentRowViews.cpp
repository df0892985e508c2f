#include "Quiverleaf/Views/Report/Content/ContentRowViews.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include <giomm/menu.h>
#include <giomm/simpleactiongroup.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/label.h>
#include <gtkmm/popovermenu.h>

#include "Quiverleaf/Views/Images/WebsiteImageCard.h"
#include "Quiverleaf/Model/Report/Content/SpokenContent.h"
#include "Quiverleaf/Views/Report/Content/ContentTableView.h"
#include "Quiverleaf/Views/Report/Content/StyledTextLabel.h"
#include "Quiverleaf/Views/Report/PaneBuildingBlocks.h"
#include "Quiverleaf/Views/Report/ReaderNestedAnchor.h"
#include "Quiverleaf/Views/Report/Panes/LazyCardColumn.h"
#include "Quiverleaf/Views/Report/Panes/LazyCellRow.h"
#include "Quiverleaf/Views/Foundation/DirectedLabel.h"
#include "Quiverleaf/Views/Foundation/SidewaysScroller.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"
#include "Quiverleaf/Views/Foundation/WidthClamp.h"
#include "Quiverleaf/Views/Foundation/AccessibleFocus.h"
#include "Quiverleaf/Views/Foundation/AccessibleMenus.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Foundation/AccessibleRoles.h"

namespace quiverleaf::ContentRowViews {

namespace {

constexpr int kRowSpacing = 12;
constexpr int kTextColumnSpacing = 5;
constexpr int kLabelColumnWidth = 64;
constexpr int kMarkerColumnWidth = 24;
constexpr double kLabelSize = 10;
using ViewStyle::kMedium;
constexpr int kLineSpacing = 6;
constexpr int kTableSpacing = 10;
constexpr int kCellWidth = 300;
constexpr int kCellSpacing = 8;
constexpr int kCellMargin = 12;
// A cell of more items, or of text taller than this, builds its items as they come into view: laying out the text
// of a long cell at once held the window for as long as that text takes to shape.
constexpr std::size_t kCellItemsBuiltAtOnce = 6;
constexpr double kCellHeightBuiltAtOnce = 600;

using ViewStyle::TextRole;

// Laid out for the item's direction: a box runs from its side, and START is its leading edge.
template <typename Widget>
Widget* directed(Widget* widget, TextDirection direction) {
    widget->set_direction(gtkDirection(direction));
    return widget;
}

// The label stands at the trailing edge of its column, next to the text, on the row's leading side.
Gtk::Widget* markupLabelButton(const MarkupLabelButton& label, ReaderModel& model, TextDirection direction) {
    auto* text = ViewStyle::makeLabel(label.text, {.size = kLabelSize, .weight = kMedium, .monospace = true,
                                                   .secondary = true, .singleLine = true});
    text->set_max_width_chars(-1);
    auto* button = directed(Gtk::make_managed<Gtk::Button>(), direction);
    button->set_child(*text);
    button->add_css_class("flat");
    button->add_css_class("quiverleaf-plain");
    ViewStyle::setTooltip(*button, label.help);
    Accessibility::setName(*button, label.accessibilityLabel);
    // The row is read through its text; its element's markup is a step aside, with the arrows or the row's menu.
    Accessibility::markSecondary(*button);
    button->set_halign(Gtk::Align::END);
    button->set_valign(Gtk::Align::START);
    button->set_margin_top(label.topMargin);
    button->signal_clicked().connect([&model, selection = label.selection] { model.inspectMarkup(selection); });
    // A column of fixed width, the label at its trailing edge: a vertical box hands its child the whole width.
    auto* column = directed(Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL), direction);
    column->set_size_request(kLabelColumnWidth, -1);
    column->set_hexpand(false);
    column->set_valign(Gtk::Align::START);
    column->append(*button);
    return column;
}

// A row whose right click offers "Inspect Markup". It places its menu itself, as a box would not.
class ContextMenuRow : public Gtk::Box {
public:
    ContextMenuRow(const std::string& title, ReaderSelection selection, ReaderModel& model) {
        auto actions = Gio::SimpleActionGroup::create();
        actions->add_action("inspect", [&model, selection] { model.inspectMarkup(selection); });
        insert_action_group("content-row", actions);
        auto click = Gtk::GestureClick::create();
        click->set_button(GDK_BUTTON_SECONDARY);
        click->signal_pressed().connect([this, title](int, double x, double y) {
            if (!menu_) {
                auto entries = Gio::Menu::create();
                entries->append(title, "content-row.inspect");
                menu_ = std::make_unique<Gtk::PopoverMenu>(entries);
                menu_->set_parent(*this);
                menu_->set_has_arrow(false);
            }
            Accessibility::nameRowMenu(*menu_, textOf(*this));
            menu_->set_pointing_to(Gdk::Rectangle(static_cast<int>(x), static_cast<int>(y), 1, 1));
            menu_->popup();
        });
        add_controller(click);
        // A managed row is finalised by GTK before its C++ destructor runs, so the menu goes at dispose time.
        signal_destroy().connect([this] { releaseMenu(); });
    }
    ~ContextMenuRow() override { releaseMenu(); }

protected:
    void size_allocate_vfunc(int width, int height, int baseline) override {
        Gtk::Box::size_allocate_vfunc(width, height, baseline);
        if (menu_) menu_->present();
    }

private:
    // What the row says: its text, as a screen reader reads it.
    static std::string textOf(Gtk::Widget& widget) {
        for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) {
            if (auto* text = dynamic_cast<StyledTextLabel*>(child)) return Accessibility::nameOf(*text);
            if (auto found = textOf(*child); !found.empty()) return found;
        }
        return {};
    }
    void releaseMenu() {
        if (menu_) menu_->unparent();
        menu_.reset();
    }

    std::unique_ptr<Gtk::PopoverMenu> menu_;
};

// A block row's parts side by side, top aligned, from the row's leading side (the right in right-to-left text):
// the leading parts (markup label, list marker) at their natural width, the text column taking the rest. Each part
// is measured at the one width it gets; a horizontal box would also ask the wrapping text for its width at trial
// heights, laying the text out again for every trial.
class BlockRowLayout final : public Gtk::Widget {
public:
    // The parts, usually managed, are owned from here on; the last one is the text column. The marker, when one of
    // the parts is, stands on the first line of the text label inside the column.
    explicit BlockRowLayout(std::vector<Gtk::Widget*> parts, Gtk::Widget* marker = nullptr,
                            Gtk::Widget* text = nullptr)
        : parts_(std::move(parts)), marker_(marker), text_(text) {
        for (auto* part : parts_) part->set_parent(*this);
        // A managed widget is finalised by GTK before its C++ destructor runs, so the parts go at dispose time.
        signal_destroy().connect([this] { release(); });
    }
    ~BlockRowLayout() override { release(); }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH; }

    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override {
        minimumBaseline = naturalBaseline = -1;
        minimum = natural = 0;
        if (orientation == Gtk::Orientation::HORIZONTAL) {
            for (auto* part : parts_) {
                const auto size = widths(*part);
                minimum += size.minimum;
                natural += size.natural;
            }
            minimum += spacing();
            natural += spacing();
            return;
        }
        const auto partWidths = allocationWidths(forSize < 0 ? naturalWidth() : forSize);
        for (std::size_t index = 0; index < parts_.size(); ++index) {
            int partMinimum = 0, partNatural = 0, ignored = -1;
            parts_[index]->measure(orientation, partWidths[index], partMinimum, partNatural, ignored, ignored);
            minimum = std::max(minimum, partMinimum);
            natural = std::max(natural, partNatural);
        }
    }

    void size_allocate_vfunc(int width, int height, int) override {
        const auto partWidths = allocationWidths(width);
        const bool fromTheRight = get_direction() == Gtk::TextDirection::RTL;
        int leading = 0;
        for (std::size_t index = 0; index < parts_.size(); ++index) {
            const int x = fromTheRight ? width - leading - partWidths[index] : leading;
            // The part's own alignment places it inside its slot.
            parts_[index]->size_allocate(Gtk::Allocation(x, 0, partWidths[index], height), -1);
            leading += partWidths[index] + kRowSpacing;
        }
        alignMarker(partWidths, width, height);
    }

private:
    struct Widths {
        int minimum = 0;
        int natural = 0;
    };
    static Widths widths(const Gtk::Widget& part) {
        Widths size;
        int ignored = -1;
        part.measure(Gtk::Orientation::HORIZONTAL, -1, size.minimum, size.natural, ignored, ignored);
        return size;
    }
    int spacing() const { return parts_.empty() ? 0 : kRowSpacing * static_cast<int>(parts_.size() - 1); }
    int naturalWidth() const {
        int natural = spacing();
        for (auto* part : parts_) natural += widths(*part).natural;
        return natural;
    }
    // The leading parts at their natural widths when the text still gets its minimum, else at their minimum.
    std::vector<int> allocationWidths(int width) const {
        std::vector<int> result;
        if (parts_.empty()) return result;
        const auto text = widths(*parts_.back());
        int naturalLeading = 0;
        for (std::size_t index = 0; index + 1 < parts_.size(); ++index) naturalLeading += widths(*parts_[index]).natural;
        const bool natural = naturalLeading + spacing() + text.minimum <= width;
        int used = spacing();
        for (std::size_t index = 0; index + 1 < parts_.size(); ++index) {
            const auto size = widths(*parts_[index]);
            result.push_back(natural ? size.natural : size.minimum);
            used += result.back();
        }
        result.push_back(std::max(text.minimum, width - used));
        return result;
    }
    // The first baseline of a widget laid out at the width, from its top; -1 when it has none.
    static int baseline(Gtk::Widget& widget, int width) {
        int minimum = 0, natural = 0, minimumBaseline = -1, naturalBaseline = -1;
        widget.measure(Gtk::Orientation::VERTICAL, width, minimum, natural, minimumBaseline, naturalBaseline);
        return naturalBaseline;
    }
    // Moves the marker down onto the text's first baseline. The two are set in different fonts (the marker's digits
    // beside a Chinese or Arabic text) and the text with a taller line, so aligning their tops leaves the marker
    // above the line.
    void alignMarker(const std::vector<int>& partWidths, int width, int height) {
        if (!marker_ || !text_ || !text_->get_parent()) return;
        const auto slot = std::find(parts_.begin(), parts_.end(), marker_);
        if (slot == parts_.end()) return;
        graphene_point_t origin{}, top{};
        if (!gtk_widget_compute_point(text_->gobj(), gobj(), &origin, &top)) return;
        const int textBaseline = baseline(*text_, text_->get_width());
        const auto index = static_cast<std::size_t>(slot - parts_.begin());
        const int markerBaseline = baseline(*marker_, partWidths[index]);
        if (textBaseline < 0 || markerBaseline < 0) return;
        const int offset = static_cast<int>(std::lround(top.y)) + textBaseline - markerBaseline;
        if (offset <= 0 || offset >= height) return;
        int leading = 0;
        for (std::size_t before = 0; before < index; ++before) leading += partWidths[before] + kRowSpacing;
        const bool fromTheRight = get_direction() == Gtk::TextDirection::RTL;
        const int x = fromTheRight ? width - leading - partWidths[index] : leading;
        marker_->size_allocate(Gtk::Allocation(x, offset, partWidths[index], height - offset), -1);
    }
    void release() {
        for (auto* part : parts_) part->unparent();
        parts_.clear();
    }

    std::vector<Gtk::Widget*> parts_;
    Gtk::Widget* marker_;
    Gtk::Widget* text_;
};

Gtk::Widget* blockRow(const ContentBlockRow& row, TextDirection direction, const ContentRowEnvironment& environment) {
    std::vector<Gtk::Widget*> parts;
    Gtk::Widget* marker = nullptr;
    Gtk::Widget* firstLine = nullptr;
    if (row.markupLabel) parts.push_back(markupLabelButton(*row.markupLabel, environment.model, direction));
    if (row.listMarker) {
        // Next to the text, on its leading side, written in its direction ("1." reads ".1" from the right).
        auto* markerLabel = ViewStyle::makeLabel(
            *row.listMarker, {.size = row.font.size, .secondary = true, .singleLine = true, .direction = direction});
        markerLabel->set_max_width_chars(-1);
        markerLabel->set_xalign(1);
        markerLabel->set_size_request(kMarkerColumnWidth, -1);
        markerLabel->set_valign(Gtk::Align::START);
        parts.push_back(markerLabel);
        marker = markerLabel;
    }
    auto* column = directed(Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, kTextColumnSpacing), direction);
    column->set_hexpand(true);
    if (row.text) {
        auto& model = environment.model;
        auto* text = Gtk::make_managed<StyledTextLabel>(
            *row.text, StyledTextFont{row.font.size, row.font.semibold, row.font.monospace, kLineSpacing}, direction,
            [&model](const std::string& url) { model.open(url); });
        text->set_hexpand(true);
        // The page's headings keep their levels, so a screen reader walks the page's outline as the page has it.
        if (row.headingLevel > 0) Accessibility::makeHeading(*text, row.headingLevel);
        column->append(*text);
        firstLine = text;
    }
    for (const auto& note : row.visibilityNotes) {
        column->append(*ViewStyle::makeLabel(note, {.size = ViewStyle::pointSize(TextRole::caption2),
                                                    .secondary = true}));
    }
    parts.push_back(column);
    auto* content = directed(Gtk::make_managed<BlockRowLayout>(std::move(parts), marker, firstLine), direction);
    content->set_hexpand(true);
    content->set_margin(row.padding);
    content->set_margin_start(row.padding + row.indentation);

    auto* background = directed(
        Gtk::make_managed<ContextMenuRow>(row.inspectTitle, row.inspectSelection, environment.model), direction);
    background->add_css_class("quiverleaf-content-row");
    background->set_hexpand(true);
    background->append(*content);
    return background;
}

Gtk::Widget* imageRow(const ContentImageRow& row, TextDirection direction, const ContentRowEnvironment& environment) {
    auto* box = directed(Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, kRowSpacing), direction);
    if (row.markupLabel) box->append(*markupLabelButton(*row.markupLabel, environment.model, direction));
    auto* card = Gtk::make_managed<WebsiteImageCard>(environment.imageCards, environment.imageViewer,
                                                     environment.snapshot, *row.image, false, true);
    box->append(*card);
    box->set_hexpand(true);
    return box;
}

// What an item takes before it is built, at the width it gets: a line of text per so many characters. Close
// enough that the scrollbar barely moves as cells are built; the cell keeps what the reader looks at in place.
constexpr double kLineHeightFactor = 1.2;
constexpr double kCharacterWidthPerPoint = 0.5;
constexpr double kEstimatedNoteHeight = 16;
constexpr double kEstimatedImageHeight = 220;
constexpr double kEstimatedBadgeHeight = 28;

double estimatedHeight(const ContentItemView& view, double width);

double estimatedCellHeight(const ContentTableCell& cell) {
    double height = 2 * kCellMargin;
    for (std::size_t index = 0; index < cell.items.size(); ++index)
        height += estimatedHeight(cell.items[index], kCellWidth) + (index ? kCellSpacing : 0);
    return height;
}

double estimatedRowHeight(const ContentTableRow& row) {
    double height = 0;
    for (const auto& cell : row.cells) height = std::max(height, estimatedCellHeight(cell));
    return height;
}

double estimatedTextHeight(const std::string& text, const BlockFont& font, double width) {
    const double perLine = std::max(1.0, std::floor(width / (font.size * kCharacterWidthPerPoint)));
    double lines = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = std::min(text.find('\n', start), text.size());
        lines += std::max(1.0, std::ceil(static_cast<double>(end - start) / perLine));
        start = end + 1;
    }
    return lines * (font.size * kLineHeightFactor + kLineSpacing);
}

double estimatedHeight(const ContentItemView& view, double width) {
    const double body = std::visit(
        [width](const auto& value) -> double {
            using Case = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Case, ContentBlockRow>) {
                double textWidth = width - 2 * value.padding - value.indentation;
                if (value.markupLabel) textWidth -= kLabelColumnWidth + kRowSpacing;
                if (value.listMarker) textWidth -= kMarkerColumnWidth + kRowSpacing;
                double height = value.text ? estimatedTextHeight(value.text->text, value.font, textWidth) : 0;
                height += static_cast<double>(value.visibilityNotes.size()) * (kEstimatedNoteHeight + kTextColumnSpacing);
                return height + 2 * value.padding;
            }
            if constexpr (std::is_same_v<Case, ContentImageRow>) return kEstimatedImageHeight;
            if constexpr (std::is_same_v<Case, ContentTable>) {
                double height = kEstimatedBadgeHeight;
                for (const auto& item : value.items) height += kTableSpacing + estimatedHeight(item, width);
                height += kTableSpacing;
                for (const auto& row : value.rows) height += estimatedRowHeight(row);
                if (value.spansNote) height += kTableSpacing + kEstimatedNoteHeight;
                return height;
            }
        },
        view.body);
    return body + view.spacingAbove + view.spacingBelow;
}

// The ids of the nested anchors an item's widget carries: its own and those of the items of its table, at any depth.
void addAnchorIDs(const ContentItemView& view, std::vector<std::string>& ids);

void addAnchorIDs(const ContentTableCell& cell, std::vector<std::string>& ids) {
    for (const auto& item : cell.items) addAnchorIDs(item, ids);
}

void addAnchorIDs(const ContentTableRow& row, std::vector<std::string>& ids) {
    for (const auto& cell : row.cells) addAnchorIDs(cell, ids);
}

void addAnchorIDs(const ContentItemView& view, std::vector<std::string>& ids) {
    if (view.nestedAnchor) ids.push_back(view.id);
    const auto* table = std::get_if<ContentTable>(&view.body);
    if (!table) return;
    for (const auto& item : table->items) addAnchorIDs(item, ids);
    for (const auto& row : table->rows) addAnchorIDs(row, ids);
}

template <typename Part>
std::vector<std::string> anchorIDs(const Part& part) {
    std::vector<std::string> ids;
    addAnchorIDs(part, ids);
    return ids;
}

// What a card or cell built later builds with: the part of it shown, and its own anchors.
ContentRowEnvironment within(const ContentRowEnvironment& outer, const LazyItemBuild& build) {
    auto inner = outer;
    inner.shown = build.shown;
    inner.anchors = build.anchors;
    return inner;
}

// A column of items built as they come into view. The items are shared with the cards built later.
template <typename Item>
LazyCardColumn* lazyColumn(int spacing, std::shared_ptr<const std::vector<Item>> items,
                           std::function<Gtk::Widget*(const Item&, const ContentRowEnvironment&)> create,
                           double (*estimate)(const Item&), const ContentRowEnvironment& environment) {
    auto* column = Gtk::make_managed<LazyCardColumn>(
        spacing,
        [items, create, environment](std::size_t index, const LazyItemBuild& build) {
            return create((*items)[index], within(environment, build));
        },
        [items, estimate](std::size_t index) { return estimate((*items)[index]); }, environment.shown);
    if (environment.anchors) {
        column->setAnchorLookup([items](std::size_t index) { return anchorIDs((*items)[index]); });
        environment.anchors->addHolder(*column, *column);
    }
    std::vector<std::size_t> keys(items->size());
    std::iota(keys.begin(), keys.end(), std::size_t{0});
    column->setItems(std::move(keys));
    return column;
}

double estimatedNestedHeight(const ContentItemView& view) { return estimatedHeight(view, kCellWidth); }

// A table cell: its items stacked at the cell's width. The clamp draws the cell's frame itself and the stack keeps
// its margin inside it: a table has hundreds of cells, and each widget less is time saved when it comes into view.
// A cell of many items or of long text builds them as they come into view: one cell may hold a whole story.
Gtk::Widget* tableCell(const ContentTableCell& cell, TextDirection direction,
                       const ContentRowEnvironment& environment) {
    Gtk::Widget* stack = nullptr;
    if (cell.items.size() <= kCellItemsBuiltAtOnce && estimatedCellHeight(cell) <= kCellHeightBuiltAtOnce) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, kCellSpacing);
        for (const auto& nested : cell.items) box->append(*item(nested, environment));
        stack = box;
    } else {
        stack = lazyColumn<ContentItemView>(
            kCellSpacing, std::make_shared<const std::vector<ContentItemView>>(cell.items),
            [](const ContentItemView& nested, const ContentRowEnvironment& inner) { return item(nested, inner); },
            estimatedNestedHeight, environment);
    }
    directed(stack, direction);
    stack->set_size_request(kCellWidth, -1);
    stack->set_hexpand(false);
    stack->set_valign(Gtk::Align::START);
    stack->set_margin(kCellMargin);
    auto* clamp = directed(Gtk::make_managed<WidthClamp>(*stack, kCellWidth + 2 * kCellMargin, Gtk::Align::START),
                           direction);
    clamp->add_css_class("quiverleaf-content-cell");
    return clamp;
}

// One line of the grid: its cells side by side from the table's leading side, each as tall as the tallest, those
// hidden to the side built after.
Gtk::Widget* tableRow(const ContentTableRow& row, TextDirection direction, const ContentRowEnvironment& environment) {
    auto cells = std::make_shared<const std::vector<ContentTableCell>>(row.cells);
    auto* line = directed(Gtk::make_managed<LazyCellRow>(
                              cells->size(), kCellWidth + 2 * kCellMargin,
                              [cells, direction, environment](std::size_t index, const LazyItemBuild& build) {
                                  return tableCell((*cells)[index], direction, within(environment, build));
                              },
                              environment.anchors ? LazyCellRow::AnchorIDs([cells](std::size_t index) {
                                  return anchorIDs((*cells)[index]);
                              })
                                                  : LazyCellRow::AnchorIDs(),
                              environment.shown),
                          direction);
    if (environment.anchors) environment.anchors->addHolder(*line, *line);
    line->set_halign(Gtk::Align::START);
    return line;
}

Gtk::Widget* table(const ContentTable& value, TextDirection direction, const ContentRowEnvironment& environment) {
    const auto shared = std::make_shared<const ContentTable>(value);
    const auto& table = *shared;
    auto* box = directed(Gtk::make_managed<ContentTableView>(shared), direction);
    box->set_spacing(kTableSpacing);
    box->set_hexpand(true);

    auto* badge = directed(Gtk::make_managed<Gtk::Button>(), direction);
    badge->set_child(*Gtk::make_managed<MarkupBadge>(table.badge));
    badge->add_css_class("flat");
    badge->add_css_class("quiverleaf-plain");
    badge->set_halign(Gtk::Align::START);
    badge->set_tooltip_text(table.badgeHelp);
    // The table's first stop: its size, as the reader comes to it, before its lines.
    Accessibility::setName(*badge, SpokenContent::tableSummary(table));
    badge->signal_clicked().connect(
        [&model = environment.model, selection = table.inspectSelection] { model.inspectMarkup(selection); });
    box->append(*badge);

    for (const auto& nested : table.items) box->append(*item(nested, environment));

    // The grid's lines come as they come into view, like the cells' items: a long table, or a short one with long
    // cells, would hold the window for as long as its text takes to lay out. No spans: cells line up in columns.
    const auto columns = SpokenContent::columnCount(table);
    auto* grid = directed(lazyColumn<ContentTableRow>(
                              0, std::shared_ptr<const std::vector<ContentTableRow>>(shared, &shared->rows),
                              [direction, shared](const ContentTableRow& row, const ContentRowEnvironment& inner) {
                                  auto* line = tableRow(row, direction, inner);
                                  ContentTableView::makeLine(*line, *shared,
                                                             static_cast<std::size_t>(&row - shared->rows.data()));
                                  return line;
                              },
                              estimatedRowHeight, environment),
                          direction);
    box->setGrid(*grid);
    grid->set_hexpand(false);
    grid->set_size_request(static_cast<int>(columns) * (kCellWidth + 2 * kCellMargin), -1);
    grid->set_halign(Gtk::Align::START);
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

}  // namespace

Gtk::Widget* item(const ContentItemView& view, const ContentRowEnvironment& environment) {
    Gtk::Widget* body = std::visit(
        [&](const auto& value) -> Gtk::Widget* {
            using Case = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Case, ContentBlockRow>) return blockRow(value, view.direction, environment);
            if constexpr (std::is_same_v<Case, ContentImageRow>) return imageRow(value, view.direction, environment);
            if constexpr (std::is_same_v<Case, ContentTable>) return table(value, view.direction, environment);
        },
        view.body);
    body->set_margin_top(view.spacingAbove);
    body->set_margin_bottom(view.spacingBelow);
    if (view.nestedAnchor && environment.anchors) environment.anchors->add(view.id, *body);
    return body;
}

}  // namespace quiverleaf::ContentRowViews
