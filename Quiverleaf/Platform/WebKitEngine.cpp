#include "Quiverleaf/Platform/WebKitEngine.h"

#include <webkit/webkit.h>

#include "Quiverleaf/Model/Foundation/OneLineValue.h"
#include "Quiverleaf/Model/Foundation/SpokenText.h"
#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Platform/GraphicsLibraries.h"
#include "Quiverleaf/Platform/RefusedChallenges.h"
#include "Quiverleaf/Platform/WebScriptValues.h"
#include "Quiverleaf/Platform/WebProcessAccessibility.h"

#include <optional>
#include <string>
#include <utility>

namespace quiverleaf {

namespace {

// The capture script's world: it sees the page's document, not the page's own script variables.
constexpr const char* kScriptWorld = "quiverleaf-capture";
// What a prepared page loads to have WebKit start its processes; the first real load then uses them.
constexpr const char* kBlankPage = "about:blank";

// Below the window's drawing: a frame that is due goes first.
constexpr int kLoadStartPriority = GDK_PRIORITY_REDRAW + 1;

// What a screen reader calls a page without a title.
constexpr const char* kUntitledPage = "Web page";

std::string text(const char* value) { return value ? value : ""; }

bool pagesOnProcessor = false;

// Every view's settings start here, the warm-up's too, so that it sets up what the pages use.
WebKitSettings* newSettings() {
    WebKitSettings* settings = webkit_settings_new();
    if (pagesOnProcessor) {
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    return settings;
}

// A shown view is a stop of its own for a screen reader, which would call it by its type's name: it is known by its
// page's title instead, as a browser's tab is.
void nameAfterTitle(WebKitWebView* view) {
    auto name = shortenedInTheMiddle(spokenText(text(webkit_web_view_get_title(view))));
    if (name.find_first_not_of(" \t\r\n") == std::string::npos) name = L10n::string(kUntitledPage);
    gtk_accessible_update_property(GTK_ACCESSIBLE(view), GTK_ACCESSIBLE_PROPERTY_LABEL, name.c_str(), -1);
}

// Takes the origin over; an opaque one reads as empty.
std::string textOf(WebKitSecurityOrigin* origin) {
    if (!origin) return {};
    gchar* value = webkit_security_origin_to_string(origin);
    std::string result = text(value);
    g_free(value);
    webkit_security_origin_unref(origin);
    return result;
}

// Hidden pages keep to web processes of their own, which never reach assistive technologies (see
// WebProcessAccessibility): WebKit picks a context's accessibility bus once, and reuses a process of the same site for
// the next page of its context.
WebKitWebContext* hiddenPagesContext() {
    static WebKitWebContext* const context = webkit_web_context_new();
    return context;
}

class WebKitPage final : public WebPage, public WebKitHostedPage {
public:
    // A page for the delegate, or, without one, a page prepared ahead, which starts its processes when asked.
    WebKitPage(WebPageVisibility visibility, WebPageDelegate* delegate)
        : hidden_(visibility == WebPageVisibility::hidden), delegate_(delegate) {
        const auto processes = startsProcesses();
        session_ = webkit_network_session_new_ephemeral();
        WebKitSettings* settings = newSettings();
        // The page's own scripts follow the setting; scripts the application runs in its world always may.
        webkit_settings_set_enable_javascript(settings, TRUE);
        view_ = WEBKIT_WEB_VIEW(g_object_ref_sink(
            g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session_, "settings", settings, "web-context",
                         hidden_ ? hiddenPagesContext() : webkit_web_context_get_default(), nullptr)));
        g_object_unref(settings);
        cancellable_ = g_cancellable_new();

        g_signal_connect(session_, "download-started", G_CALLBACK(onDownloadStarted), nullptr);
        g_signal_connect(view_, "decide-policy", G_CALLBACK(onDecidePolicy), this);
        g_signal_connect(view_, "create", G_CALLBACK(onCreate), this);
        g_signal_connect(view_, "load-changed", G_CALLBACK(onLoadChanged), this);
        g_signal_connect(view_, "load-failed", G_CALLBACK(onLoadFailed), this);
        g_signal_connect(view_, "web-process-terminated", G_CALLBACK(onProcessTerminated), this);
        g_signal_connect(view_, "authenticate", G_CALLBACK(onAuthenticate), this);
        g_signal_connect(view_, "permission-request", G_CALLBACK(onPermissionRequest), this);
        g_signal_connect(view_, "script-dialog", G_CALLBACK(onScriptDialog), this);
        g_signal_connect(view_, "run-file-chooser", G_CALLBACK(onRunFileChooser), this);
        if (!hidden_) {
            nameAfterTitle(view_);
            g_signal_connect(view_, "notify::title", G_CALLBACK(onTitleChanged), this);
        }
    }

    // A prepared page loads the blank page, which has WebKit start its web and network processes and wait for them.
    // Nothing of the blank page reaches a delegate.
    void startProcesses() {
        if (delegate_ || blankPending_ || tornDown_) return;
        blankPending_ = true;
        const auto processes = startsProcesses();
        webkit_web_view_load_uri(view_, kBlankPage);
    }

    // The settings of the load the page is for, set before its first load.
    void configure(bool javaScript, const std::string& defaultEncoding) {
        WebKitSettings* settings = webkit_web_view_get_settings(view_);
        webkit_settings_set_enable_javascript_markup(settings, javaScript);
        // Only for a document that declares no encoding: a declared one wins, as in any browser.
        if (!defaultEncoding.empty()) webkit_settings_set_default_charset(settings, defaultEncoding.c_str());
    }

    // A prepared page becomes the delegate's. Its first load waits for the blank page if that is on its way, which
    // the processes' start holds up anyway, so that every event after that load is the load's own.
    void adopt(WebPageDelegate& delegate) { delegate_ = &delegate; }

    ~WebKitPage() override {
        tearDown();
        g_object_unref(cancellable_);
        g_object_unref(view_);
        g_object_unref(session_);
    }

    WebKitPage(const WebKitPage&) = delete;
    WebKitPage& operator=(const WebKitPage&) = delete;

    Gtk::Widget* widget() const override { return Glib::wrap(GTK_WIDGET(view_)); }

    // Starting WebKit's load is a main-loop step's worth of work (more when it starts a web process): it gets a
    // step of its own, after the frame the caller's changes queued, so that the report shows before it.
    WebNavigation load(const quiverbed::AbsoluteURL& url) override {
        const auto navigation = expectNavigation();
        pendingLoad_ = url;
        if (!blankPending_ && !loadStart_) {
            loadStart_ = g_idle_add_full(kLoadStartPriority, startPendingLoad, this, nullptr);
        }
        return navigation;
    }
    std::optional<WebNavigation> goBack() override {
        if (!webkit_web_view_can_go_back(view_)) return std::nullopt;
        dropPendingLoad();
        const auto navigation = expectNavigation();
        const auto processes = startsProcesses();
        webkit_web_view_go_back(view_);
        return navigation;
    }
    std::optional<WebNavigation> goForward() override {
        if (!webkit_web_view_can_go_forward(view_)) return std::nullopt;
        dropPendingLoad();
        const auto navigation = expectNavigation();
        const auto processes = startsProcesses();
        webkit_web_view_go_forward(view_);
        return navigation;
    }
    void stopLoading() override {
        dropPendingLoad();
        webkit_web_view_stop_loading(view_);
    }
    bool canGoBack() const override { return webkit_web_view_can_go_back(view_); }
    bool canGoForward() const override { return webkit_web_view_can_go_forward(view_); }
    std::optional<quiverbed::AbsoluteURL> url() const override {
        const char* uri = webkit_web_view_get_uri(view_);
        if (!uri) return std::nullopt;
        return std::string(uri);
    }

    void runAsyncScript(std::string_view body, std::function<void(WebScriptResult)> done) override {
        auto* call = new ScriptCall{std::move(done)};
        webkit_web_view_call_async_javascript_function(view_, body.data(), static_cast<gssize>(body.size()),
                                                       nullptr, kScriptWorld, nullptr, cancellable_,
                                                       onScriptFinished, call);
    }

    // The page's process goes with it. A process serves the pages of one session only, and every page has a session
    // of its own, yet WebKit keeps the process of a closed page for a later page of its site: 200 MB left behind by
    // each live view and capture, until the window's next page.
    void tearDown() override {
        if (tornDown_) return;
        tornDown_ = true;
        dropPendingLoad();
        delegate_ = nullptr;
        g_signal_handlers_disconnect_by_data(view_, this);
        g_cancellable_cancel(cancellable_);
        webkit_web_view_stop_loading(view_);
        webkit_web_view_terminate_web_process(view_);
    }

private:
    struct ScriptCall {
        std::function<void(WebScriptResult)> done;
    };

    // WebKit names no navigation in its load signals, so a navigation is known by the order of events: the next
    // start belongs to the navigation the controller just asked for, or else to one the page began itself.
    WebNavigation expectNavigation() {
        expected_ = ++lastNavigation_;
        return *expected_;
    }

    static void onTitleChanged(GObject* view, GParamSpec*, gpointer) { nameAfterTitle(WEBKIT_WEB_VIEW(view)); }

    static void onDownloadStarted(WebKitNetworkSession*, WebKitDownload* download, gpointer) {
        webkit_download_cancel(download);
    }

    static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data) {
        auto* page = static_cast<WebKitPage*>(data);
        // The blank page of a prepared page, and nothing else before a delegate decides.
        if (page->blankPending_ || !page->delegate_) {
            const bool blank = type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
                               text(webkit_uri_request_get_uri(webkit_navigation_action_get_request(
                                   webkit_navigation_policy_decision_get_navigation_action(
                                       WEBKIT_NAVIGATION_POLICY_DECISION(decision))))) == kBlankPage;
            blank || type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE ? webkit_policy_decision_use(decision)
                                                                   : webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
            auto* responseDecision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            WebKitURIResponse* response = webkit_response_policy_decision_get_response(responseDecision);
            const char* mimeType = webkit_uri_response_get_mime_type(response);
            WebNavigationResponse navigationResponse{
                text(webkit_uri_response_get_uri(response)),
                mimeType ? std::optional<std::string>(mimeType) : std::nullopt,
                static_cast<bool>(webkit_response_policy_decision_is_mime_type_supported(responseDecision)),
                static_cast<bool>(webkit_response_policy_decision_is_main_frame_main_resource(responseDecision))};
            g_object_ref(decision);
            page->delegate_->decideNavigationResponse(*page, navigationResponse, [decision](bool allow) {
                allow ? webkit_policy_decision_use(decision) : webkit_policy_decision_ignore(decision);
            });
            g_object_unref(decision);
            return TRUE;
        }
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        const bool allowed = page->delegate_->decideNavigationAction(
            *page, WebNavigationAction{text(webkit_uri_request_get_uri(request)), false});
        allowed ? webkit_policy_decision_use(decision) : webkit_policy_decision_ignore(decision);
        return TRUE;
    }

    // No window is ever opened; the controller decides whether the page navigates in place instead.
    static GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
        auto* page = static_cast<WebKitPage*>(data);
        if (!page->delegate_) return nullptr;
        const std::string url = text(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
        page->delegate_->requestNewWindow(*page, url);
        return nullptr;
    }

    static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        auto* page = static_cast<WebKitPage*>(data);
        if (page->blankPending_) {
            if (event == WEBKIT_LOAD_FINISHED) page->blankEnded();
            return;
        }
        if (!page->delegate_) return;
        // The delegate may tear the page down, so the page's own bookkeeping comes first.
        const bool failed = std::exchange(page->failed_, false);
        switch (event) {
            case WEBKIT_LOAD_STARTED:
                page->current_ = page->expected_.value_or(++page->lastNavigation_);
                page->expected_.reset();
                page->delegate_->didStartProvisionalNavigation(*page, page->current_);
                break;
            case WEBKIT_LOAD_COMMITTED:
                page->refusedChallenges_.committed();
                page->delegate_->didCommitNavigation(*page, page->current_);
                break;
            case WEBKIT_LOAD_FINISHED:
                // WebKit also reports a failed load as finished, after the failure.
                if (!failed) page->delegate_->didFinishNavigation(*page, page->current_);
                break;
            case WEBKIT_LOAD_REDIRECTED:
                break;
        }
    }

    static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* failingURI, GError* error, gpointer data) {
        auto* page = static_cast<WebKitPage*>(data);
        if (page->blankPending_) {
            page->blankEnded();
            return TRUE;
        }
        if (!page->delegate_) return TRUE;
        page->failed_ = true;
        // Refusing a server's demand for credentials cancels the load too, but that load will not be followed by
        // another one: it failed.
        const bool cancelled =
            g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) &&
            !page->refusedChallenges_.endedLoadAt(textOf(failingURI ? webkit_security_origin_new_for_uri(failingURI) : nullptr));
        page->delegate_->didFailNavigation(*page, page->current_, WebLoadError{text(error->message), cancelled});
        // Handled: WebKit's own error page would start a navigation of its own.
        return TRUE;
    }

    static void onProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
        auto* page = static_cast<WebKitPage*>(data);
        // A prepared page's process that ended is started again by the first load.
        if (page->blankPending_) {
            page->blankEnded();
            return;
        }
        if (page->delegate_) page->delegate_->webContentProcessDidTerminate(*page);
    }

    static gboolean onAuthenticate(WebKitWebView*, WebKitAuthenticationRequest* request, gpointer data) {
        static_cast<WebKitPage*>(data)->refusedChallenges_.refused(
            textOf(webkit_authentication_request_get_security_origin(request)));
        webkit_authentication_request_cancel(request);
        return TRUE;
    }

    static gboolean onPermissionRequest(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
        webkit_permission_request_deny(request);
        return TRUE;
    }

    // Handled without a panel: an alert is dismissed, a confirmation answered false, a prompt with no text, and
    // a page that asks to be kept on leaving is left, so that no page can hold the user on it.
    static gboolean onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
        switch (webkit_script_dialog_get_dialog_type(dialog)) {
            case WEBKIT_SCRIPT_DIALOG_CONFIRM: webkit_script_dialog_confirm_set_confirmed(dialog, FALSE); break;
            // Confirmed means the navigation goes on.
            case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
                webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
                break;
            case WEBKIT_SCRIPT_DIALOG_ALERT:
            case WEBKIT_SCRIPT_DIALOG_PROMPT: break;
        }
        return TRUE;
    }

    static gboolean onRunFileChooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer) {
        webkit_file_chooser_request_cancel(request);
        return TRUE;
    }

    static void onScriptFinished(GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<ScriptCall> call(static_cast<ScriptCall*>(data));
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        // A page torn down meanwhile cancelled the call: nobody waits for it any more.
        if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
            g_error_free(error);
            return;
        }
        if (error) {
            std::string description = text(error->message);
            g_error_free(error);
            call->done(std::move(description));
            return;
        }
        WebScriptValue scriptValue = scriptValueOf(value);
        if (value) g_object_unref(value);
        call->done(std::move(scriptValue));
    }

    // The blank page finished or failed: the processes are up, and the load waiting for them goes.
    void blankEnded() {
        blankPending_ = false;
        if (auto url = std::exchange(pendingLoad_, std::nullopt)) webkit_web_view_load_uri(view_, url->c_str());
    }

    static gboolean startPendingLoad(gpointer data) {
        auto* page = static_cast<WebKitPage*>(data);
        page->loadStart_ = 0;
        // A prepared page whose blank page is still coming starts the load as that ends.
        if (page->blankPending_) return G_SOURCE_REMOVE;
        if (auto url = std::exchange(page->pendingLoad_, std::nullopt)) {
            const auto processes = page->startsProcesses();
            webkit_web_view_load_uri(page->view_, url->c_str());
        }
        return G_SOURCE_REMOVE;
    }

    void dropPendingLoad() {
        pendingLoad_.reset();
        if (loadStart_) g_source_remove(std::exchange(loadStart_, 0));
    }

    // A web process starts as the page is made or sent somewhere: the hidden pages' context starts its first one on
    // a bus where no screen reader listens.
    std::optional<WebProcessAccessibility::QuietBus> startsProcesses() const {
        if (!hidden_) return std::nullopt;
        // The quiet bus changes the environment, which the driver's set-up reads on its thread. WebKit would wait for
        // that thread anyway, at the dynamic linker, to load the driver itself.
        GraphicsLibraries::waitUntilLoaded();
        return std::make_optional<WebProcessAccessibility::QuietBus>();
    }

    bool hidden_;  // a page nobody sees, kept off the accessibility bus
    WebPageDelegate* delegate_;
    bool blankPending_ = false;  // a prepared page's blank page is on its way
    std::optional<quiverbed::AbsoluteURL> pendingLoad_;  // a load waiting for its step, or for the blank page
    guint loadStart_ = 0;  // the step that starts it
    bool tornDown_ = false;
    WebKitNetworkSession* session_ = nullptr;
    WebKitWebView* view_ = nullptr;
    GCancellable* cancellable_ = nullptr;
    WebNavigation lastNavigation_ = 0;
    WebNavigation current_ = 0;
    std::optional<WebNavigation> expected_;
    bool failed_ = false;
    RefusedChallenges refusedChallenges_;
};

} // namespace

WebKitEngine::WebKitEngine(std::chrono::milliseconds preparedPageLifetime,
                           std::chrono::milliseconds delayBeforePreparingLater)
    : prepared_({[](WebPageVisibility visibility) { return std::make_shared<WebKitPage>(visibility, nullptr); },
                 [](WebPage& page) { static_cast<WebKitPage&>(page).startProcesses(); }},
                afterFrames_, preparedPageLifetime, delayBeforePreparingLater) {}

WebKitEngine::~WebKitEngine() = default;

std::shared_ptr<WebPage> WebKitEngine::createPage(bool javaScript, const std::string& defaultEncoding,
                                                  WebPageVisibility visibility, WebPageDelegate& delegate) {
    auto page = std::static_pointer_cast<WebKitPage>(prepared_.take(visibility));
    if (page) {
        page->adopt(delegate);
    } else {
        page = std::make_shared<WebKitPage>(visibility, &delegate);
    }
    page->configure(javaScript, defaultEncoding);
    return page;
}

void WebKitEngine::preparePage(WebPageVisibility visibility) { prepared_.soon(visibility); }

void WebKitEngine::preparePageLater(WebPageVisibility visibility) { prepared_.later(visibility); }

bool WebKitEngine::hasPreparedPage() const { return prepared_.pending(); }

bool WebKitEngine::preparedPageWaitsToStart() const { return prepared_.waitingToStart(); }

std::vector<std::function<void()>> WebKitEngine::warmUpSteps() {
    return {
        [] { g_type_class_unref(g_type_class_ref(WEBKIT_TYPE_WEB_VIEW)); },
        [] { webkit_web_context_get_default(); },
        [] { hiddenPagesContext(); },
        [] {
            WebKitNetworkSession* session = webkit_network_session_new_ephemeral();
            WebKitSettings* settings = newSettings();
            auto* view = g_object_ref_sink(
                g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session, "settings", settings, nullptr));
            g_object_unref(view);
            g_object_unref(settings);
            g_object_unref(session);
        },
        // Last: the thread holds the dynamic linker for its whole load, and the steps before may ask it for a module.
        [] {
            if (pagesOnProcessor) GraphicsLibraries::loadInBackground();
        },
    };
}

void WebKitEngine::drawPagesOnProcessor(bool onProcessor) { pagesOnProcessor = onProcessor; }

Gtk::Widget* WebKitEngine::widgetOf(const WebPage& page) {
    const auto* hosted = dynamic_cast<const WebKitHostedPage*>(&page);
    return hosted ? hosted->widget() : nullptr;
}

} // namespace quiverleaf
