#include "Quiverleaf/Platform/GtkFileDialogs.h"

#include <giomm/file.h>
#include <glibmm/main.h>
#include <string_view>

#include <gtk/gtk.h>
#include <gtkmm/dialog.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/filefilter.h>

namespace quiverleaf {

namespace {

constexpr const char* kSaveLabel = "_Save";
constexpr const char* kOpenLabel = "_Open";
constexpr const char* kCancelLabel = "_Cancel";
constexpr const char* kPlacesLabel = "Places";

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
// change: once shown, its role is fixed.
void readAsADialog() {
    for (auto* window : Gtk::Window::list_toplevels()) {
        auto* chooser = dynamic_cast<Gtk::FileChooserDialog*>(window);
        if (!chooser || chooser->get_visible() || gtk_widget_get_realized(GTK_WIDGET(chooser->gobj()))) continue;
        g_object_set(chooser->gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_DIALOG, nullptr);
    }
}

// The chooser puts the focus in its name field before it shows, when a screen reader cannot hear it yet: the
// dialog and its field would be heard only after the next key. Told again once it shows, the field keeping the
// part of the name it selected (the name without its extension).
void tellTheFocusOnceShown(Gtk::Window& chooser) {
    // Held until then; a chooser answered and destroyed meanwhile has no focus left to tell.
    auto* window = GTK_WINDOW(g_object_ref(chooser.gobj()));
    Glib::signal_idle().connect_once([window] {
        auto* focus = gtk_window_get_focus(window);
        if (focus && gtk_widget_get_visible(GTK_WIDGET(window))) {
            g_object_ref(focus);
            gtk_window_set_focus(window, nullptr);
            // A text would select its whole content as it takes the focus.
            if (GTK_IS_TEXT(focus)) gtk_text_grab_focus_without_selecting(GTK_TEXT(focus));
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
    readAsADialog();
    dialog_->show();
    // The chooser window may come on a later turn.
    const auto adopt = [this] {
        auto* chooser = toolkitChooser();
        if (!chooser) return false;
        chooserWatch_.disconnect();
        letTabLeaveTheNameField(*chooser);
        nameThePlaces(*chooser);
        tellTheFocusOnceShown(*chooser);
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
