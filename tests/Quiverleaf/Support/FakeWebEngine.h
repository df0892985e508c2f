// A web engine for model tests: pages record what the controller asks of them, and the test plays the engine's
// side by calling the delegate as a real page would.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Quiverleaf/Model/Browser/WebEngine.h"

namespace quiverleaf::testing {

// Holds the delegate by reference, so the delegate must outlive every call that reports to it.
// Loading, stopping and scripts are only recorded; the delegate hears nothing until the test calls
// start, commit, finish or fail.
class FakeWebPage final : public WebPage {
public:
    FakeWebPage(WebPageDelegate& delegate, bool javaScript, std::string defaultEncoding,
                WebPageVisibility visibility = WebPageVisibility::shown)
        : delegate(delegate), javaScript(javaScript), defaultEncoding(std::move(defaultEncoding)),
          visibility(visibility) {}

    WebNavigation load(const quiverbed::AbsoluteURL& url) override {
        loads.push_back(url);
        // Handles come from one counter per page: the first load returns 100, a step back after it
        // 101. Two pages both begin at 100, so a handle identifies a navigation only within its
        // page.
        return nextNavigation++;
    }
    std::optional<WebNavigation> goBack() override {
        if (!back) return std::nullopt;
        return nextNavigation++;
    }
    std::optional<WebNavigation> goForward() override {
        if (!forward) return std::nullopt;
        return nextNavigation++;
    }
    void stopLoading() override { ++stopCount; }
    bool canGoBack() const override { return back; }
    bool canGoForward() const override { return forward; }
    std::optional<quiverbed::AbsoluteURL> url() const override { return location; }
    void runAsyncScript(std::string_view body, std::function<void(WebScriptResult)> done) override {
        scripts.push_back(std::string(body));
        // Only the latest callback is kept: a second script before an answer replaces the first
        // one's callback, though both bodies stay in the list.
        pendingScript = std::move(done);
    }
    void tearDown() override { tornDown = true; }

    // The engine's side of one navigation, by the handle the controller was given or a new one.
    WebNavigation start(std::optional<WebNavigation> navigation = std::nullopt) {
        // The argument of value_or is evaluated either way, so the counter moves on even when a
        // handle is passed: after a load returned 100, starting 100 makes the next new handle 102.
        const auto handle = navigation.value_or(nextNavigation++);
        delegate.didStartProvisionalNavigation(*this, handle);
        return handle;
    }
    void commit(WebNavigation navigation) { delegate.didCommitNavigation(*this, navigation); }
    void finish(WebNavigation navigation) { delegate.didFinishNavigation(*this, navigation); }
    void fail(WebNavigation navigation, std::string description, bool cancelled = false) {
        delegate.didFailNavigation(*this, navigation, WebLoadError{std::move(description), cancelled});
    }
    // Start, commit and finish at the given location.
    void arrive(WebNavigation navigation, const std::string& at) {
        start(navigation);
        // Set between start and commit, so a delegate that asks for the URL sees the old one at
        // the start and the new one from the commit on.
        location = at;
        commit(navigation);
        finish(navigation);
    }
    void answerScript(WebScriptResult result) {
        // Emptied before the call, so a callback that runs another script leaves its new callback
        // in place for the next answer. With no script pending, the call throws
        // std::bad_function_call.
        auto done = std::move(pendingScript);
        pendingScript = nullptr;
        done(std::move(result));
    }

    WebPageDelegate& delegate;
    bool javaScript;
    std::string defaultEncoding;
    WebPageVisibility visibility;
    std::vector<quiverbed::AbsoluteURL> loads;
    std::vector<std::string> scripts;
    std::function<void(WebScriptResult)> pendingScript;
    std::optional<quiverbed::AbsoluteURL> location;
    bool back = false;
    bool forward = false;
    int stopCount = 0;
    bool tornDown = false;
    WebNavigation nextNavigation = 100;
};

class FakeWebEngine final : public WebEngine {
public:
    std::shared_ptr<WebPage> createPage(bool javaScript, const std::string& defaultEncoding,
                                        WebPageVisibility visibility, WebPageDelegate& delegate) override {
        // The engine keeps its own share of each page, so a test can still inspect one after the
        // controller has let go of it.
        pages.push_back(std::make_shared<FakeWebPage>(delegate, javaScript, defaultEncoding, visibility));
        return pages.back();
    }
    void preparePage(WebPageVisibility) override { ++preparations; }
    void preparePageLater(WebPageVisibility visibility) override { laterPreparations.push_back(visibility); }
    // Needs at least one page created before.
    FakeWebPage& last() { return *pages.back(); }

    std::vector<std::shared_ptr<FakeWebPage>> pages;
    int preparations = 0;
    std::vector<WebPageVisibility> laterPreparations;
};

} // namespace quiverleaf::testing
