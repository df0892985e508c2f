// The open main windows of the application. Each is added to the application when it is made, and once the
// application lets it go (closed by its button, the window manager or the Quit command) it goes on the next turn of
// the main loop with its model, history, render caches and web views.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <gtkmm/application.h>

#include "Quiverleaf/Model/Foundation/Scheduler.h"
#include "Quiverleaf/Views/MainWindow/ClosedWindowRelease.h"
#include "Quiverleaf/Views/MainWindow/MainWindow.h"

namespace quiverleaf {

// Trackable, so a release still waiting for its turn goes with it.
class MainWindows : public sigc::trackable {
public:
    // How a closed window's memory goes back to the system: `release` is given the step that frees the window,
    // and runs again a moment later with nothing to free, when the workers and web views let go of what it held
    // too. Without one, a window is simply freed.
    using Release = ClosedWindowRelease::Release;
    // The late release is timed on the scheduler.
    MainWindows(Gtk::Application& application, Scheduler& scheduler, Release release = nullptr);
    ~MainWindows();
    MainWindows(const MainWindows&) = delete;
    MainWindows& operator=(const MainWindows&) = delete;

    MainWindow& open(MainWindow::Shared shared, WindowServices services);
    // With services of its own, its browser analysing on the shared worker.
    MainWindow& open(MainWindow::Shared shared);
    // Takes every window apart at once, while the application is still whole.
    void closeAll();
    std::size_t size() const { return windows_.size(); }

private:
    void release(Gtk::Window* window);

    Gtk::Application& application_;
    Scheduler& scheduler_;
    Release release_;
    std::vector<std::unique_ptr<MainWindow>> windows_;
    sigc::connection removed_;
};

} // namespace quiverleaf
