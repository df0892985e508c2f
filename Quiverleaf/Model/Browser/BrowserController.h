// Owns a main window's one web view and drives it: visible live browsing, and the hidden transient load that
// serialises the rendered DOM of a page into a snapshot. Lives on the scheduler's thread (the main loop).
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>

#include "Quiverleaf/Model/Browser/ReaderBrowser.h"
#include "Quiverleaf/Model/Foundation/BackgroundWorker.h"
#include "Quiverleaf/Model/Foundation/Scheduler.h"
#include "Quiverleaf/Model/Foundation/UUID.h"
#include "Quiverleaf/Model/Browser/WebEngine.h"

namespace quiverleaf {

// The gate of every navigation: an HTTP(S) URL with a host, and neither a user name nor a password.
struct BrowserNavigationPolicy {
    static bool allows(const std::optional<quiverbed::AbsoluteURL>& url);
};

// A script value that is not a valid capture: not a dictionary, a key missing or mistyped, the markup too
// long, or a location that fails the gate.
class BrowserCaptureError : public std::runtime_error {
public:
    BrowserCaptureError();
};

class BrowserController final : public ReaderBrowser, private WebPageDelegate {
public:
    using Duration = Clock::Duration;

    static constexpr Duration kLoadDeadline = std::chrono::seconds(21);
    static constexpr Duration kCaptureSettle = std::chrono::seconds(1);
    static constexpr std::size_t kMaximumCaptureBytes = 8 * 1024 * 1024;
    // The markup comes over in parts of at most this many bytes, each a step of the main loop.
    static constexpr std::size_t kCapturePartBytes = 256 * 1024;
    static const char* const kCaptureScript;
    // What fetches the part from `from` on.
    static std::string capturePartScript(std::size_t from);

    // An analysis still running when the scheduler is gone (its window closed) drops its result; one that a new
    // load, a stop, a reset or the controller's end supersedes stops at its stop token and sends nothing back. The
    // deadline is a parameter so that real-engine tests can reach it in reasonable time. Analyses run on the
    // worker, one at a time when it has one thread.
    BrowserController(WebEngine& engine, std::shared_ptr<Scheduler> scheduler,
                      std::shared_ptr<BackgroundWorker> analysisWorker, Duration deadline = kLoadDeadline);
    ~BrowserController() override;

    BrowserController(const BrowserController&) = delete;
    BrowserController& operator=(const BrowserController&) = delete;

    // The web view of the current load; none when torn down.
    const std::shared_ptr<WebPage>& webView() const { return webView_; }

    bool isLoading() const override { return isLoading_; }
    bool canGoBack() const override { return canGoBack_; }
    bool canGoForward() const override { return canGoForward_; }
    std::optional<quiverbed::AbsoluteURL> currentURL() const override { return currentURL_; }
    std::optional<std::string> error() const override { return error_; }
    bool isTransient() const { return transient_; }

    using ReaderBrowser::load;
    void load(const quiverbed::AbsoluteURL& url, bool javaScript, bool transient,
              const std::string& defaultEncoding) override;
    // The engine prepares the next page: a new web view and its processes, while the page is fetched and analysed.
    void prepareLoad(bool transient) override;
    void stop() override;
    void reset() override;
    void clearError() override;
    void goBack() override;
    void goForward() override;

private:
    bool decideNavigationAction(WebPage& page, const WebNavigationAction& action) override;
    void decideNavigationResponse(WebPage& page, const WebNavigationResponse& response,
                                  const std::function<void(bool allow)>& decide) override;
    void requestNewWindow(WebPage& page, const quiverbed::AbsoluteURL& url) override;
    void didStartProvisionalNavigation(WebPage& page, WebNavigation navigation) override;
    void didCommitNavigation(WebPage& page, WebNavigation navigation) override;
    void didFinishNavigation(WebPage& page, WebNavigation navigation) override;
    void didFailNavigation(WebPage& page, WebNavigation navigation, const WebLoadError& error) override;
    void webContentProcessDidTerminate(WebPage& page) override;

    bool isCurrent(const WebPage& page) const { return webView_.get() == &page; }
    bool isCurrent(const WebPage& page, WebNavigation navigation) const {
        return isCurrent(page) && navigation_ == navigation;
    }
    void invalidate(bool includingLoad);
    void scheduleDeadline();
    void refreshState(WebPage& page);
    void preparePageForNextLoad();
    void tearDownWebView();
    void fail(std::string message);
    void announce();
    void callOnState();

    void settleAndCapture();
    void captureDOM(const std::weak_ptr<WebPage>& page, UUID generation);
    void finishCapture(WebScriptResult result, const std::weak_ptr<WebPage>& page, UUID generation);
    // Validates the script's value and keeps it, with the first part of the markup, as the transfer under way.
    void acceptCapture(const WebScriptValue& value);
    void receivePart(const WebScriptValue& value);
    struct AcceptedCapture;
    void analyseCapture(std::shared_ptr<AcceptedCapture> capture, UUID generation);

    WebEngine& engine_;
    std::shared_ptr<Scheduler> scheduler_;
    std::shared_ptr<BackgroundWorker> analysisWorker_;
    Duration deadlineDelay_;
    // Tasks hold this weakly, so a controller that is gone leaves them nothing to do.
    std::shared_ptr<BrowserController*> self_;

    std::shared_ptr<WebPage> webView_;
    bool isLoading_ = false;
    bool canGoBack_ = false;
    bool canGoForward_ = false;
    std::optional<quiverbed::AbsoluteURL> currentURL_;
    std::optional<std::string> error_;

    UUID generation_ = UUID::random();
    UUID loadID_ = UUID::random();
    std::optional<WebNavigation> navigation_;
    std::optional<ScheduledTask> deadline_;
    std::optional<ScheduledTask> captureTask_;
    // The running analysis's, stopped where its result would be dropped.
    std::optional<std::stop_source> analysisStop_;
    // The capture whose markup is coming over: what came so far, and how long it is in all.
    struct CaptureTransfer {
        std::shared_ptr<AcceptedCapture> capture;
        std::size_t length = 0;
    };
    std::optional<CaptureTransfer> transfer_;
    bool transient_ = false;
    bool javaScript_ = false;
    std::optional<quiverbed::AbsoluteURL> requestedURL_;
};

} // namespace quiverleaf
