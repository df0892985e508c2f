// The web engine on WebKitGTK: every page is a WebKitWebView with an ephemeral network session of its own.
// The adapter translates WebKit's signals for the browser controller and answers the requests no page may
// have answered by the user (authentication, permissions, dialogs, file choosers, downloads) by refusing them.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include <gtkmm/widget.h>

#include "Quiverleaf/Model/Browser/WebEngine.h"
#include "Quiverleaf/Platform/MainLoopScheduler.h"
#include "Quiverleaf/Platform/PagePreparation.h"

namespace quiverleaf {

// A page that a WebKit widget shows.
class WebKitHostedPage {
public:
    virtual ~WebKitHostedPage() = default;
    virtual Gtk::Widget* widget() const = 0;
};

class WebKitEngine final : public WebEngine {
public:
    // Starting a page's processes takes WebKit from half a second to ten on a busy machine. A page prepared ahead
    // of its load holds them ready; one that no load takes within the lifetime goes, processes and all.
    static constexpr std::chrono::milliseconds kPreparedPageLifetime{30000};
    // How long a page prepared for a later load waits: the report the load before it is drawn by then.
    static constexpr std::chrono::milliseconds kDelayBeforePreparingLater{2000};

    explicit WebKitEngine(std::chrono::milliseconds preparedPageLifetime = kPreparedPageLifetime,
                          std::chrono::milliseconds delayBeforePreparingLater = kDelayBeforePreparingLater);
    ~WebKitEngine() override;
    WebKitEngine(const WebKitEngine&) = delete;
    WebKitEngine& operator=(const WebKitEngine&) = delete;

    // The prepared page when there is one, else a new one.
    std::shared_ptr<WebPage> createPage(bool javaScript, const std::string& defaultEncoding,
                                        WebPageVisibility visibility, WebPageDelegate& delegate) override;
    // The page is made in a main-loop step of its own, soon after.
    void preparePage(WebPageVisibility visibility) override;
    void preparePageLater(WebPageVisibility visibility) override;
    // A page prepared, or to be made.
    bool hasPreparedPage() const;
    // A page prepared whose processes have not started yet.
    bool preparedPageWaitsToStart() const;

    // The widget that shows the page, for the view that hosts it; null for a page no WebKit widget shows.
    static Gtk::Widget* widgetOf(const WebPage& page);

    // WebKit sets itself up for the process (its display connection, its threads, its contexts) on the first view,
    // which would otherwise stall the main loop during the first load. These steps do it ahead, each one a main-loop
    // step of its own: making and dropping one web view that loads nothing, and, for pages on the processor, loading
    // on a thread of their own the OpenGL libraries that WebKit's first load would load on the main thread.
    static std::vector<std::function<void()>> warmUpSteps();

    // Without a graphics device, WebKit's OpenGL is the processor's rasteriser: pages made after this call draw on
    // the processor and hand their frames over in plain memory. For the process, before its first page.
    static void drawPagesOnProcessor(bool onProcessor);

private:
    // The preparation's steps wait for the frames, as a page's processes hold the main thread while they start.
    MainLoopScheduler afterFrames_{MainLoopScheduler::Turn::afterFrames};
    PagePreparation prepared_;
};

} // namespace quiverleaf
