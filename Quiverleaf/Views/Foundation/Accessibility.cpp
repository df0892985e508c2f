#include "Quiverleaf/Views/Foundation/Accessibility.h"

#include <memory>
#include <string_view>

#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/eventcontrollerkey.h>

#include "Quiverleaf/Model/Foundation/OneLineValue.h"
#include "Quiverleaf/Model/Foundation/SpokenText.h"
#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Model/Localization/InterfaceFormat.h"

namespace quiverleaf::Accessibility {

namespace {
constexpr const char* kSecondaryKey = "quiverleaf-secondary-action";
constexpr const char* kReadingStopKey = "quiverleaf-reading-stop";
constexpr const char* kNameKey = "quiverleaf-name";
constexpr const char* kOwnDescriptionKey = "quiverleaf-own-description";
constexpr const char* kPlaceKey = "quiverleaf-place";
constexpr const char* kNewsKey = "quiverleaf-news";
constexpr const char* kMenuNameKey = "quiverleaf-menu-name";
constexpr const char* kMenuFollowedKey = "quiverleaf-menu-followed";
constexpr const char* kRowActionsFormat = "Row actions: %@";
constexpr std::size_t kRowMenuNameBytes = 60;
constexpr const char* kHeadingLevelFormat = "Level %lld";

void keepText(Gtk::Widget& widget, const char* key, const std::string& text) {
    g_object_set_data_full(G_OBJECT(widget.gobj()), key, new std::string(text),
                           [](gpointer kept) { delete static_cast<std::string*>(kept); });
}

const std::string* keptText(const Gtk::Widget& widget, const char* key) {
    return static_cast<const std::string*>(g_object_get_data(G_OBJECT(const_cast<GtkWidget*>(widget.gobj())), key));
}

std::string keptTextOrNone(const Gtk::Widget& widget, const char* key) {
    const auto* kept = keptText(widget, key);
    return kept ? *kept : std::string();
}
}  // namespace

// A name may quote a page's heading or link text of any length; a screen reader reads it in one breath.
// A button labels itself by its child, and an icon's child is named by its type: the name given here goes first.
namespace {
constexpr const char* kSaidNameKey = "quiverleaf-said-name";

// The name with the place after it, where the widget has both; told again only when it changed.
void applyName(Gtk::Widget& widget, const std::string& name) {
    const bool heading = gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(widget.gobj())) == GTK_ACCESSIBLE_ROLE_HEADING;
    const auto place = heading ? std::string() : keptTextOrNone(widget, kPlaceKey);
    const auto said =
        shortenedInTheMiddle(place.empty() || name.empty() ? spokenText(name)
                                                           : spokenSentences(shortenedInTheMiddle(name), place));
    if (const auto* before = keptText(widget, kSaidNameKey); before && *before == said) return;
    keepText(widget, kSaidNameKey, said);
    gtk_accessible_update_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, said.c_str(), -1);
}
}  // namespace

void setName(Gtk::Widget& widget, const std::string& name) {
    keepText(widget, kNameKey, name);
    gtk_accessible_reset_relation(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_RELATION_LABELLED_BY);
    applyName(widget, name);
}

std::string nameOf(const Gtk::Widget& widget) {
    if (const auto* name = keptText(widget, kNameKey)) return *name;
    if (const auto* label = dynamic_cast<const Gtk::Label*>(&widget)) return label->get_text();
    if (const auto* button = dynamic_cast<const Gtk::Button*>(&widget); button && !button->get_label().empty())
        return button->get_label();
    if (const auto* check = dynamic_cast<const Gtk::CheckButton*>(&widget); check && !check->get_label().empty())
        return check->get_label();
    return widget.get_tooltip_text();
}

std::string spokenNameOf(const Gtk::Widget& widget) { return keptTextOrNone(widget, kSaidNameKey); }

void nameStackPages(Gtk::Stack& stack) {
    for (auto* child = stack.get_first_child(); child; child = child->get_next_sibling()) {
        auto page = stack.get_page(*child);
        if (!page) continue;
        gtk_accessible_update_property(GTK_ACCESSIBLE(page->gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                       page->get_title().c_str(), -1);
    }
}

namespace {
// Names every page of the stacks inside the widget, at any depth, by the name of each page (GTK's own name for it).
void namePagesWithin(GtkWidget* root, const std::function<std::string(const char* pageName)>& nameFor) {
    for (auto* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child)) {
        if (GTK_IS_STACK(child)) {
            for (auto* page = gtk_widget_get_first_child(child); page; page = gtk_widget_get_next_sibling(page)) {
                auto* stackPage = gtk_stack_get_page(GTK_STACK(child), page);
                if (!stackPage) continue;
                gtk_accessible_update_property(GTK_ACCESSIBLE(stackPage), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                               nameFor(gtk_stack_page_get_name(stackPage)).c_str(), -1);
            }
        }
        namePagesWithin(child, nameFor);
    }
}
}  // namespace

void nameStackPagesWithin(Gtk::Widget& widget, const std::string& name) {
    namePagesWithin(widget.gobj(), [&name](const char*) { return name; });
}

namespace {
// The pages GTK shows a menu's submenus on: the first page is the menu itself, the others read as GTK names them,
// after the item that opens each.
void nameMenuPages(GtkWidget* menu, const std::string& name) {
    namePagesWithin(menu, [&name](const char* pageName) {
        return pageName && std::string_view(pageName) != "main" ? std::string(pageName) : name;
    });
}

void nameMenuNow(Gtk::PopoverMenu& menu) {
    const auto name = keptTextOrNone(menu, kMenuNameKey);
    gtk_accessible_update_property(GTK_ACCESSIBLE(menu.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                   shortenedInTheMiddle(name).c_str(), -1);
    nameMenuPages(GTK_WIDGET(menu.gobj()), name);
}

GtkWidget* menuBarOf(Gtk::Window& window) {
    for (auto* child = gtk_widget_get_first_child(GTK_WIDGET(window.gobj())); child;
         child = gtk_widget_get_next_sibling(child)) {
        if (GTK_IS_POPOVER_MENU_BAR(child)) return child;
    }
    return nullptr;
}
}  // namespace

void nameMenu(Gtk::PopoverMenu& menu, const std::string& name) {
    keepText(menu, kMenuNameKey, name);
    nameMenuNow(menu);
    if (g_object_get_data(G_OBJECT(menu.gobj()), kMenuFollowedKey)) return;
    g_object_set_data(G_OBJECT(menu.gobj()), kMenuFollowedKey, GINT_TO_POINTER(1));
    // A new model gives the menu new pages; they are named as the menu opens.
    menu.signal_show().connect([&menu] { nameMenuNow(menu); });
}

void nameRowMenu(Gtk::PopoverMenu& menu, const std::string& rowText) {
    // The row's start is enough to know it by: its whole text is read where it stands.
    nameMenu(menu, localizedFormat(kRowActionsFormat, {spokenTitle(rowText, kRowMenuNameBytes)}));
}

void nameMenuBar(Gtk::Window& window) {
    auto* bar = menuBarOf(window);
    if (!bar) return;
    gtk_accessible_update_property(GTK_ACCESSIBLE(bar), GTK_ACCESSIBLE_PROPERTY_LABEL, window.get_title().c_str(), -1);
    // Each title of the bar holds its label and the menu it opens.
    for (auto* item = gtk_widget_get_first_child(bar); item; item = gtk_widget_get_next_sibling(item)) {
        std::string title;
        GtkWidget* menu = nullptr;
        for (auto* part = gtk_widget_get_first_child(item); part; part = gtk_widget_get_next_sibling(part)) {
            if (GTK_IS_LABEL(part)) title = gtk_label_get_text(GTK_LABEL(part));
            if (GTK_IS_POPOVER_MENU(part)) menu = part;
        }
        if (menu && !title.empty()) nameMenu(*Glib::wrap(GTK_POPOVER_MENU(menu)), title);
    }
}

namespace {
constexpr const char* kVertical = "Vertical";
constexpr const char* kHorizontal = "Horizontal";

bool isToolkitType(GType type) {
    const std::string_view name = g_type_name(type);
    return name.starts_with("Gtk") || name.starts_with("gtkmm__Gtk");
}

// Made by the toolkit, not through this program's own code.
bool isToolkitBuilt(GType type) { return std::string_view(g_type_name(type)).starts_with("Gtk"); }

gboolean giveRoleAndName(GSignalInvocationHint*, guint, const GValue* parameters, gpointer) {
    auto* object = g_value_get_object(&parameters[0]);
    if (!GTK_IS_WIDGET(object)) return TRUE;
    auto* widget = GTK_WIDGET(object);
    // A window the toolkit builds itself (a file chooser) answers for its widgets; a screen reader may have met
    // them already, and a role can no longer change then.
    if (auto* root = gtk_widget_get_root(widget); root && isToolkitBuilt(G_OBJECT_TYPE(root))) return TRUE;
    auto* accessible = GTK_ACCESSIBLE(widget);
    // Only the toolkit's own kinds: a web view, say, answers for what lies inside it itself.
    if (gtk_accessible_get_accessible_role(accessible) == GTK_ACCESSIBLE_ROLE_WIDGET &&
        isToolkitType(G_OBJECT_TYPE(widget))) {
        g_object_set(widget, "accessible-role", GTK_ACCESSIBLE_ROLE_GENERIC, nullptr);
    }
    // A menu the toolkit opens by itself, a text's or a label's own (Copy, Select All), reads the name of what it
    // acts on, as every menu of ours does.
    if (GTK_IS_POPOVER_MENU(widget) && !g_object_get_data(G_OBJECT(widget), kMenuNameKey)) {
        for (auto* owner = gtk_widget_get_parent(widget); owner; owner = gtk_widget_get_parent(owner)) {
            const auto name = nameOf(*Glib::wrap(owner));
            if (name.empty()) continue;
            nameMenu(*Glib::wrap(GTK_POPOVER_MENU(widget)), name);
            break;
        }
    }
    if (GTK_IS_SCROLLBAR(widget) && !g_object_get_data(G_OBJECT(widget), kNameKey)) {
        const bool vertical = gtk_orientable_get_orientation(GTK_ORIENTABLE(widget)) == GTK_ORIENTATION_VERTICAL;
        gtk_accessible_update_property(accessible, GTK_ACCESSIBLE_PROPERTY_LABEL,
                                       L10n::string(vertical ? kVertical : kHorizontal).c_str(), -1);
    }
    return TRUE;
}
}  // namespace

void installRoleDefaults() {
    // As a widget is realised: before it is shown, and so before a screen reader meets it. (GLib emits no change
    // of a widget's parent to a hook unless someone listens on that very widget.)
    static const bool installed = [] {
        auto* widgetClass = g_type_class_ref(GTK_TYPE_WIDGET);
        g_signal_add_emission_hook(g_signal_lookup("realize", GTK_TYPE_WIDGET), 0, giveRoleAndName, nullptr, nullptr);
        g_type_class_unref(widgetClass);
        return true;
    }();
    (void)installed;
}

namespace {
// A heading is read by the text it shows, not by its name; one without a name has no name to say it with.
bool saysPlaceInName(const Gtk::Widget& widget) {
    return !nameOf(widget).empty() &&
           gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(const_cast<GtkWidget*>(widget.gobj()))) !=
               GTK_ACCESSIBLE_ROLE_HEADING;
}
}  // namespace

std::string descriptionOf(const Gtk::Widget& widget) {
    if (const auto* news = keptText(widget, kNewsKey)) return *news;
    const auto own = keptTextOrNone(widget, kOwnDescriptionKey);
    const auto place = saysPlaceInName(widget) ? std::string() : keptTextOrNone(widget, kPlaceKey);
    return spokenSentences(own, place);
}

namespace {
constexpr const char* kSaidDescriptionKey = "quiverleaf-said-description";

// Told again only when it changed: a screen reader reads every change of the focused control's description.
void describe(Gtk::Widget& widget) {
    const auto said = shortenedAtTheEnd(spokenText(descriptionOf(widget)));
    if (const auto* before = keptText(widget, kSaidDescriptionKey); before && *before == said) return;
    keepText(widget, kSaidDescriptionKey, said);
    gtk_accessible_update_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, said.c_str(),
                                   -1);
}
}  // namespace

void tellNow(Gtk::Widget& widget) {
    // Setting a property again tells nothing while GTK keeps the control to itself. A change of whether the control
    // takes the focus makes GTK show it to assistive technologies at once, with all it kept; the control takes the
    // focus as before. Without a window GTK shows a control to no one yet.
    if (widget.has_focus() || !widget.get_root()) return;
    // Only a description is read again: the rest a screen reader takes as what it has just read. Told before the
    // focus in the same turn, a state would be read as a change of the control it finds focused ("collapsed").
    if (descriptionOf(widget).empty() && widget.get_tooltip_text().empty()) return;
    const bool focusable = widget.get_focusable();
    widget.set_focusable(!focusable);
    widget.set_focusable(focusable);
}

void setDescription(Gtk::Widget& widget, const std::string& description) {
    keepText(widget, kOwnDescriptionKey, description);
    describe(widget);
}

void setPlace(Gtk::Widget& widget, const std::string& place) {
    // A label's text changes as its row's widget shows another row: the name is composed anew every time.
    keepText(widget, kPlaceKey, place);
    if (saysPlaceInName(widget)) applyName(widget, nameOf(widget));
    else describe(widget);
}

void setNameAndPlace(Gtk::Widget& widget, const std::string& name, const std::string& place) {
    keepText(widget, kNameKey, name);
    keepText(widget, kPlaceKey, place);
    gtk_accessible_reset_relation(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_RELATION_LABELLED_BY);
    applyName(widget, name);
    if (!saysPlaceInName(widget)) describe(widget);
}

namespace {
// The control that says news, until the focus leaves it or its window goes to the background: news heard once is
// not told again when the reader comes back to the window.
struct NewsTeller {
    GWeakRef control;
    GtkWidget* root = nullptr;
    gulong focusWatch = 0;
    gulong activeWatch = 0;
};

void forgetNews(GObject*, GParamSpec*, gpointer data) {
    auto* teller = static_cast<NewsTeller*>(data);
    auto* control = static_cast<GtkWidget*>(g_weak_ref_get(&teller->control));
    if (control) {
        auto* focus = gtk_root_get_focus(GTK_ROOT(teller->root));
        const bool stillTelling = focus && (focus == control || gtk_widget_is_ancestor(focus, control)) &&
                                  (!GTK_IS_WINDOW(teller->root) || gtk_window_is_active(GTK_WINDOW(teller->root)));
        if (!stillTelling) {
            g_object_set_data(G_OBJECT(control), kNewsKey, nullptr);
            describe(*Glib::wrap(control));
        }
        g_object_unref(control);
        if (stillTelling) return;
    }
    // The focus watch goes last: it owns the teller.
    g_signal_handler_disconnect(teller->root, teller->activeWatch);
    g_signal_handler_disconnect(teller->root, teller->focusWatch);
}
}  // namespace

void announce(Gtk::Widget& inWindow, const std::string& news) {
    auto* root = inWindow.get_root();
    auto* focus = root ? root->get_focus() : nullptr;
    if (!focus || news.empty()) return;
    // The text inside an entry has the focus, while the entry is what assistive technologies read.
    if (auto* entry = focus->get_parent(); GTK_IS_TEXT(focus->gobj()) && entry && GTK_IS_EDITABLE(entry->gobj()))
        focus = entry;
    // A screen reader says a description only when it differs from the last it said of the control: the same news
    // twice (a reload) differs by a space it does not say.
    static bool alternate = false;
    alternate = !alternate;
    const bool telling = keptText(*focus, kNewsKey) != nullptr;
    keepText(*focus, kNewsKey, alternate ? news : news + " ");
    describe(*focus);
    if (telling) return;
    auto* teller = new NewsTeller;
    g_weak_ref_init(&teller->control, focus->gobj());
    teller->root = GTK_WIDGET(root->gobj());
    teller->focusWatch = g_signal_connect_data(teller->root, "notify::focus-widget", G_CALLBACK(forgetNews), teller,
                                               [](gpointer data, GClosure*) {
                                                   auto* teller = static_cast<NewsTeller*>(data);
                                                   g_weak_ref_clear(&teller->control);
                                                   delete teller;
                                               },
                                               GConnectFlags{});
    teller->activeWatch = g_signal_connect(teller->root, "notify::is-active", G_CALLBACK(forgetNews), teller);
}

void setHidden(Gtk::Widget& widget, bool hidden) {
    gtk_accessible_update_state(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, hidden ? TRUE : FALSE,
                                -1);
}

void makeDecorative(Gtk::Widget& widget) {
    g_object_set(widget.gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_PRESENTATION, nullptr);
    setHidden(widget);
}

void makeHeading(Gtk::Widget& widget, int level, const std::string& detail) {
    g_object_set(widget.gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_HEADING, nullptr);
    gtk_accessible_update_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_LEVEL, level, -1);
    // GTK 4.8 keeps the level to itself on the accessibility bus: the heading says it after its text.
    const auto levelText = localizedFormat(kHeadingLevelFormat, {level});
    setDescription(widget, spokenSentences(levelText, detail));
}

void makeChoice(Gtk::ToggleButton& button) {
    g_object_set(button.gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_RADIO, nullptr);
    const auto tell = [&button] {
        gtk_accessible_update_state(GTK_ACCESSIBLE(button.gobj()), GTK_ACCESSIBLE_STATE_CHECKED,
                                    button.get_active() ? GTK_ACCESSIBLE_TRISTATE_TRUE : GTK_ACCESSIBLE_TRISTATE_FALSE,
                                    -1);
    };
    tell();
    button.signal_toggled().connect(tell);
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

void tellFocusAgain(Gtk::Window& window) {
    auto* focus = window.get_focus();
    if (!focus) return;
    window.unset_focus();
    window.set_focus(*focus);
}

void makeReadingStop(Gtk::Widget& widget, const std::string& text) {
    // A heading stays one, read by its level.
    if (gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(widget.gobj())) != GTK_ACCESSIBLE_ROLE_HEADING)
        g_object_set(widget.gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_LABEL, nullptr);
    widget.set_focusable(true);
    // Drawn with a focus ring as a control is: the theme gives a plain container none.
    widget.add_css_class("quiverleaf-reading-stop");
    g_object_set_data(G_OBJECT(widget.gobj()), kReadingStopKey, GINT_TO_POINTER(1));
    setName(widget, text);
}

bool isReadingStop(const Gtk::Widget& widget) {
    return g_object_get_data(G_OBJECT(const_cast<GtkWidget*>(widget.gobj())), kReadingStopKey) != nullptr;
}

void markSecondary(Gtk::Widget& widget) { g_object_set_data(G_OBJECT(widget.gobj()), kSecondaryKey, GINT_TO_POINTER(1)); }

bool isSecondary(const Gtk::Widget& widget) {
    return g_object_get_data(G_OBJECT(const_cast<GtkWidget*>(widget.gobj())), kSecondaryKey) != nullptr;
}

} // namespace quiverleaf::Accessibility
