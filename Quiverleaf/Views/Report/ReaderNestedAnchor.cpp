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

namespace {

GQuark holderQuark() {
    static const GQuark quark = g_quark_from_static_string("quiverleaf-nested-anchor-holder");
    return quark;
}

// The widget carrying the id, or the holder that will build it and where; neither when the subtree has no such id.
struct Located {
    GtkWidget* widget = nullptr;
    std::optional<ReaderNestedAnchor::Expected> expected;
};

// The walk stays in C: a report row holds thousands of widgets, and wrapping each for C++ costs more than the walk.
Located locate(GtkWidget* root, const std::string& id) {
    if (const auto* anchor = static_cast<const std::string*>(g_object_get_qdata(G_OBJECT(root), anchorQuark()));
        anchor && *anchor == id)
        return {root, std::nullopt};
    if (const auto* holder = static_cast<const NestedAnchorHolder*>(g_object_get_qdata(G_OBJECT(root), holderQuark()))) {
        const auto held = holder->heldAnchor(id);
        if (!held) return {};
        if (!held->built) return {nullptr, ReaderNestedAnchor::Expected{Glib::wrap(root), held->expected}};
        return locate(held->built->gobj(), id);
    }
    for (auto* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child)) {
        if (auto found = locate(child, id); found.widget || found.expected) return found;
    }
    return {};
}

} // namespace

Gtk::Widget* ReaderNestedAnchor::find(Gtk::Widget& root, const std::string& id) {
    auto* found = locate(root.gobj(), id).widget;
    return found ? Glib::wrap(found) : nullptr;
}

void ReaderNestedAnchor::markHolder(Gtk::Widget& widget, const NestedAnchorHolder& holder) {
    g_object_set_qdata(G_OBJECT(widget.gobj()), holderQuark(), const_cast<NestedAnchorHolder*>(&holder));
}

std::optional<ReaderNestedAnchor::Expected> ReaderNestedAnchor::findUnbuilt(Gtk::Widget& root, const std::string& id) {
    return locate(root.gobj(), id).expected;
}

} // namespace quiverleaf
