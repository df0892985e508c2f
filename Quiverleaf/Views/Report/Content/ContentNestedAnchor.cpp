/*
 * Keeps the id as data on the underlying GObject, under one key that both functions share.
 */
#include "Quiverleaf/Views/Report/Content/ContentNestedAnchor.h"

#include <glib-object.h>

namespace quiverleaf {

namespace {
constexpr const char* kKey = "quiverleaf-nested-anchor";
}

void markNestedAnchor(Gtk::Widget& widget, const std::string& id) {
    // The widget owns this copy: g_free runs when the id is replaced or the widget is finalized.
    g_object_set_data_full(G_OBJECT(widget.gobj()), kKey, g_strdup(id.c_str()), g_free);
}

std::optional<std::string> nestedAnchorID(const Gtk::Widget& widget) {
    const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(const_cast<GtkWidget*>(widget.gobj())), kKey));
    if (!id) return std::nullopt;
    return std::string(id);
}

}  // namespace quiverleaf
