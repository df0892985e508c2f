#include "Quiverleaf/Platform/GtkFileDialogs.h"

#include <algorithm>

#include <giomm/file.h>
#include <glibmm/main.h>
#include <string_view>

#include <gtk/gtk.h>
#include <gtkmm/dialog.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/filefilter.h>

#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Platform/KeptOnObject.h"

namespace quiverleaf {

namespace {

constexpr const char* kSaveLabel = "_Save";
constexpr const char* kOpenLabel = "_Open";
constexpr const char* kCancelLabel = "_Cancel";
constexpr const char* kPlacesLabel = "Places";
// Names for the chooser's parts that show no text of their own.
constexpr const char* kFilesLabel = "Files";
constexpr const char* kFolderContentsLabel = "Folder contents";
constexpr const char* kFolderPathLabel = "Folder path";
constexpr const char* kLocationLabel = "Location";
constexpr const char* kSearchLabel = "Search";
constexpr const char* kFileSystemLabel = "File System";
constexpr const char* kHomeLabel = "Home";
constexpr const char* kEarlierFoldersLabel = "Earlier folders";
constexpr const char* kLaterFoldersLabel = "Later folders";
// That a part of the chooser was named: the same name given again would be told again.
struct ChooserPartNamed {};
constexpr KeptOnObject<ChooserPartNamed> kChooserPartNamed{"quiverleaf-chooser-part-named"};

Glib::RefPtr<Gtk::FileFilter> makeFilter(const FileTypeFilter& type) {
    auto filter = Gtk::FileFilter::create();
    filter->set_name(type.name);
    for (const auto& mimeType : type.mimeTypes) filter->add_mime_type(mimeType);
    for (const auto& pattern : type.patterns) filter->add_pattern(pattern);
    return filter;
}

// The chooser's name field: its own entry type, which the toolkit does not export.
bool isInNameField(Gtk::Widget& widget) {
    for (auto* at = widget.gobj(); at; at = gtk_widget_get_parent(at)) {
        if (std::string_view(G_OBJECT_TYPE_NAME(at)) == "GtkFileChooserEntry") return true;
    }
    return false;
}

// The toolkit's chooser keeps Tab in the name field to complete names, so a keyboard user cannot leave the field
// for the folders and buttons. Tab leaves it, as it leaves every other field; Shift+Tab already does.
void letTabLeaveTheNameField(Gtk::Window& chooser) {
    auto keys = Gtk::EventControllerKey::create();
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->signal_key_pressed().connect(
        [&chooser](guint key, guint, Gdk::ModifierType state) {
            const auto modifiers = state & (Gdk::ModifierType::SHIFT_MASK | Gdk::ModifierType::CONTROL_MASK |
                                            Gdk::ModifierType::ALT_MASK);
            if ((key != GDK_KEY_Tab && key != GDK_KEY_KP_Tab) || modifiers != Gdk::ModifierType{}) return false;
            auto* focus = chooser.get_focus();
            if (!focus || !isInNameField(*focus)) return false;
            if (!chooser.child_focus(Gtk::DirectionType::TAB_FORWARD)) {
                // Past the last control: round to the first, as Tab goes.
                chooser.unset_focus();
                chooser.child_focus(Gtk::DirectionType::TAB_FORWARD);
            }
            return true;
        },
        false);
    chooser.add_controller(keys);
}

GtkWidget* firstOfType(GtkWidget* root, std::string_view typeName) {
    if (std::string_view(G_OBJECT_TYPE_NAME(root)) == typeName) return root;
    for (auto* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child)) {
        if (auto* found = firstOfType(child, typeName)) return found;
    }
    return nullptr;
}

// The chooser's list of places reads by its type name ("GtkListBox"), as the toolkit gives it none. Named for what
// it lists; a chooser built otherwise is left as it is.
void nameThePlaces(Gtk::Window& chooser) {
    auto* sidebar = firstOfType(GTK_WIDGET(chooser.gobj()), "GtkPlacesSidebar");
    auto* places = sidebar ? firstOfType(sidebar, "GtkListBox") : nullptr;
    if (!places) return;
    gtk_accessible_update_property(GTK_ACCESSIBLE(places), GTK_ACCESSIBLE_PROPERTY_LABEL, kPlacesLabel, -1);
}

// The first text the widget shows; of a stack, only its page in view.
std::string firstText(GtkWidget* root) {
    if (GTK_IS_LABEL(root)) return gtk_label_get_text(GTK_LABEL(root));
    auto* shownPage = GTK_IS_STACK(root) ? gtk_stack_get_visible_child(GTK_STACK(root)) : nullptr;
    for (auto* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child)) {
        if (!gtk_widget_get_visible(child) || (shownPage && child != shownPage)) continue;
        if (auto text = firstText(child); !text.empty()) return text;
    }
    return {};
}

std::string tooltipOf(GtkWidget* widget) {
    const char* tip = gtk_widget_get_tooltip_text(widget);
    return tip ? tip : "";
}

// The icon a button shows alone, by what it stands for: the path bar's first folder and its scroll arrows.
std::string nameOfIcon(GtkWidget* button) {
    std::string icon;
    for (auto* part = button; part; part = gtk_widget_get_first_child(part)) {
        if (!GTK_IS_IMAGE(part)) continue;
        if (const char* name = gtk_image_get_icon_name(GTK_IMAGE(part))) icon = name;
        else if (auto* gicon = gtk_image_get_gicon(GTK_IMAGE(part))) {
            gchar* text = g_icon_to_string(gicon);
            icon = text ? text : "";
            g_free(text);
        }
        break;
    }
    if (icon.empty()) return {};
    if (icon.find("pan-start") != std::string::npos) return L10n::string(kEarlierFoldersLabel);
    if (icon.find("pan-end") != std::string::npos) return L10n::string(kLaterFoldersLabel);
    if (icon.find("home") != std::string::npos) return L10n::string(kHomeLabel);
    if (icon.find("drive-harddisk") != std::string::npos || icon.find("computer") != std::string::npos)
        return L10n::string(kFileSystemLabel);
    return {};
}

// A page of one of the chooser's stacks, which no one titles, by what it holds.
std::string nameOfPage(GtkStackPage* page, GtkWidget* child) {
    if (const char* title = gtk_stack_page_get_title(page); title && *title) return title;
    const std::string_view name = gtk_stack_page_get_name(page) ? gtk_stack_page_get_name(page) : "";
    if (name == "pathbar") return L10n::string(kFolderPathLabel);
    if (name == "location") return L10n::string(kLocationLabel);
    if (name == "search") return L10n::string(kSearchLabel);
    if (name == "list") return L10n::string(kFolderContentsLabel);
    if (auto text = firstText(child); !text.empty()) return text;
    // A page that shows nothing (no error to tell): its name, as words.
    std::string words(name);
    std::replace(words.begin(), words.end(), '-', ' ');
    return words;
}

void nameAs(GtkWidget* widget, const std::string& name) {
    if (!name.empty())
        gtk_accessible_update_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL, name.c_str(), -1);
}

// The chooser's own parts that GTK would read by their type's name ("GtkToggleButton", "GtkStackPage"): named by
// the text they show, else their tooltip, else what their icon stands for, else the tooltip of what holds them.
void nameChooserPart(GtkWidget* widget) {
    if (kChooserPartNamed.find(G_OBJECT(widget))) return;
    kChooserPartNamed.ensure(G_OBJECT(widget));
    if (auto* parent = gtk_widget_get_parent(widget); parent && GTK_IS_STACK(parent)) {
        if (auto* page = gtk_stack_get_page(GTK_STACK(parent), widget))
            gtk_accessible_update_property(GTK_ACCESSIBLE(page), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                           nameOfPage(page, widget).c_str(), -1);
    }
    if (GTK_IS_TREE_VIEW(widget)) {
        nameAs(widget, L10n::string(kFilesLabel));
        return;
    }
    // An icon says nothing the row or button holding it does not say already.
    if (GTK_IS_IMAGE(widget)) {
        gtk_accessible_update_state(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
        return;
    }
    // A part that only holds others (the panes, the path bar, a row's frame) reads as a plain container, as such
    // parts of our own windows do; named before the chooser shows, or as a part built later is realised, before a
    // screen reader meets it.
    if (gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(widget)) == GTK_ACCESSIBLE_ROLE_WIDGET) {
        g_object_set(widget, "accessible-role", GTK_ACCESSIBLE_ROLE_GENERIC, nullptr);
        return;
    }
    const bool labelled = GTK_IS_BUTTON(widget) && gtk_button_get_label(GTK_BUTTON(widget));
    if (labelled || !(GTK_IS_BUTTON(widget) || GTK_IS_MENU_BUTTON(widget) || GTK_IS_DROP_DOWN(widget))) return;
    // A choice is known by its purpose, which its tooltip says; its button by the choice it shows.
    auto name = GTK_IS_DROP_DOWN(widget) ? tooltipOf(widget) : firstText(widget);
    if (name.empty()) name = tooltipOf(widget);
    if (name.empty()) name = nameOfIcon(widget);
    for (auto* holder = gtk_widget_get_parent(widget); name.empty() && holder; holder = gtk_widget_get_parent(holder))
        name = tooltipOf(holder);
    nameAs(widget, name);
    // A tooltip that is the name now would be said twice, as the description too.
    if (!name.empty() && name == tooltipOf(widget))
        gtk_accessible_reset_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION);
}

bool isInChooser(GtkWidget* widget) {
    auto* root = gtk_widget_get_root(widget);
    return root && GTK_IS_FILE_CHOOSER_DIALOG(root);
}

void nameChooserParts(GtkWidget* root) {
    nameChooserPart(root);
    for (auto* child = gtk_widget_get_first_child(root); child; child = gtk_widget_get_next_sibling(child))
        nameChooserParts(child);
}

gboolean nameRealisedChooserPart(GSignalInvocationHint*, guint, const GValue* parameters, gpointer) {
    auto* object = g_value_get_object(&parameters[0]);
    if (GTK_IS_WIDGET(object) && isInChooser(GTK_WIDGET(object))) nameChooserPart(GTK_WIDGET(object));
    return TRUE;
}

// The chooser builds some parts anew as the reader moves (the path bar's folders): each is named as it is realised,
// before it shows and so before a screen reader meets it.
void nameChooserPartsFromNowOn(Gtk::Window& chooser) {
    static const bool watching = [] {
        auto* widgetClass = g_type_class_ref(GTK_TYPE_WIDGET);
        g_signal_add_emission_hook(g_signal_lookup("realize", GTK_TYPE_WIDGET), 0, nameRealisedChooserPart, nullptr,
                                   nullptr);
        g_type_class_unref(widgetClass);
        return true;
    }();
    (void)watching;
    nameChooserParts(GTK_WIDGET(chooser.gobj()));
}

// Without a desktop portal the native dialog is a chooser window of the toolkit's own, in this process.
Gtk::Window* toolkitChooser() {
    for (auto* window : Gtk::Window::list_toplevels()) {
        if (auto* chooser = dynamic_cast<Gtk::FileChooserDialog*>(window); chooser && chooser->get_visible())
            return chooser;
    }
    return nullptr;
}

// The toolkit's chooser, made with the native dialog but not yet shown, goes to a screen reader as a nameless kind
// of widget ("filler") rather than a dialog, so its title is never said. Told it is a dialog while it can still
// change: once shown, its role is fixed. Gives that chooser back, if there is one.
Gtk::FileChooserDialog* readAsADialog() {
    Gtk::FileChooserDialog* unshown = nullptr;
    for (auto* window : Gtk::Window::list_toplevels()) {
        auto* chooser = dynamic_cast<Gtk::FileChooserDialog*>(window);
        if (!chooser || chooser->get_visible() || gtk_widget_get_realized(GTK_WIDGET(chooser->gobj()))) continue;
        g_object_set(chooser->gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_DIALOG, nullptr);
        nameChooserPartsFromNowOn(*chooser);
        unshown = chooser;
    }
    return unshown;
}

// The part of a file name typed over to rename it: all before its extension, or all of a name without one.
int stemLength(const std::string& name) {
    const auto dot = name.rfind('.');
    const auto stem = dot == std::string::npos || dot == 0 ? name.size() : dot;
    return static_cast<int>(g_utf8_strlen(name.data(), static_cast<gssize>(stem)));
}

// The chooser puts the focus in its name field before it shows, when a screen reader cannot hear it yet: the
// dialog and its field would be heard only after the next key. Told again once it shows, and only then is the
// name's stem selected for typing over: a selection made before the focus is heard is said on its own, ahead of
// the dialog ("Quiverleaf. selected."), while one made as the focus comes is read with the field.
void tellTheFocusOnceShown(Gtk::Window& chooser, const std::string& stemSelected) {
    // Held until then; a chooser answered and destroyed meanwhile has no focus left to tell.
    auto* window = GTK_WINDOW(g_object_ref(chooser.gobj()));
    Glib::signal_idle().connect_once([window, stem = stemLength(stemSelected)] {
        auto* focus = gtk_window_get_focus(window);
        if (focus && gtk_widget_get_visible(GTK_WIDGET(window))) {
            g_object_ref(focus);
            gtk_window_set_focus(window, nullptr);
            // A text would select its whole content as it takes the focus.
            if (GTK_IS_TEXT(focus)) {
                gtk_text_grab_focus_without_selecting(GTK_TEXT(focus));
                if (stem > 0) gtk_editable_select_region(GTK_EDITABLE(focus), 0, stem);
            }
            else gtk_window_set_focus(window, focus);
            g_object_unref(focus);
        }
        g_object_unref(window);
    });
}

} // namespace

GtkFileDialogs::GtkFileDialogs(Gtk::Window& parent) : parent_(&parent) {}

GtkFileDialogs::~GtkFileDialogs() {
    chooserWatch_.disconnect();
    response_.disconnect();
    if (dialog_) dialog_->hide();
}

void GtkFileDialogs::chooseSaveLocation(SaveDialogRequest request, Chosen chosen) {
    show(Gtk::FileChooser::Action::SAVE, request.message, kSaveLabel, request.filters, request.proposedName,
         std::move(chosen));
}

void GtkFileDialogs::chooseFileToOpen(OpenDialogRequest request, Chosen chosen) {
    show(Gtk::FileChooser::Action::OPEN, request.message, kOpenLabel, request.filters, {}, std::move(chosen));
}

void GtkFileDialogs::show(Gtk::FileChooser::Action action, const std::string& title, const std::string& acceptLabel,
                          const std::vector<FileTypeFilter>& filters, const std::string& proposedName,
                          Chosen chosen) {
    if (dialog_) {
        chosen(std::nullopt);
        return;
    }
    auto* parent = askingWindow();
    dialog_ = parent ? Gtk::FileChooserNative::create(title, *parent, action, acceptLabel, kCancelLabel)
                     : Gtk::FileChooserNative::create(title, action, acceptLabel, kCancelLabel);
    dialog_->set_modal(true);
    dialog_->set_select_multiple(false);
    for (const auto& type : filters) dialog_->add_filter(makeFilter(type));
    if (action == Gtk::FileChooser::Action::SAVE && !proposedName.empty()) dialog_->set_current_name(proposedName);
    chosen_ = std::move(chosen);
    response_ = dialog_->signal_response().connect(sigc::mem_fun(*this, &GtkFileDialogs::answer));
    // The toolkit's chooser selects the name's stem as it shows, before a screen reader hears its focus: it shows
    // with no name, which it is given back at once, its stem selected once the focus is told.
    const std::string name = action == Gtk::FileChooser::Action::SAVE ? proposedName : std::string();
    auto* unshown = readAsADialog();
    if (unshown && !name.empty()) gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(unshown->gobj()), "");
    dialog_->show();
    // The chooser window may come on a later turn.
    const auto adopt = [this, name] {
        auto* chooser = toolkitChooser();
        if (!chooser) return false;
        chooserWatch_.disconnect();
        auto* files = GTK_FILE_CHOOSER(chooser->gobj());
        char* current = gtk_file_chooser_get_current_name(files);
        if (!name.empty() && (!current || !*current)) gtk_file_chooser_set_current_name(files, name.c_str());
        g_free(current);
        letTabLeaveTheNameField(*chooser);
        nameThePlaces(*chooser);
        tellTheFocusOnceShown(*chooser, name);
        return true;
    };
    if (!adopt()) {
        chooserWatch_ = Gtk::Window::get_toplevels()->signal_items_changed().connect(
            [adopt](guint, guint, guint) { adopt(); });
    }
}

Gtk::Window* GtkFileDialogs::askingWindow() const {
    // A window of the parent's that asked (an image viewer's Download) gets the dialog back when it closes; the
    // parent would be raised over it instead.
    if (parent_ && !parent_->is_active()) {
        for (auto* window : Gtk::Window::list_toplevels()) {
            if (window->is_active() && window->get_transient_for() == nullptr) return window;
        }
    }
    return parent_;
}

void GtkFileDialogs::answer(int response) {
    std::optional<std::filesystem::path> path;
    if (response == static_cast<int>(Gtk::ResponseType::ACCEPT)) {
        // A location without a local path (a remote folder the desktop offers) cannot be read or written here.
        if (const auto file = dialog_->get_file()) {
            const auto local = file->get_path();
            if (!local.empty()) path = local;
        }
    }
    chooserWatch_.disconnect();
    response_.disconnect();
    dialog_->hide();
    // The dialog is still emitting this signal: let go of it once the emission is over.
    Glib::signal_idle().connect_once([dialog = std::move(dialog_)] {});
    dialog_.reset();
    // Taken out first, so the callback may ask for the next dialog.
    auto chosen = std::move(chosen_);
    chosen_ = nullptr;
    chosen(path);
}

} // namespace quiverleaf
