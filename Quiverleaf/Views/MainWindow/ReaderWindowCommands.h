// A main window's commands as actions ("win.back", "win.view-mode", ...), made from the command table. Each is
// enabled by the table's rule and holds the table's state, both evaluated on the window's model as it changes; the
// window's buttons, switches and the menu bar's items name the action, so they all follow it. The application holds
// the same actions of the main window in front under the same names, for automation over the session bus, and
// those of a set without a model while no main window is in front.
#pragma once

#include <vector>

#include <giomm/actionmap.h>
#include <giomm/simpleaction.h>

#include "Quiverleaf/Model/Reader/ReaderCommands.h"
#include "Quiverleaf/Model/Reader/ReaderModel.h"

namespace quiverleaf {

class ReaderWindowCommands {
public:
    // The table's window commands, acting on the model through the context. Without a model, the commands that need
    // a page are disabled and the others do nothing.
    ReaderWindowCommands(ReaderModel* model, ReaderCommandContext context);
    ~ReaderWindowCommands();
    ReaderWindowCommands(const ReaderWindowCommands&) = delete;
    ReaderWindowCommands& operator=(const ReaderWindowCommands&) = delete;

    // Puts every action into the map, each in place of one of the same name.
    void addTo(Gio::ActionMap& map) const;
    ReaderModel* model() const { return model_; }
    // After the actions' enabled states and states were evaluated again, whether or not they changed.
    sigc::signal<void()>& signalRefreshed() { return refreshed_; }

private:
    struct Entry {
        const ReaderCommandItem* item;
        Glib::RefPtr<Gio::SimpleAction> action;
    };

    void refresh();

    ReaderModel* model_;
    ReaderCommandContext context_;
    std::vector<Entry> entries_;
    std::vector<sigc::connection> connections_;
    sigc::signal<void()> refreshed_;
};

} // namespace quiverleaf
