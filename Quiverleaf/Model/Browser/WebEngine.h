// The web engine as the browser controller uses it: pages (one web view each) that load, navigate and run a
// script, and a delegate through which a page reports its progress and asks for its decisions. The WebKitGTK
// adapter implements it; the controller's tests use a fake.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "QuiverbedCore/Model/Values.h"

namespace quiverleaf {

// Names one navigation of a page, so that callbacks of an earlier one can be told apart.
using WebNavigation = std::uint64_t;

struct WebNavigationAction {
    quiverbed::AbsoluteURL url;
    bool download = false;  // the action would save the target instead of showing it
};

struct WebNavigationResponse {
    quiverbed::AbsoluteURL url;
    std::optional<std::string> mimeType;
    bool canShowMIMEType = false;
    bool mainFrame = false;
};

struct WebLoadError {
    std::string description;
    // The navigation was interrupted by another one (a redirect written by script), not failed.
    bool cancelled = false;
};

// What a script returned, as far as the controller reads it: the members of a dictionary, each a string, a
// number or a Boolean; anything else (a nested object, null) is `Other`. No dictionary when the value was not one.
struct WebScriptValue {
    struct Other {
        bool operator==(const Other&) const = default;
    };
    using Member = std::variant<Other, bool, double, std::string>;
    std::optional<std::map<std::string, Member>> dictionary;
};

// The script's value, or the description of its failure (an exception thrown by the script included).
using WebScriptResult = std::variant<WebScriptValue, std::string>;

class WebPage;

// Every callback arrives on the main loop, from the page named in it.
class WebPageDelegate {
public:
    virtual ~WebPageDelegate() = default;

    // For every frame: true allows the navigation.
    virtual bool decideNavigationAction(WebPage& page, const WebNavigationAction& action) = 0;
    // For every frame; the decision goes to `decide` before anything else happens.
    virtual void decideNavigationResponse(WebPage& page, const WebNavigationResponse& response,
                                          const std::function<void(bool allow)>& decide) = 0;
    // A page asks for a new window; the engine never opens one.
    virtual void requestNewWindow(WebPage& page, const quiverbed::AbsoluteURL& url) = 0;

    virtual void didStartProvisionalNavigation(WebPage& page, WebNavigation navigation) = 0;
    virtual void didCommitNavigation(WebPage& page, WebNavigation navigation) = 0;
    virtual void didFinishNavigation(WebPage& page, WebNavigation navigation) = 0;
    // A provisional or committed navigation failed.
    virtual void didFailNavigation(WebPage& page, WebNavigation navigation, const WebLoadError& error) = 0;
    virtual void webContentProcessDidTerminate(WebPage& page) = 0;
};

// One web view with its own ephemeral session: nothing of it (cookies, caches, storage) survives it or is shared.
class WebPage {
public:
    virtual ~WebPage() = default;

    // Each returns the navigation it started.
    virtual WebNavigation load(const quiverbed::AbsoluteURL& url) = 0;
    // None when there is nothing to go to.
    virtual std::optional<WebNavigation> goBack() = 0;
    virtual std::optional<WebNavigation> goForward() = 0;
    virtual void stopLoading() = 0;

    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    virtual std::optional<quiverbed::AbsoluteURL> url() const = 0;

    // Runs the body of an asynchronous function in the main frame, in a script world of its own that shares the
    // page's document but not its variables; `done` is called once on the main loop, unless the page goes first.
    virtual void runAsyncScript(std::string_view body, std::function<void(WebScriptResult)> done) = 0;

    // Detaches the delegate, stops loading and leaves whatever shows it; the page reports nothing afterwards.
    virtual void tearDown() = 0;
};

// Whether the reader sees the page: a hidden one (the capture) tells assistive technologies nothing of itself.
enum class WebPageVisibility { shown, hidden };

class WebEngine {
public:
    virtual ~WebEngine() = default;
    // A fresh page of 1280 x 800 with scripts allowed exactly when `javaScript` is true; a document that declares
    // no encoding is read in `defaultEncoding`, or in the engine's own default when that is empty.
    virtual std::shared_ptr<WebPage> createPage(bool javaScript, const std::string& defaultEncoding,
                                                WebPageVisibility visibility, WebPageDelegate& delegate) = 0;
    // Starts what the next page of that visibility needs (its processes) ahead of the load that will create it, so
    // that the load need not wait for them; nothing of any page is loaded. Nothing for an engine that has nothing to
    // start.
    virtual void preparePage(WebPageVisibility) {}
    // The same for a load that may come later (the user reads what the last one brought): started after a fixed
    // delay, once the window has drawn what the last load brought, so that it holds nobody up.
    virtual void preparePageLater(WebPageVisibility) {}
};

} // namespace quiverleaf
