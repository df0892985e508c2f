#include "Quiverleaf/Views/Report/Content/ContentRowViews.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <giomm/menu.h>
#include <giomm/simpleactiongroup.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/scrolledwindow.h>

#include "Quiverleaf/Views/Images/WebsiteImageCard.h"
#include "Quiverleaf/Views/Report/Content/ContentNestedAnchor.h"
#include "Quiverleaf/Views/Report/Content/StyledTextLabel.h"
#include "Quiverleaf/Views/Report/PaneBuildingBlocks.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"
#include "Quiverleaf/Views/Foundation/WidthClamp.h"
#include "Quiverleaf/Views/Foundation/Accessibility.h"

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
// Cells of a table built in one frame; a longer table builds its other rows over the following frames.
constexpr std::size_t kTableCellsPerFrame = 4;

using ViewStyle::TextRole;

Gtk::Widget* markupLabelButton(const MarkupLabelButton& label, ReaderModel& model) {
    auto* text = ViewStyle::makeLabel(label.text, {.size = kLabelSize, .weight = kMedium, .monospace = true,
                                                   .secondary = true, .singleLine = true});
    text->set_max_width_chars(-1);
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_child(*text);
    button->add_css_class("flat");
    button->add_css_class("quiverleaf-plain");
    ViewStyle::setTooltip(*button, label.help);
    Accessibility::setName(*button, label.accessibilityLabel);
    button->set_halign(Gtk::Align::END);
    button->set_valign(Gtk::Align::START);
    button->set_margin_top(label.topMargin);
    button->signal_clicked().connect([&model, selection = label.selection] { model.inspectMarkup(selection); });
    // A column of fixed width, the label at its trailing edge: a vertical box hands its child the whole width.
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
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
    void releaseMenu() {
        if (menu_) menu_->unparent();
        menu_.reset();
    }

    std::unique_ptr<Gtk::PopoverMenu> menu_;
};

// A block row's parts side by side, top aligned: the leading parts (markup label, list marker) at their natural
// width, the text column taking the rest. Each part is measured at the one width it gets; a horizontal box would
// also ask the wrapping text for its width at trial heights, laying the text out again for every trial.
class BlockRowLayout final : public Gtk::Widget {
public:
    // The parts, usually managed, are owned from here on; the last one is the text column.
    explicit BlockRowLayout(std::vector<Gtk::Widget*> parts) : parts_(std::move(parts)) {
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
        int x = 0;
        for (std::size_t index = 0; index < parts_.size(); ++index) {
            // The part's own alignment places it inside its slot.
            parts_[index]->size_allocate(Gtk::Allocation(x, 0, partWidths[index], height), -1);
            x += partWidths[index] + kRowSpacing;
        }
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
    void release() {
        for (auto* part : parts_) part->unparent();
        parts_.clear();
    }

    std::vector<Gtk::Widget*> parts_;
};

Gtk::Widget* blockRow(const ContentBlockRow& row, const ContentRowEnvironment& environment) {
    std::vector<Gtk::Widget*> parts;
    if (row.markupLabel) parts.push_back(markupLabelButton(*row.markupLabel, environment.model));
    if (row.listMarker) {
        auto* marker = ViewStyle::makeLabel(*row.listMarker,
                                            {.size = row.font.size, .secondary = true, .singleLine = true});
        marker->set_max_width_chars(-1);
        marker->set_xalign(1);
        marker->set_size_request(kMarkerColumnWidth, -1);
        marker->set_valign(Gtk::Align::START);
        parts.push_back(marker);
    }
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, kTextColumnSpacing);
    column->set_hexpand(true);
    if (row.text) {
        auto& model = environment.model;
        auto* text = Gtk::make_managed<StyledTextLabel>(
            *row.text, StyledTextFont{row.font.size, row.font.semibold, row.font.monospace, kLineSpacing},
            [&model](const std::string& url) { model.open(url); });
        text->set_hexpand(true);
        // The page's headings keep their levels, so a screen reader walks the page's outline as the page has it.
        if (row.headingLevel > 0) Accessibility::makeHeading(*text, row.headingLevel);
        column->append(*text);
    }
    for (const auto& note : row.visibilityNotes) {
        column->append(*ViewStyle::makeLabel(note, {.size = ViewStyle::pointSize(TextRole::caption2),
                                                    .secondary = true}));
    }
    parts.push_back(column);
    auto* content = Gtk::make_managed<BlockRowLayout>(std::move(parts));
    content->set_hexpand(true);
    content->set_margin(row.padding);
    content->set_margin_start(row.padding + row.indentation);

    auto* background = Gtk::make_managed<ContextMenuRow>(row.inspectTitle, row.inspectSelection, environment.model);
    background->add_css_class("quiverleaf-content-row");
    background->set_hexpand(true);
    background->append(*content);
    return background;
}

Gtk::Widget* imageRow(const ContentImageRow& row, const ContentRowEnvironment& environment) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, kRowSpacing);
    if (row.markupLabel) box->append(*markupLabelButton(*row.markupLabel, environment.model));
    auto* card = Gtk::make_managed<WebsiteImageCard>(environment.imageCards, environment.imageViewer,
                                                     environment.snapshot, *row.image, false, true);
    box->append(*card);
    box->set_hexpand(true);
    return box;
}

// A table cell: its items stacked at the cell's width. The clamp draws the cell's frame itself and the stack keeps
// its margin inside it: a table has hundreds of cells, and each widget less is time saved when it comes into view.
Gtk::Widget* tableCell(const ContentTableCell& cell, const ContentRowEnvironment& environment) {
    auto* stack = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, kCellSpacing);
    for (const auto& nested : cell.items) stack->append(*item(nested, environment));
    stack->set_size_request(kCellWidth, -1);
    stack->set_valign(Gtk::Align::START);
    stack->set_margin(kCellMargin);
    auto* clamp = Gtk::make_managed<WidthClamp>(*stack, kCellWidth + 2 * kCellMargin, Gtk::Align::START);
    clamp->add_css_class("quiverleaf-content-cell");
    return clamp;
}

// A long table's rows, of which those from next on are still to be built.
struct PendingTableRows {
    std::vector<ContentTableRow> rows;
    std::size_t next;
    ContentRowEnvironment environment;
    bool ticking = false;
};

// Attaches whole rows from the given one on until about kTableCellsPerFrame cells are built; the index of the first
// row left.
std::size_t attachTableRows(Gtk::Grid& grid, const std::vector<ContentTableRow>& rows, std::size_t from,
                            const ContentRowEnvironment& environment) {
    std::size_t cells = 0;
    std::size_t rowIndex = from;
    for (; rowIndex < rows.size() && cells < kTableCellsPerFrame; ++rowIndex) {
        const auto& row = rows[rowIndex].cells;
        for (std::size_t cellIndex = 0; cellIndex < row.size(); ++cellIndex) {
            grid.attach(*tableCell(row[cellIndex], environment), static_cast<int>(cellIndex),
                        static_cast<int>(rowIndex));
        }
        cells += std::max<std::size_t>(row.size(), 1);
    }
    return rowIndex;
}

Gtk::Widget* table(const ContentTable& table, const ContentRowEnvironment& environment) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, kTableSpacing);
    box->set_hexpand(true);

    auto* badge = Gtk::make_managed<Gtk::Button>();
    badge->set_child(*Gtk::make_managed<MarkupBadge>(table.badge));
    badge->add_css_class("flat");
    badge->add_css_class("quiverleaf-plain");
    badge->set_halign(Gtk::Align::START);
    badge->set_tooltip_text(table.badgeHelp);
    Accessibility::setName(*badge, table.badgeHelp);
    badge->signal_clicked().connect(
        [&model = environment.model, selection = table.inspectSelection] { model.inspectMarkup(selection); });
    box->append(*badge);

    for (const auto& nested : table.items) box->append(*item(nested, environment));

    auto* grid = Gtk::make_managed<Gtk::Grid>();
    grid->set_halign(Gtk::Align::START);
    grid->set_valign(Gtk::Align::START);
    const std::size_t builtRows = attachTableRows(*grid, table.rows, 0, environment);
    if (builtRows < table.rows.size()) {
        // The rest of a long table comes a few rows a frame: building and measuring all its cells at once held
        // the window for longer than a frame. Report navigation looks again each turn until its cell is there.
        // A table off screen (a spare row kept for reuse) waits until it is shown again.
        auto pending = std::make_shared<PendingTableRows>(PendingTableRows{table.rows, builtRows, environment});
        const auto tick = [grid, pending](const Glib::RefPtr<Gdk::FrameClock>&) {
            if (!grid->get_mapped()) {
                pending->ticking = false;
                return false;
            }
            pending->next = attachTableRows(*grid, pending->rows, pending->next, pending->environment);
            pending->ticking = pending->next < pending->rows.size();
            return pending->ticking;
        };
        grid->signal_map().connect([grid, pending, tick] {
            if (pending->ticking || pending->next >= pending->rows.size()) return;
            pending->ticking = true;
            grid->add_tick_callback(tick);
        });
        pending->ticking = true;
        grid->add_tick_callback(tick);
    }
    // The grid scrolls sideways inside its row; the report keeps its width.
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::PolicyType::AUTOMATIC, Gtk::PolicyType::NEVER);
    scroller->set_propagate_natural_height(true);
    scroller->set_overlay_scrolling(false);
    scroller->set_hexpand(true);
    scroller->set_child(*grid);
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
            if constexpr (std::is_same_v<Case, ContentBlockRow>) return blockRow(value, environment);
            if constexpr (std::is_same_v<Case, ContentImageRow>) return imageRow(value, environment);
            if constexpr (std::is_same_v<Case, ContentTable>) return table(value, environment);
        },
        view.body);
    body->set_margin_top(view.spacingAbove);
    body->set_margin_bottom(view.spacingBelow);
    if (view.nestedAnchor) markNestedAnchor(*body, view.id);
    return body;
}

}  // namespace quiverleaf::ContentRowViews
