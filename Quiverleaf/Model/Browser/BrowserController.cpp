#include "Quiverleaf/Model/Browser/BrowserController.h"

#include <cmath>
#include <exception>
#include <utility>

#include "QuiverbedCore/Extract/SnapshotAnalyzer.h"
#include "QuiverbedCore/HTML/HTMLParserFailure.h"
#include "QuiverbedCore/HTML/StandardHTMLParser.h"
#include "QuiverbedCore/System/CancellationError.h"
#include "QuiverbedCore/URL/DocumentURLResolver.h"
#include "QuiverbedCore/URL/URLComponents.h"

namespace quiverleaf {

namespace {

using quiverbed::AbsoluteURL;

constexpr const char* kGateMessage = "Live mode requires an HTTP or HTTPS URL without credentials.";
constexpr const char* kUnsupportedDocumentMessage =
    "This WebKit mode supports HTML pages. The server returned an unsupported document.";
constexpr const char* kLoadFailurePrefix = "WebKit could not load this page: ";
constexpr const char* kProcessEndedMessage = "The WebKit page process stopped. Reload to try again.";
constexpr const char* kDeadlineMessage = "WebKit did not finish loading and capturing this page within 21 seconds.";
constexpr const char* kCapturePrefix = "Could not capture the WebKit DOM: ";
constexpr const char* kAnalysisPrefix = "Could not analyze the WebKit DOM: ";
constexpr const char* kInvalidCaptureDescription = "WebKit returned an invalid or oversized DOM capture.";
// A parser failure the parser has no description for.
constexpr const char* kAnalysisFailureDescription = "The captured document could not be parsed.";

constexpr const char* kProfileName = "WebKit DOM sample";
constexpr const char* kEnginePrefix = "WebKit \u00B7 ";
constexpr const char* kEngineVersionUnavailable = "version unavailable";
constexpr const char* kWaitPolicy = "One second after navigation finished; not network idle";
constexpr const char* kSession = "Independent ephemeral session; no Reader or browser cookies";
const std::vector<std::string> kCaptureLimitations = {
    "This offscreen 1280 \u00D7 800 sample does not establish completed loading or indexing.",
    "Shadow roots, iframe documents, canvas pixels, runtime form values and computed visibility are not serialized.",
    "Lazy content and hidden-view scheduling may differ; subresource failures are not enumerated.",
    "The 8 MiB serialization limit does not limit website network traffic, memory or JavaScript CPU.",
};

bool isShownDocumentType(const std::optional<std::string>& mimeType) {
    const std::string type = mimeType.value_or("");
    return type == "text/html" || type == "application/xhtml+xml";
}

template <class T>
const T* member(const std::map<std::string, WebScriptValue::Member>& dictionary, const std::string& key) {
    auto found = dictionary.find(key);
    return found == dictionary.end() ? nullptr : std::get_if<T>(&found->second);
}

std::optional<std::int64_t> integerMember(const std::map<std::string, WebScriptValue::Member>& dictionary,
                                          const std::string& key) {
    const double* number = member<double>(dictionary, key);
    // Script numbers are doubles; an integer is one without a fraction, within the range that converts exactly.
    if (!number || !std::isfinite(*number) || std::trunc(*number) != *number || std::fabs(*number) > 9.0e15) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(*number);
}

// The capture script hands over the page's UTF-8 bytes as one character each, all below 256, which the script
// engine stores at a byte a character; the markup itself would take two bytes a character as soon as the page
// holds one character past 255. The engine's script heap in this process keeps each capture's text until a
// later capture makes it collect, so that width is what closed windows leave behind. Read out as UTF-8, each
// character becomes one byte again; a character past 255, or text that is not UTF-8, is no capture of ours.
// A typed array is no way round the text: the engine hands one over as a plain object of numbered members, as a
// script's value and as a script message alike.
std::optional<std::string> bytesOfCharacters(const std::string& text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x80) {
            bytes.push_back(static_cast<char>(lead));
            continue;
        }
        // Below 256, a character past ASCII is two bytes in UTF-8: 110000xx 10xxxxxx.
        if ((lead & 0xFE) != 0xC2 || at + 1 == text.size()) return std::nullopt;
        const auto trail = static_cast<unsigned char>(text[++at]);
        if ((trail & 0xC0) != 0x80) return std::nullopt;
        bytes.push_back(static_cast<char>(((lead & 0x03) << 6) | (trail & 0x3F)));
    }
    return bytes;
}

struct AnalysedCapture {
    quiverbed::PageSnapshot snapshot;
    quiverbed::ParsedDocument document;
};

} // namespace

struct BrowserController::AcceptedCapture {
    std::string html;
    AbsoluteURL url;
    quiverbed::ResponseProvenance provenance;
};

// The markup comes over in parts: the main loop turns each part's text into bytes, which for a page of 8 MiB in
// one piece held it for a second. The rest waits in the capture's own script world, which the page cannot reach.
//
// With scripts on, a noscript holds its source as one text, written out as it is; read without scripts, as the
// capture is, that text becomes the elements the page's HTML reads as, save in two cases. A noscript named inside
// another ends at the first end tag in the page, and read as markup would keep the outer one open over the rest of
// the page. And where a page script passed a noscript through a serialiser that escapes its text (a template's or a
// windowless document's innerHTML, an XML serialiser) and set it back, the noscript holds its source escaped, which
// reads as text like "<img src=…>". Then every noscript holding text alone is read as markup, in a copy of the page
// made in a document without a window (which loads nothing), and the copy is written out; a text that is itself one
// piece of markup, from its first "<" to its last ">", is read as markup once more. With scripts off the page reads
// its noscripts as markup itself, and a text left in one is its own; the engine still writes it out unescaped, so a
// "<" in it is written from such a copy, which escapes it.
const char* const BrowserController::kCaptureScript =
    "const renderedMarkup = () => {\n"
    "  const noscripts = Array.from(document.getElementsByTagName('noscript'))"
    ".filter(noscript => noscript.childElementCount === 0);\n"
    "  if (noscripts.length === 0) return document.documentElement.outerHTML;\n"
    "  const probe = document.createElement('div');\n"
    "  probe.innerHTML = '<noscript><i></i></noscript>';\n"
    "  const scriptsRun = probe.firstChild.childElementCount === 0;\n"
    "  const windowless = document.implementation.createHTMLDocument('');\n"
    "  const read = text => { const holder = windowless.createElement('template'); holder.innerHTML = text; "
    "return holder.content; };\n"
    "  const escaped = content => content.childNodes.length === 1 && content.firstChild.nodeType === Node.TEXT_NODE "
    "&& /^\\s*<[A-Za-z!\\/][^]*>\\s*$/.test(content.firstChild.data);\n"
    "  const contentOf = noscript => { const content = read(noscript.textContent); "
    "return escaped(content) ? read(content.firstChild.data) : content; };\n"
    "  const misread = scriptsRun ? (noscript => /<noscript/i.test(noscript.textContent) || "
    "escaped(read(noscript.textContent))) : (noscript => noscript.textContent.includes('<'));\n"
    "  if (!noscripts.some(misread)) return document.documentElement.outerHTML;\n"
    "  const copy = windowless.importNode(document.documentElement, true);\n"
    "  if (scriptsRun) {\n"
    "    const copies = Array.from(copy.getElementsByTagName('noscript'))"
    ".filter(noscript => noscript.childElementCount === 0);\n"
    "    noscripts.forEach((noscript, index) => copies[index].replaceChildren(contentOf(noscript)));\n"
    "  }\n"
    "  return copy.outerHTML;\n"
    "};\n"
    "const bytes = new TextEncoder().encode(renderedMarkup());\n"
    "if (bytes.length > 8388608) throw new Error('DOM exceeds the 8 MiB capture limit');\n"
    "const parts = [];\n"
    "for (let at = 0; at < bytes.length; at += 32768) "
    "parts.push(String.fromCharCode.apply(null, bytes.subarray(at, at + 32768)));\n"
    "const markup = parts.join('');\n"
    "if (markup.length > 262144) globalThis.quiverleafMarkup = markup;\n"
    "return {markupBytes:markup.slice(0, 262144), markupLength:markup.length, url:location.href, width:innerWidth, "
    "height:innerHeight, agent:navigator.userAgent, time:Date.now()};";

std::string BrowserController::capturePartScript(std::size_t from) {
    const auto start = std::to_string(from);
    const auto end = std::to_string(from + kCapturePartBytes);
    return "const markup = globalThis.quiverleafMarkup;\n"
           "if (" + end + " >= markup.length) delete globalThis.quiverleafMarkup;\n"
           "return {markupBytes:markup.slice(" + start + ", " + end + ")};";
}

bool BrowserNavigationPolicy::allows(const std::optional<AbsoluteURL>& url) {
    if (!url || !quiverbed::DocumentURLResolver::isHTTPURL(*url)) return false;
    const auto components = quiverbed::parseURLComponents(*url);
    return components && !components->user && !components->password;
}

BrowserCaptureError::BrowserCaptureError() : std::runtime_error(kInvalidCaptureDescription) {}

BrowserController::BrowserController(WebEngine& engine, std::shared_ptr<Scheduler> scheduler,
                                     std::shared_ptr<BackgroundWorker> analysisWorker, Duration deadline)
    : engine_(engine),
      scheduler_(std::move(scheduler)),
      analysisWorker_(std::move(analysisWorker)),
      deadlineDelay_(deadline),
      self_(std::make_shared<BrowserController*>(this)) {}

BrowserController::~BrowserController() {
    self_.reset();
    if (deadline_) deadline_->cancel();
    if (captureTask_) captureTask_->cancel();
    if (analysisStop_) analysisStop_->request_stop();
    if (webView_) webView_->tearDown();
}

void BrowserController::announce() { changed_.emit(); }

void BrowserController::callOnState() {
    if (onState) onState();
}

void BrowserController::load(const AbsoluteURL& url, bool javaScript, bool transient,
                             const std::string& defaultEncoding) {
    reset();
    if (!BrowserNavigationPolicy::allows(url)) {
        error_ = kGateMessage;
        announce();
        return;
    }
    javaScript_ = javaScript;
    transient_ = transient;
    requestedURL_ = url;
    webView_ = engine_.createPage(javaScript, defaultEncoding,
                                  transient ? WebPageVisibility::hidden : WebPageVisibility::shown, *this);
    error_.reset();
    isLoading_ = true;
    announce();
    navigation_ = webView_->load(url);
    scheduleDeadline();
    callOnState();
}

void BrowserController::prepareLoad(bool transient) {
    engine_.preparePage(transient ? WebPageVisibility::hidden : WebPageVisibility::shown);
}

// The reader's next address most likely wants a page like the one that just served: it starts while the reader
// reads, not after the Enter.
void BrowserController::preparePageForNextLoad() {
    engine_.preparePageLater(transient_ ? WebPageVisibility::hidden : WebPageVisibility::shown);
}

void BrowserController::stop() {
    invalidate(true);
    navigation_.reset();
    if (webView_) webView_->stopLoading();
    isLoading_ = false;
    if (transient_) tearDownWebView();
    announce();
    callOnState();
}

void BrowserController::reset() {
    invalidate(true);
    navigation_.reset();
    tearDownWebView();
    isLoading_ = false;
    canGoBack_ = false;
    canGoForward_ = false;
    currentURL_.reset();
    announce();
}

void BrowserController::clearError() {
    error_.reset();
    announce();
}

void BrowserController::goBack() {
    invalidate(true);
    navigation_ = webView_ ? webView_->goBack() : std::nullopt;
}

void BrowserController::goForward() {
    invalidate(true);
    navigation_ = webView_ ? webView_->goForward() : std::nullopt;
}

void BrowserController::invalidate(bool includingLoad) {
    generation_ = UUID::random();
    transfer_.reset();
    if (includingLoad) {
        loadID_ = UUID::random();
        if (deadline_) deadline_->cancel();
        deadline_.reset();
    }
    if (captureTask_) captureTask_->cancel();
    captureTask_.reset();
    if (analysisStop_) analysisStop_->request_stop();
    analysisStop_.reset();
}

void BrowserController::scheduleDeadline() {
    if (deadline_) deadline_->cancel();
    deadline_ = scheduler_->schedule(deadlineDelay_, [weak = std::weak_ptr(self_), loadID = loadID_] {
        auto self = weak.lock();
        if (!self) return;
        BrowserController& controller = **self;
        if (controller.loadID_ != loadID || !controller.isLoading_) return;
        controller.fail(kDeadlineMessage);
    });
}

void BrowserController::refreshState(WebPage& page) {
    canGoBack_ = page.canGoBack();
    canGoForward_ = page.canGoForward();
    if (auto url = page.url(); BrowserNavigationPolicy::allows(url)) currentURL_ = std::move(url);
    announce();
    callOnState();
}

void BrowserController::tearDownWebView() {
    if (!webView_) return;
    webView_->tearDown();
    webView_.reset();
    announce();
}

void BrowserController::fail(std::string message) {
    error_ = std::move(message);
    announce();
    stop();
}

bool BrowserController::decideNavigationAction(WebPage&, const WebNavigationAction& action) {
    return BrowserNavigationPolicy::allows(action.url) && !action.download;
}

void BrowserController::decideNavigationResponse(WebPage&, const WebNavigationResponse& response,
                                                 const std::function<void(bool allow)>& decide) {
    const bool allowed = BrowserNavigationPolicy::allows(response.url) && response.canShowMIMEType &&
                         (!response.mainFrame || isShownDocumentType(response.mimeType));
    decide(allowed);
    // stop() forgets the navigation, so the failure the refusal causes afterwards cannot replace this text.
    if (!allowed && response.mainFrame) fail(kUnsupportedDocumentMessage);
}

void BrowserController::requestNewWindow(WebPage& page, const AbsoluteURL& url) {
    if (transient_ || !BrowserNavigationPolicy::allows(url)) return;
    navigation_ = page.load(url);
}

void BrowserController::didStartProvisionalNavigation(WebPage& page, WebNavigation navigation) {
    if (!isCurrent(page)) return;
    // A capture keeps the deadline of its load across redirects; a live navigation gets one of its own.
    invalidate(!transient_);
    navigation_ = navigation;
    isLoading_ = true;
    error_.reset();
    announce();
    if (!deadline_) scheduleDeadline();
    refreshState(page);
}

void BrowserController::didCommitNavigation(WebPage& page, WebNavigation navigation) {
    if (!isCurrent(page, navigation)) return;
    refreshState(page);
}

void BrowserController::didFinishNavigation(WebPage& page, WebNavigation navigation) {
    if (!isCurrent(page, navigation)) return;
    refreshState(page);
    // The owner may have reset the controller from its state hook.
    if (!isCurrent(page)) return;
    if (transient_) {
        settleAndCapture();
        return;
    }
    if (deadline_) deadline_->cancel();
    isLoading_ = false;
    preparePageForNextLoad();
    announce();
    callOnState();
}

void BrowserController::didFailNavigation(WebPage& page, WebNavigation navigation, const WebLoadError& error) {
    // A navigation interrupted by the next one (a redirect written by script) leaves the decision to that one,
    // or to the deadline.
    if (error.cancelled || !isCurrent(page, navigation)) return;
    fail(kLoadFailurePrefix + error.description);
}

void BrowserController::webContentProcessDidTerminate(WebPage& page) {
    if (!isCurrent(page)) return;
    fail(kProcessEndedMessage);
}

void BrowserController::settleAndCapture() {
    captureTask_ = scheduler_->schedule(
        kCaptureSettle, [weak = std::weak_ptr(self_), page = std::weak_ptr(webView_), generation = generation_] {
            auto self = weak.lock();
            if (!self || page.expired() || (*self)->generation_ != generation) return;
            (*self)->captureDOM(page, generation);
        });
}

void BrowserController::captureDOM(const std::weak_ptr<WebPage>& page, UUID generation) {
    auto view = page.lock();
    if (!view) return;
    view->runAsyncScript(kCaptureScript, [weak = std::weak_ptr(self_), page, generation](WebScriptResult result) {
        if (auto self = weak.lock()) (*self)->finishCapture(std::move(result), page, generation);
    });
}

void BrowserController::finishCapture(WebScriptResult result, const std::weak_ptr<WebPage>& page,
                                      UUID generation) {
    // The markup part by part, then the capture.
    auto view = page.lock();
    if (!view || view != webView_ || generation_ != generation) return;
    if (auto* failure = std::get_if<std::string>(&result)) {
        fail(kCapturePrefix + *failure);
        return;
    }
    try {
        const auto& value = std::get<WebScriptValue>(result);
        if (transfer_) {
            receivePart(value);
        } else {
            acceptCapture(value);
        }
        if (transfer_->capture->html.size() < transfer_->length) {
            view->runAsyncScript(capturePartScript(transfer_->capture->html.size()),
                                 [weak = std::weak_ptr(self_), page, generation](WebScriptResult result) {
                                     if (auto self = weak.lock()) {
                                         (*self)->finishCapture(std::move(result), page, generation);
                                     }
                                 });
            return;
        }
        analyseCapture(std::exchange(transfer_, std::nullopt)->capture, generation);
    } catch (const BrowserCaptureError& captureError) {
        fail(kCapturePrefix + std::string(captureError.what()));
    }
}

void BrowserController::receivePart(const WebScriptValue& value) {
    const auto* characters = value.dictionary ? member<std::string>(*value.dictionary, "markupBytes") : nullptr;
    const auto bytes = characters ? bytesOfCharacters(*characters) : std::nullopt;
    auto& html = transfer_->capture->html;
    if (!bytes || bytes->empty() || bytes->size() > transfer_->length - html.size()) throw BrowserCaptureError();
    html += *bytes;
}

void BrowserController::acceptCapture(const WebScriptValue& value) {
    if (!value.dictionary) throw BrowserCaptureError();
    const auto& dictionary = *value.dictionary;
    const auto* characters = member<std::string>(dictionary, "markupBytes");
    auto html = characters ? bytesOfCharacters(*characters) : std::nullopt;
    // The whole markup's length, of which this is the first part; a value that is all of it may leave it out.
    const auto length = dictionary.contains("markupLength") ? integerMember(dictionary, "markupLength")
                                                            : std::optional<std::int64_t>(html ? html->size() : 0);
    if (!html || !length || *length < static_cast<std::int64_t>(html->size()) ||
        *length > static_cast<std::int64_t>(kMaximumCaptureBytes) || (html->empty() && *length > 0)) {
        throw BrowserCaptureError();
    }
    const auto* url = member<std::string>(dictionary, "url");
    if (!url || !BrowserNavigationPolicy::allows(*url)) throw BrowserCaptureError();
    const auto width = integerMember(dictionary, "width");
    const auto height = integerMember(dictionary, "height");
    const auto* time = member<double>(dictionary, "time");
    if (!width || !height || !time || !std::isfinite(*time)) throw BrowserCaptureError();
    const auto* agent = member<std::string>(dictionary, "agent");

    quiverbed::RenderingObservation rendering;
    rendering.engine = kEnginePrefix + (agent ? *agent : std::string(kEngineVersionUnavailable));
    rendering.viewportWidth = *width;
    rendering.viewportHeight = *height;
    rendering.javaScriptEnabled = javaScript_;
    rendering.waitPolicy = kWaitPolicy;
    rendering.session = kSession;
    rendering.limitations = kCaptureLimitations;
    const auto fetchedAt = quiverbed::Timestamp(std::chrono::duration_cast<quiverbed::Timestamp::duration>(
        std::chrono::duration<double, std::milli>(*time)));
    quiverbed::ResponseProvenance provenance(quiverbed::ResponseProvenance::Origin::webKitDOM,
                                             requestedURL_.value_or(*url), *url, fetchedAt,
                                             quiverbed::RequestProfile{kProfileName, agent ? *agent : "", {}},
                                             std::nullopt, {}, {}, std::nullopt);
    provenance.rendering = std::move(rendering);
    transfer_ = CaptureTransfer{
        std::make_shared<AcceptedCapture>(AcceptedCapture{std::move(*html), *url, std::move(provenance)}),
        static_cast<std::size_t>(*length)};
}

void BrowserController::analyseCapture(std::shared_ptr<AcceptedCapture> capture, UUID generation) {
    // Nothing of the page keeps running while the core works.
    tearDownWebView();

    auto waitingCancelled = std::make_shared<bool>(false);
    captureTask_ = ScheduledTask(waitingCancelled);
    analysisStop_.emplace();
    // The job may outlive its window, so it holds the scheduler weakly, like the controller, and drops a result
    // that has nowhere left to go.
    analysisWorker_->run([capture, weak = std::weak_ptr(self_), waitingCancelled, generation,
                          weakScheduler = std::weak_ptr(scheduler_), stop = analysisStop_->get_token()] {
        std::variant<AnalysedCapture, std::string> outcome = std::string();
        try {
            // The capture runs once: its markup becomes the source without another copy of the page.
            quiverbed::Shared<quiverbed::SourceCapture> source(
                quiverbed::SourceCapture::fromHTML(std::move(capture->html)));
            auto [snapshot, document] =
                quiverbed::SnapshotAnalyzer().analyzeKeepingDocument(source, capture->provenance, stop);
            outcome = AnalysedCapture{std::move(snapshot), std::move(document)};
        } catch (const quiverbed::CancellationError&) {
            return;  // superseded: what it built goes here, on its own thread
        } catch (const quiverbed::HTMLParserFailure& failure) {
            const auto description = quiverbed::StandardHTMLParser::failureDescription(failure.error);
            outcome = std::string(description.empty() ? kAnalysisFailureDescription : description);
        } catch (const std::exception& failure) {
            outcome = std::string(failure.what());
        }
        const auto scheduler = weakScheduler.lock();
        if (!scheduler || stop.stop_requested()) return;
        scheduler->post([weak, waitingCancelled, generation, outcome = std::move(outcome)]() mutable {
            auto self = weak.lock();
            if (!self || *waitingCancelled || (*self)->generation_ != generation) return;
            BrowserController& controller = **self;
            if (auto* failure = std::get_if<std::string>(&outcome)) {
                controller.fail(kAnalysisPrefix + *failure);
                return;
            }
            auto& analysed = std::get<AnalysedCapture>(outcome);
            if (controller.deadline_) controller.deadline_->cancel();
            controller.isLoading_ = false;
            controller.preparePageForNextLoad();
            controller.announce();
            if (controller.onCapture) controller.onCapture(std::move(analysed.snapshot), std::move(analysed.document));
            controller.callOnState();
        });
    });
}

} // namespace quiverleaf
