#pragma once

#include <gtkmm/filechoosernative.h>
#include <gtkmm/window.h>

#include "Quiverleaf/Model/Foundation/FileDialogs.h"

namespace quiverleaf {

// The desktop's open and save dialogs, modal over one window. One dialog at a time: while one is showing, a
// further request is answered at once with no path.
class GtkFileDialogs final : public FileDialogs {
public:
    explicit GtkFileDialogs(Gtk::Window& parent);
    // Without a window until one is given: made before the window it serves.
    GtkFileDialogs() = default;
    // A dialog still showing is closed without an answer: whoever asked goes away with the window.
    ~GtkFileDialogs() override;
    GtkFileDialogs(const GtkFileDialogs&) = delete;
    GtkFileDialogs& operator=(const GtkFileDialogs&) = delete;

    void chooseSaveLocation(SaveDialogRequest request, Chosen chosen) override;
    void chooseFileToOpen(OpenDialogRequest request, Chosen chosen) override;

    bool isShowing() const { return static_cast<bool>(dialog_); }
    // The window the dialogs are modal over from now on.
    void setParent(Gtk::Window& parent) { parent_ = &parent; }

private:
    // The window the dialog belongs to: the active one the reader asked from, else the parent.
    Gtk::Window* askingWindow() const;
    void show(Gtk::FileChooser::Action action, const std::string& title, const std::string& acceptLabel,
              const std::vector<FileTypeFilter>& filters, const std::string& proposedName, Chosen chosen);
    void answer(int response);

    Gtk::Window* parent_ = nullptr;
    Glib::RefPtr<Gtk::FileChooserNative> dialog_;
    sigc::connection response_;
    // Until the toolkit's own chooser window is shown.
    sigc::connection chooserWatch_;
    Chosen chosen_;
};

} // namespace quiverleaf
