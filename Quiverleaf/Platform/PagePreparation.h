// The page the next load will likely want, made before the load asks for it. Starting a page's processes holds the
// main thread until they answer (tens of milliseconds, hundreds on a busy machine), so nothing of it may fall in a
// step the user waits on: the page is made in a main-loop step of its own, and its processes start in the next one.
// A page nobody takes within its lifetime goes, processes and all.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "Quiverleaf/Model/Browser/WebEngine.h"
#include "Quiverleaf/Model/Foundation/Scheduler.h"

namespace quiverleaf {

class PagePreparation {
public:
    struct Steps {
        // A page that has started nothing yet.
        std::function<std::shared_ptr<WebPage>(WebPageVisibility)> make;
        // Starts the page's processes.
        std::function<void(WebPage&)> start;
    };

    // `steps` run on the scheduler, each in a task of its own (in the application, after the frames waiting).
    // `delayForLater`: how long after asking `later` the page is made, so that it follows what the window draws.
    PagePreparation(Steps steps, Scheduler& scheduler, std::chrono::milliseconds lifetime,
                    std::chrono::milliseconds delayForLater);
    ~PagePreparation();
    PagePreparation(const PagePreparation&) = delete;
    PagePreparation& operator=(const PagePreparation&) = delete;

    // A load is coming: a page of that visibility is made in the next free step, unless one is ready or on its way.
    void soon(WebPageVisibility visibility);
    // A load may come later: a page is made after the fixed delay, unless any is ready or on its way.
    void later(WebPageVisibility visibility);
    // The page prepared for that visibility, with whatever of it has started; null when none is made, and then a
    // preparation still waiting for that visibility is dropped, as the load makes its own page.
    std::shared_ptr<WebPage> take(WebPageVisibility visibility);
    // A page is ready or on its way.
    bool pending() const;
    // Made, but its processes not yet started.
    bool waitingToStart() const;
    void drop();

private:
    enum class Stage { none, delayed, toMake, toStart, ready };

    void schedule(Stage stage, std::chrono::milliseconds delay);
    void advance();

    Steps steps_;
    Scheduler& scheduler_;
    std::chrono::milliseconds lifetime_;
    std::chrono::milliseconds delayForLater_;
    Stage stage_ = Stage::none;
    WebPageVisibility visibility_ = WebPageVisibility::shown;
    std::shared_ptr<WebPage> page_;
    ScheduledTask step_;    // the next step: the delay, the making, the start
    ScheduledTask expiry_;  // the end of a made page's lifetime
};

} // namespace quiverleaf
