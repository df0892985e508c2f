// The application's menu bar and its own commands. A window command's item names the window's action ("win.back"),
// which the main window it shows in resolves, enables and runs; the application's commands (new window, quit,
// settings, help, ...) are its own actions. The application also holds the window commands of the main window in
// front, the very actions of that window, so that automation reaches them without knowing the window. Every
// accelerator is set here, once per action.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <giomm/menu.h>
#include <giomm/simpleaction.h>
#include <gtkmm/application.h>

#include "Quiverleaf/Model/Reader/ReaderCommands.h"
#include "Quiverleaf/Views/MainWindow/ReaderWindowCommands.h"

namespace quiverleaf {

class MainWindow;

class ReaderMenuBar {
public:
    struct Hooks {
        std::function<void(const std::string& identifier)> openWindow;
        std::function<void()> newWindow;
        std::function<void()> quit;
        std::function<void()> closeWindow;
    };

    // Adds the actions, their accelerators and the menu bar to the application, which must be registered.
    ReaderMenuBar(Gtk::Application& application, Hooks hooks);
    ~ReaderMenuBar();
    ReaderMenuBar(const ReaderMenuBar&) = delete;
    ReaderMenuBar& operator=(const ReaderMenuBar&) = delete;

    // The main window in front, or none while another window (or none) is.
    MainWindow* focusedWindow() const { return focused_; }
    const Glib::RefPtr<Gio::Menu>& menu() const { return bar_; }

private:
    void addActions();
    void buildMenus();
    void followActiveWindow();
    void focus(MainWindow* window);
    void refresh();

    Gtk::Application& application_;
    Hooks hooks_;
    // The window commands while no main window is in front.
    ReaderWindowCommands withoutWindow_{nullptr, {}};
    Glib::RefPtr<Gio::Menu> bar_;
    // The prompt item is put in again when its title changes: a menu model's labels are fixed.
    Glib::RefPtr<Gio::Menu> promptSection_;
    int promptPosition_ = -1;
    std::string promptTitle_;
    MainWindow* focused_ = nullptr;
    sigc::connection focusedRefreshed_;
    sigc::connection activeWindow_;
    sigc::connection activeShown_;
    sigc::connection focusedHidden_;
};

} // namespace quiverleaf
