#include "Quiverleaf/Platform/PagePreparation.h"

#include <utility>

#include <glibmm/main.h>

namespace quiverleaf {

PagePreparation::PagePreparation(Steps steps, std::chrono::milliseconds lifetime, std::chrono::milliseconds quiet)
    : steps_(std::move(steps)), lifetime_(lifetime), quiet_(quiet) {}

PagePreparation::~PagePreparation() { drop(); }

void PagePreparation::soon(WebPageVisibility visibility) {
    if (pending() && visibility_ == visibility) {
        // Loads that follow each other before the page is made ask once; one waiting for quiet goes now.
        if (stage_ == Stage::waitingForQuiet) schedule(Stage::toMake, {});
        return;
    }
    drop();
    visibility_ = visibility;
    schedule(Stage::toMake, {});
}

void PagePreparation::whenQuiet(WebPageVisibility visibility) {
    if (pending()) return;
    visibility_ = visibility;
    schedule(Stage::waitingForQuiet, quiet_);
}

std::shared_ptr<WebPage> PagePreparation::take(WebPageVisibility visibility) {
    if (!pending() || visibility_ != visibility) return nullptr;
    step_.disconnect();
    expiry_.disconnect();
    stage_ = Stage::none;
    return std::exchange(page_, nullptr);
}

bool PagePreparation::pending() const { return stage_ != Stage::none; }

bool PagePreparation::waitingToStart() const { return stage_ == Stage::toStart; }

void PagePreparation::drop() {
    step_.disconnect();
    expiry_.disconnect();
    stage_ = Stage::none;
    if (auto page = std::exchange(page_, nullptr)) page->tearDown();
}

// Each stage runs in a step of its own, after the frames waiting.
void PagePreparation::schedule(Stage stage, std::chrono::milliseconds delay) {
    stage_ = stage;
    step_.disconnect();
    auto run = [this] {
        advance();
        return false;
    };
    step_ = delay.count() > 0
                ? Glib::signal_timeout().connect(run, static_cast<unsigned>(delay.count()), Glib::PRIORITY_DEFAULT_IDLE)
                : Glib::signal_idle().connect(run, Glib::PRIORITY_DEFAULT_IDLE);
}

void PagePreparation::advance() {
    switch (stage_) {
        case Stage::waitingForQuiet:
            schedule(Stage::toMake, {});
            break;
        case Stage::toMake:
            page_ = steps_.make(visibility_);
            expiry_ = Glib::signal_timeout().connect(
                [this] {
                    drop();
                    return false;
                },
                static_cast<unsigned>(lifetime_.count()));
            schedule(Stage::toStart, {});
            break;
        case Stage::toStart:
            stage_ = Stage::ready;
            steps_.start(*page_);
            break;
        case Stage::none:
        case Stage::ready:
            break;
    }
}

} // namespace quiverleaf
