// A main window's commands as the window's own actions ("win.back", "win.view-mode", ...), made from the command
// table. Each is enabled by the table's rule and holds the table's state, both evaluated on the window's model as it
// changes; the window's buttons, switches and the menu bar's items name the action, so they all follow it.
#pragma once

#include <vector>

#include <giomm/simpleaction.h>
#include <gtkmm/applicationwindow.h>

#include "Quiverleaf/Model/Reader/ReaderCommands.h"
#include "Quiverleaf/Model/Reader/ReaderModel.h"

namespace quiverleaf {

class ReaderWindowCommands {
public:
    // Adds the table's window commands to the window, acting on the model through the context.
    ReaderWindowCommands(Gtk::ApplicationWindow& window, ReaderModel& model, ReaderCommandContext context);
    ~ReaderWindowCommands();
    ReaderWindowCommands(const ReaderWindowCommands&) = delete;
    ReaderWindowCommands& operator=(const ReaderWindowCommands&) = delete;

    ReaderModel& model() { return model_; }
    // After the actions' enabled states and states were evaluated again, whether or not they changed.
    sigc::signal<void()>& signalRefreshed() { return refreshed_; }

private:
    struct Entry {
        const ReaderCommandItem* item;
        Glib::RefPtr<Gio::SimpleAction> action;
    };

    void refresh();

    ReaderModel& model_;
    ReaderCommandContext context_;
    std::vector<Entry> entries_;
    std::vector<sigc::connection> connections_;
    sigc::signal<void()> refreshed_;
};

} // namespace quiverleaf
