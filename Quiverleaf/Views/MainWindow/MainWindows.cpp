#include "Quiverleaf/Views/MainWindow/MainWindows.h"

#include <algorithm>

#include <glibmm/main.h>
#include <gtkmm/windowgroup.h>

namespace quiverleaf {

MainWindows::MainWindows(Gtk::Application& application, Scheduler& scheduler, Release release)
    : application_(application), scheduler_(scheduler), release_(std::move(release)) {
    // A closed window is destroyed by the toolkit, which takes it out of the application without hiding it first;
    // its removal is the one event every way of closing shares. Not released inside it: the window is mid-close.
    removed_ = application_.signal_window_removed().connect([this](Gtk::Window* window) {
        Glib::signal_idle().connect(sigc::bind_return(
            sigc::bind(sigc::mem_fun(*this, &MainWindows::release), window), false));
    });
}

MainWindows::~MainWindows() { closeAll(); }

MainWindow& MainWindows::open(MainWindow::Shared shared) {
    auto services = WindowServices::forNewWindow(shared.worker);
    return open(std::move(shared), std::move(services));
}

MainWindow& MainWindows::open(MainWindow::Shared shared, WindowServices services) {
    auto& window = *windows_.emplace_back(std::make_unique<MainWindow>(std::move(shared), std::move(services)));
    // A group of its own, so that a modal sheet on this window leaves the other windows usable. The window keeps
    // its group alive.
    Gtk::WindowGroup::create()->add_window(window);
    application_.add_window(window);
    return window;
}

void MainWindows::closeAll() {
    removed_.disconnect();
    windows_.clear();
}

void MainWindows::release(Gtk::Window* window) {
    // Only compared, never followed: another kind of window, or one already gone, matches none.
    const auto held = std::find_if(windows_.begin(), windows_.end(),
                                   [window](const auto& open) { return static_cast<Gtk::Window*>(open.get()) == window; });
    if (held == windows_.end()) return;
    if (!release_) {
        windows_.erase(held);
        return;
    }
    release_([&] { windows_.erase(held); });
    scheduler_.schedule(ClosedWindowRelease::kLateRelease, [release = release_] { release([] {}); });
}

} // namespace quiverleaf
