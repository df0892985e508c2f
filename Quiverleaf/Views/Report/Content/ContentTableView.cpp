#include "Quiverleaf/Views/Report/Content/ContentTableView.h"

#include <gtk/gtk.h>

#include "Quiverleaf/Model/Report/Content/SpokenContent.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Foundation/AccessiblePlaces.h"
#include "Quiverleaf/Views/Report/Panes/LazyCardColumn.h"

namespace quiverleaf {

namespace {
constexpr const char* kLineStyleClass = "quiverleaf-content-line";
}  // namespace

ContentTableView::ContentTableView(std::shared_ptr<const ContentTable> table)
    : Gtk::Box(Gtk::Orientation::VERTICAL), table_(std::move(table)) {}

void ContentTableView::setGrid(LazyCardColumn& grid) { grid_ = &grid; }

void ContentTableView::makeLine(Gtk::Widget& line, const ContentTable& table, std::size_t index) {
    g_object_set(line.gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_ROW, nullptr);
    line.add_css_class(kLineStyleClass);
    line.set_focusable(true);
    Accessibility::setName(line, SpokenContent::tableLineName(table, index));
    Accessibility::setPlace(line, SpokenContent::tableLinePlace(index, table.rows.size()));
}

Gtk::Widget* ContentTableView::line(std::size_t index) {
    if (!grid_ || index >= lineCount()) return nullptr;
    return grid_->buildNow(index);
}

std::optional<std::size_t> ContentTableView::lineOf(const Gtk::Widget& widget) const {
    if (!grid_) return std::nullopt;
    for (const auto& [item, card] : grid_->builtCards()) {
        if (card == &widget || widget.is_ancestor(*card)) return item;
    }
    return std::nullopt;
}

std::string ContentTableView::placeOf(std::size_t index) const {
    return SpokenContent::tableLinePlace(index, lineCount());
}

}  // namespace quiverleaf
