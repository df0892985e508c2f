// The page the next load will likely want, made before the load asks for it. Starting a page's processes holds the
// main thread until they answer (tens of milliseconds, hundreds on a busy machine), so nothing of it may fall in a
// step the user waits on: the page is made in a main-loop step of its own, and its processes start in the next one.
// A page nobody takes within its lifetime goes, processes and all.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <sigc++/connection.h>

#include "Quiverleaf/Model/Browser/WebEngine.h"

namespace quiverleaf {

class PagePreparation {
public:
    struct Steps {
        // A page that has started nothing yet.
        std::function<std::shared_ptr<WebPage>(WebPageVisibility)> make;
        // Starts the page's processes.
        std::function<void(WebPage&)> start;
    };

    // `quiet`: how long after asking `whenQuiet` the page is made, so that it follows what the window draws.
    PagePreparation(Steps steps, std::chrono::milliseconds lifetime, std::chrono::milliseconds quiet);
    ~PagePreparation();
    PagePreparation(const PagePreparation&) = delete;
    PagePreparation& operator=(const PagePreparation&) = delete;

    // A load is coming: a page of that visibility is made in the next free step, unless one is ready or on its way.
    void soon(WebPageVisibility visibility);
    // A load may come later: a page is made once the window has been quiet for a while, unless any is ready or on
    // its way.
    void whenQuiet(WebPageVisibility visibility);
    // The page prepared for that visibility, with whatever of it has started; null when none is made, and then a
    // preparation still waiting for that visibility is dropped, as the load makes its own page.
    std::shared_ptr<WebPage> take(WebPageVisibility visibility);
    // A page is ready or on its way.
    bool pending() const;
    // Made, but its processes not yet started.
    bool waitingToStart() const;
    void drop();

private:
    enum class Stage { none, waitingForQuiet, toMake, toStart, ready };

    void schedule(Stage stage, std::chrono::milliseconds delay);
    void advance();

    Steps steps_;
    std::chrono::milliseconds lifetime_;
    std::chrono::milliseconds quiet_;
    Stage stage_ = Stage::none;
    WebPageVisibility visibility_ = WebPageVisibility::shown;
    std::shared_ptr<WebPage> page_;
    sigc::connection step_;    // the next step: the quiet wait, the making, the start
    sigc::connection expiry_;  // the end of a made page's lifetime
};

} // namespace quiverleaf
