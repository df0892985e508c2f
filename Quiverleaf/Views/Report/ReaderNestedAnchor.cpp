#include "Quiverleaf/Views/Report/ReaderNestedAnchor.h"

#include <glib-object.h>

namespace quiverleaf {

namespace {

GQuark anchorQuark() {
    static const GQuark quark = g_quark_from_static_string("quiverleaf-nested-anchor");
    return quark;
}

const std::string* anchorOf(const Gtk::Widget& widget) {
    return static_cast<const std::string*>(
        g_object_get_qdata(G_OBJECT(const_cast<GtkWidget*>(widget.gobj())), anchorQuark()));
}

} // namespace

void ReaderNestedAnchor::mark(Gtk::Widget& widget, const std::string& id) {
    if (const auto* current = anchorOf(widget); current && *current == id) return;
    g_object_set_qdata_full(G_OBJECT(widget.gobj()), anchorQuark(), new std::string(id),
                            [](gpointer data) { delete static_cast<std::string*>(data); });
}

void ReaderNestedAnchor::unmark(Gtk::Widget& widget) {
    g_object_set_qdata(G_OBJECT(widget.gobj()), anchorQuark(), nullptr);
}

std::optional<std::string> ReaderNestedAnchor::id(const Gtk::Widget& widget) {
    if (const auto* anchor = anchorOf(widget)) return *anchor;
    return std::nullopt;
}

Gtk::Widget* ReaderNestedAnchor::find(Gtk::Widget& root, const std::string& id) {
    if (const auto* anchor = anchorOf(root); anchor && *anchor == id) return &root;
    for (auto* child = root.get_first_child(); child; child = child->get_next_sibling()) {
        if (auto* found = find(*child, id)) return found;
    }
    return nullptr;
}

std::optional<ReaderNestedAnchor::Expected> ReaderNestedAnchor::findUnbuilt(Gtk::Widget& root, const std::string& id) {
    if (const auto* holder = dynamic_cast<const UnbuiltNestedAnchors*>(&root)) {
        if (const auto rect = holder->unbuiltAnchorRect(id)) return Expected{&root, *rect};
    }
    for (auto* child = root.get_first_child(); child; child = child->get_next_sibling()) {
        if (auto found = findUnbuilt(*child, id)) return found;
    }
    return std::nullopt;
}

} // namespace quiverleaf
