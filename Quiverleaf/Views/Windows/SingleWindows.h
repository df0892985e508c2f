// The windows the application has one of each (Settings, Help, About, Privacy & Credits), opened by identifier.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include <gtkmm/window.h>

namespace quiverleaf {

class SingleWindows {
public:
    using Factory = std::function<std::unique_ptr<Gtk::Window>()>;

    void setFactory(const std::string& identifier, Factory factory);
    // The window to show for the identifier: the one showing, to be raised, or else one built anew. A closed window
    // shown again would not be announced: GTK keeps it active while hidden, and a screen reader hears a window as it
    // turns active. Null when none is made for the identifier.
    Gtk::Window* toShow(const std::string& identifier);
    void clear() { windows_.clear(); }

private:
    std::map<std::string, Factory> factories_;
    std::map<std::string, std::unique_ptr<Gtk::Window>> windows_;
};

}  // namespace quiverleaf
