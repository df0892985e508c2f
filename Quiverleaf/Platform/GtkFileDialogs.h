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
    // A dialog still showing is closed without an answer: whoever asked goes away with the window.
    ~GtkFileDialogs() override;
    GtkFileDialogs(const GtkFileDialogs&) = delete;
    GtkFileDialogs& operator=(const GtkFileDialogs&) = delete;

    void chooseSaveLocation(SaveDialogRequest request, Chosen chosen) override;
    void chooseFileToOpen(OpenDialogRequest request, Chosen chosen) override;

    bool isShowing() const { return static_cast<bool>(dialog_); }

private:
    void show(Gtk::FileChooser::Action action, const std::string& title, const std::string& acceptLabel,
              const std::vector<FileTypeFilter>& filters, const std::string& proposedName, Chosen chosen);
    void answer(int response);

    Gtk::Window& parent_;
    Glib::RefPtr<Gtk::FileChooserNative> dialog_;
    sigc::connection response_;
    Chosen chosen_;
};

} // namespace quiverleaf
