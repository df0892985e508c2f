/*
 * Moves one page through the stages delayed, toMake, toStart and ready, with advance() doing the
 * current stage's work and scheduling the next. take() hands the page over at whatever stage it
 * has reached, while drop() tears it down; both cancel the step and the expiry and return to none.
 * The scheduled tasks capture this, so the destructor drops first.
 */
#include "Quiverleaf/Platform/PagePreparation.h"

#include <utility>

namespace quiverleaf {

PagePreparation::PagePreparation(Steps steps, Scheduler& scheduler, std::chrono::milliseconds lifetime,
                                 std::chrono::milliseconds delayForLater)
    : steps_(std::move(steps)), scheduler_(scheduler), lifetime_(lifetime), delayForLater_(delayForLater) {}

PagePreparation::~PagePreparation() { drop(); }

void PagePreparation::soon(WebPageVisibility visibility) {
    if (pending() && visibility_ == visibility) {
        // Loads that follow each other before the page is made ask once; one delayed for later goes now.
        if (stage_ == Stage::delayed) schedule(Stage::toMake, {});
        return;
    }
    // There is room for one preparation, so one for another visibility gives way, even if its page
    // is ready.
    drop();
    visibility_ = visibility;
    schedule(Stage::toMake, {});
}

void PagePreparation::later(WebPageVisibility visibility) {
    if (pending()) return;
    visibility_ = visibility;
    schedule(Stage::delayed, delayForLater_);
}

std::shared_ptr<WebPage> PagePreparation::take(WebPageVisibility visibility) {
    if (!pending() || visibility_ != visibility) return nullptr;
    step_.cancel();
    expiry_.cancel();
    stage_ = Stage::none;
    return std::exchange(page_, nullptr);
}

bool PagePreparation::pending() const { return stage_ != Stage::none; }

bool PagePreparation::waitingToStart() const { return stage_ == Stage::toStart; }

void PagePreparation::drop() {
    step_.cancel();
    expiry_.cancel();
    stage_ = Stage::none;
    // page_ is emptied before tearDown(), so a nested drop() finds no page to tear down again.
    if (auto page = std::exchange(page_, nullptr)) page->tearDown();
}

// Each stage runs in a task of its own.
void PagePreparation::schedule(Stage stage, std::chrono::milliseconds delay) {
    stage_ = stage;
    step_.cancel();
    step_ = scheduler_.schedule(delay, [this] { advance(); });
}

void PagePreparation::advance() {
    switch (stage_) {
        case Stage::delayed:
            schedule(Stage::toMake, {});
            break;
        case Stage::toMake:
            page_ = steps_.make(visibility_);
            // The lifetime counts from the making, so the time until the start is part of it.
            expiry_ = scheduler_.schedule(lifetime_, [this] { drop(); });
            schedule(Stage::toStart, {});
            break;
        case Stage::toStart:
            // Set first, so that waitingToStart() already answers false while the processes start.
            stage_ = Stage::ready;
            steps_.start(*page_);
            break;
        case Stage::none:
        case Stage::ready:
            break;
    }
}

} // namespace quiverleaf
