// The warm-up while the start screen waits for an address.
#include "Quiverleaf/Views/MainWindow/MainWindow.h"

#include <gdkmm/frameclock.h>
#include <glibmm/main.h>

namespace quiverleaf {

void MainWindow::warmUpReport() {
    // Behind the window's first frame, so that the window is seen drawn before any of it runs; then at low
    // priority, so that frames and anything the reader does come first.
    auto clock = get_frame_clock();
    if (!clock || clock->get_frame_counter() > 0) {
        Glib::signal_idle().connect_once(sigc::mem_fun(*this, &MainWindow::startWarmUp), Glib::PRIORITY_LOW);
        return;
    }
    warmUpAfterFrame_ = clock->signal_paint().connect(
        [this] {
            warmUpAfterFrame_.disconnect();
            Glib::signal_idle().connect_once(sigc::mem_fun(*this, &MainWindow::startWarmUp), Glib::PRIORITY_LOW);
        },
        true);
}

void MainWindow::startWarmUp() {
    if (warmUp_ || shownContent() != "start") return;
    warmUp_ = std::make_unique<ReportWarmUp>(
        *this, ReportWarmUp::Services{scheduler_, shared_.worker, *preferences_}, [this] {
            warmUp_.reset();
            // The web engine's own set-up next, a step at a time, unless a page came first.
            servicesWarmUp_ = WebKitEngine::warmUpSteps();
            servicesWarmUpStep_ = Glib::signal_idle().connect(sigc::mem_fun(*this, &MainWindow::warmUpServices),
                                                               Glib::PRIORITY_LOW);
        });
}

bool MainWindow::warmUpServices() {
    if (servicesWarmUp_.empty()) return false;
    const auto step = std::move(servicesWarmUp_.front());
    servicesWarmUp_.erase(servicesWarmUp_.begin());
    step();
    return !servicesWarmUp_.empty();
}

void MainWindow::stopWarmUp() {
    warmUp_.reset();
    servicesWarmUp_.clear();
    servicesWarmUpStep_.disconnect();
}

} // namespace quiverleaf
