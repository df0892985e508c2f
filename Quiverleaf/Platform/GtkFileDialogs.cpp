#include "Quiverleaf/Platform/GtkFileDialogs.h"

#include <giomm/file.h>
#include <glibmm/main.h>
#include <gtkmm/dialog.h>
#include <gtkmm/filefilter.h>

namespace quiverleaf {

namespace {

constexpr const char* kSaveLabel = "_Save";
constexpr const char* kOpenLabel = "_Open";
constexpr const char* kCancelLabel = "_Cancel";

Glib::RefPtr<Gtk::FileFilter> makeFilter(const FileTypeFilter& type) {
    auto filter = Gtk::FileFilter::create();
    filter->set_name(type.name);
    for (const auto& mimeType : type.mimeTypes) filter->add_mime_type(mimeType);
    for (const auto& pattern : type.patterns) filter->add_pattern(pattern);
    return filter;
}

} // namespace

GtkFileDialogs::GtkFileDialogs(Gtk::Window& parent) : parent_(&parent) {}

GtkFileDialogs::~GtkFileDialogs() {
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
    dialog_->show();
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
