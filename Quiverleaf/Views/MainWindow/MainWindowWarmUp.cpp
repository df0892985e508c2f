// The warm-up while the start screen waits for an address.
#include "Quiverleaf/Views/MainWindow/MainWindow.h"

#include <glibmm/main.h>

namespace quiverleaf {

void MainWindow::warmUpReport() {
    // At low priority, so that the window's first frames and anything the reader does come first.
    Glib::signal_idle().connect_once(sigc::mem_fun(*this, &MainWindow::startWarmUp), Glib::PRIORITY_LOW);
}

void MainWindow::startWarmUp() {
    if (warmUp_ || shownContent() != "start") return;
    warmUp_ = std::make_unique<ReportWarmUp>(
        *this, ReportWarmUp::Services{scheduler_, shared_.worker, *preferences_}, [this] {
            warmUp_.reset();
            // The web engine's own set-up next, in a step of its own, unless a page came first.
            Glib::signal_idle().connect_once(sigc::mem_fun(*this, &MainWindow::warmUpServices), Glib::PRIORITY_LOW);
        });
}

void MainWindow::warmUpServices() {
    if (shownContent() != "start") return;
    WebKitEngine::warmUp();
}

} // namespace quiverleaf
