#include "Quiverleaf/Views/Foundation/AncestorBoxes.h"

#include <gtk/gtk.h>

namespace quiverleaf {

namespace {

// The widget's own box in its own coordinates.
std::optional<AxisSpan> ownBox(Gtk::Widget& widget) {
    graphene_rect_t box;
    auto* parent = widget.get_parent();
    if (!parent) {
        if (!gtk_widget_compute_bounds(widget.gobj(), widget.gobj(), &box)) return std::nullopt;
        return AxisSpan{box.origin.y, box.origin.y + box.size.height};
    }
    graphene_point_t origin;
    const graphene_point_t zero{0, 0};
    if (!gtk_widget_compute_bounds(widget.gobj(), parent->gobj(), &box) ||
        !gtk_widget_compute_point(widget.gobj(), parent->gobj(), &zero, &origin))
        return std::nullopt;
    return AxisSpan{box.origin.y - origin.y, box.origin.y - origin.y + box.size.height};
}

}  // namespace

// One parent at a time, the widget's origin carried along: GTK places a widget in its parent at once, but in any
// other widget only after walking both up to the root, and a column deep in nested tables has a thousand ancestors.
// The widgets of a report only move, never turn or scale.
std::optional<std::vector<AxisSpan>> ancestorBoxes(Gtk::Widget& widget, const Gtk::Widget* last,
                                                   const KnownShownPart& known) {
    std::vector<AxisSpan> boxes;
    graphene_point_t origin{0, 0};
    Gtk::Widget* child = &widget;
    for (auto* ancestor = widget.get_parent(); ancestor; child = ancestor, ancestor = ancestor->get_parent()) {
        graphene_point_t moved;
        if (!gtk_widget_compute_point(child->gobj(), ancestor->gobj(), &origin, &moved)) return std::nullopt;
        origin = moved;
        const auto offset = static_cast<double>(origin.y);
        if (const auto shown = known ? known(*ancestor) : std::nullopt) {
            boxes.push_back({shown->top - offset, shown->bottom - offset});
            break;
        }
        const auto box = ownBox(*ancestor);
        if (!box) return std::nullopt;
        boxes.push_back({box->top - offset, box->bottom - offset});
        if (ancestor == last) break;
    }
    return boxes;
}

}  // namespace quiverleaf
