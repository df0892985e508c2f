#include "Quiverleaf/Views/Foundation/Accessibility.h"

#include <memory>

#include <gtk/gtk.h>
#include <gtkmm/eventcontrollerkey.h>

#include "Quiverleaf/Model/Foundation/OneLineValue.h"

namespace quiverleaf::Accessibility {

namespace {
constexpr const char* kSecondaryKey = "quiverleaf-secondary-action";
}

// A name may quote a page's heading or link text of any length; a screen reader reads it in one breath.
// A button labels itself by its child, and an icon's child is named by its type: the name given here goes first.
void setName(Gtk::Widget& widget, const std::string& name) {
    gtk_accessible_reset_relation(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_RELATION_LABELLED_BY);
    gtk_accessible_update_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   shortenedInTheMiddle(name).c_str(), -1);
}

void nameStackPages(Gtk::Stack& stack) {
    for (auto* child = stack.get_first_child(); child; child = child->get_next_sibling()) {
        auto page = stack.get_page(*child);
        if (!page) continue;
        gtk_accessible_update_property(GTK_ACCESSIBLE(page->gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                       page->get_title().c_str(), -1);
    }
}

namespace {
constexpr const char* kOwnDescriptionKey = "quiverleaf-own-description";
constexpr const char* kPlaceKey = "quiverleaf-place";

void keepText(Gtk::Widget& widget, const char* key, const std::string& text) {
    g_object_set_data_full(G_OBJECT(widget.gobj()), key, new std::string(text),
                           [](gpointer kept) { delete static_cast<std::string*>(kept); });
}

std::string keptText(Gtk::Widget& widget, const char* key) {
    const auto* kept = static_cast<const std::string*>(g_object_get_data(G_OBJECT(widget.gobj()), key));
    return kept ? *kept : std::string();
}

void describe(Gtk::Widget& widget) {
    const auto own = keptText(widget, kOwnDescriptionKey);
    const auto place = keptText(widget, kPlaceKey);
    const auto description = own.empty() ? place : place.empty() ? own : own + ". " + place;
    gtk_accessible_update_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
                                   shortenedAtTheEnd(description).c_str(), -1);
}
}  // namespace

void setDescription(Gtk::Widget& widget, const std::string& description) {
    keepText(widget, kOwnDescriptionKey, description);
    describe(widget);
}

void setPlaceInDescription(Gtk::Widget& widget, const std::string& place) {
    if (keptText(widget, kPlaceKey) == place) return;
    keepText(widget, kPlaceKey, place);
    describe(widget);
}

void setHidden(Gtk::Widget& widget, bool hidden) {
    gtk_accessible_update_state(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, hidden ? TRUE : FALSE,
                                -1);
}

void makeDecorative(Gtk::Widget& widget) {
    g_object_set(widget.gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_PRESENTATION, nullptr);
    setHidden(widget);
}

void makeHeading(Gtk::Widget& widget, int level) {
    g_object_set(widget.gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_HEADING, nullptr);
    gtk_accessible_update_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_LEVEL, level, -1);
}

void makeLink(Gtk::Widget& widget, std::function<void()> follow) {
    g_object_set(widget.gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_LINK, nullptr);
    auto keys = Gtk::EventControllerKey::create();
    keys->signal_key_pressed().connect(
        [follow = std::move(follow)](guint key, guint, Gdk::ModifierType state) {
            const auto modifiers = state & (Gdk::ModifierType::SHIFT_MASK | Gdk::ModifierType::CONTROL_MASK |
                                            Gdk::ModifierType::ALT_MASK);
            if (modifiers != Gdk::ModifierType{}) return false;
            if (key != GDK_KEY_Return && key != GDK_KEY_KP_Enter && key != GDK_KEY_ISO_Enter) return false;
            follow();
            return true;
        },
        false);
    widget.add_controller(keys);
}

void setDescribedBy(Gtk::Widget& widget, Gtk::Label& caption) {
    gtk_accessible_update_relation(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_RELATION_DESCRIBED_BY,
                                   GTK_ACCESSIBLE(caption.gobj()), nullptr, -1);
    setDescription(widget, caption.get_text());
}

void setPosition(Gtk::Widget& widget, std::size_t position, std::size_t setSize) {
    gtk_accessible_update_relation(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_RELATION_POS_IN_SET,
                                   static_cast<int>(position), GTK_ACCESSIBLE_RELATION_SET_SIZE,
                                   static_cast<int>(setSize), -1);
}

void focusWhenShown(Gtk::Window& window, Gtk::Widget& widget) {
    if (window.get_mapped()) {
        window.set_focus(widget);
        return;
    }
    auto once = std::make_shared<sigc::connection>();
    *once = window.signal_map().connect([&window, &widget, once] {
        once->disconnect();
        window.set_focus(widget);
    });
}

void markSecondary(Gtk::Widget& widget) { g_object_set_data(G_OBJECT(widget.gobj()), kSecondaryKey, GINT_TO_POINTER(1)); }

bool isSecondary(const Gtk::Widget& widget) {
    return g_object_get_data(G_OBJECT(const_cast<GtkWidget*>(widget.gobj())), kSecondaryKey) != nullptr;
}

} // namespace quiverleaf::Accessibility
