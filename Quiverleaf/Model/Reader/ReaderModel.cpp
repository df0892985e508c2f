#include "Quiverleaf/Model/Reader/ReaderModel.h"

#include <utility>

#include "QuiverbedCore/HTML/ParsedDocument.h"
#include "QuiverbedCore/HTML/StandardHTMLParser.h"
#include "QuiverbedCore/Inspection/SnapshotInspector.h"
#include "Quiverleaf/Model/Reader/LocalHTMLFile.h"

namespace quiverleaf {

using quiverbed::PageSnapshot;

ReaderModel::ReaderModel(Services services)
    : browser_(std::move(services.browser)),
      scheduler_(std::move(services.scheduler)),
      worker_(std::move(services.worker)),
      inspectionWorker_(services.inspectionWorker ? std::move(services.inspectionWorker) : worker_),
      clipboard_(std::move(services.clipboard)),
      fileDialogs_(std::move(services.fileDialogs)),
      inspect_(services.inspect ? std::move(services.inspect) : Inspection(defaultInspect)),
      analyzeLocalFile_(services.analyzeLocalFile ? std::move(services.analyzeLocalFile)
                                                  : LocalFileAnalysis(analyzeLocalHTML)) {}

std::shared_ptr<ReaderModel> ReaderModel::create(Services services, JavaScript javaScript) {
    std::shared_ptr<ReaderModel> model(new ReaderModel(std::move(services)));
    model->setJavaScriptEnabled(javaScript == JavaScript::on);
    model->connectBrowser();
    return model;
}

ReaderModel::~ReaderModel() {
    browserSubscription_.disconnect();
}

void ReaderModel::connectBrowser() {
    std::weak_ptr<ReaderModel> weak = weak_from_this();
    // Views that follow only the model still redraw when the browser's loading state, URL or error changes.
    browserSubscription_ = browser_->signalChanged().connect([weak] {
        if (auto self = weak.lock()) self->emit(Group::browser);
    });
    browser_->onState = [weak] {
        if (auto self = weak.lock()) self->browserStateDidChange();
    };
}

ReaderModel::InspectedPage ReaderModel::defaultInspect(const quiverbed::AbsoluteURL& url, std::stop_token stop) {
    return quiverbed::SnapshotInspector().inspectKeepingDocument(url, std::move(stop));
}

void ReaderModel::letGo(std::shared_ptr<const void> value) {
    if (!value || value.use_count() != 1) return;  // someone else still holds it; dropping ours costs nothing
    worker_->run([value = std::move(value)]() mutable { value.reset(); });
}

// --- Fields read through the render cache --------------------------------------------------------------------

const quiverbed::ParsedDocument* ReaderModel::parsedDocument() const {
    return renderCache_ && renderCache_->document() ? &*renderCache_->document() : nullptr;
}

const std::vector<quiverbed::ReviewIssue>& ReaderModel::reviewIssues() const {
    static const std::vector<quiverbed::ReviewIssue> none;
    return renderCache_ ? renderCache_->reviewIssues() : none;
}

const quiverbed::OriginalResponse* ReaderModel::originalResponse() const {
    return renderCache_ ? renderCache_->originalResponse() : nullptr;
}

const quiverbed::SchemaPresentation* ReaderModel::schemaPresentation() const {
    return renderCache_ ? &renderCache_->schemaPresentation() : nullptr;
}

const SchemaEntityFilter* ReaderModel::schemaEntityFilter() const {
    return renderCache_ ? &renderCache_->schemaEntityFilter() : nullptr;
}

// --- Computed ------------------------------------------------------------------------------------------------

bool ReaderModel::isBusy() const { return loading_ || browser_->isLoading() || capture_.running(); }

bool ReaderModel::canGoBack() const {
    if (browserMode_ == BrowserMode::live && browser_->canGoBack()) return true;
    return history_.canGoBack();
}

bool ReaderModel::canGoForward() const {
    if (browserMode_ == BrowserMode::live && browser_->canGoForward()) return true;
    return history_.canGoForward();
}

bool ReaderModel::hasReaderSnapshot() const { return browserMode_ == BrowserMode::reader && snapshot_ != nullptr; }

// --- Bindings ------------------------------------------------------------------------------------------------

void ReaderModel::setAddress(std::string address) {
    addressField_.type(std::move(address));
    emit(Group::address);
    if (!addressField_.edited()) startCaptureAfterTyping();
}

void ReaderModel::abandonAddressEdit() {
    addressField_.abandonEdit();
    emit(Group::address);
    startCaptureAfterTyping();
}

void ReaderModel::leaveAddressField() { startCaptureAfterTyping(); }

void ReaderModel::followAddress(std::string address) {
    // A report or a capture arrives whenever it is ready, often while the user types the next address.
    if (addressField_.follow(std::move(address))) emit(Group::address);
}

void ReaderModel::takeAddress(std::string address) {
    addressField_.take(std::move(address));
    emit(Group::address);
}

void ReaderModel::setBrowserMode(BrowserMode mode) {
    const bool changed = mode != browserMode_;
    publish(browserMode_, mode, Group::mode);
    if (changed) browserModeDidChange();
}

void ReaderModel::setJavaScriptEnabled(bool enabled) {
    const bool changed = enabled != javaScriptEnabled_;
    publish(javaScriptEnabled_, enabled, Group::mode);
    if (changed) applyJavaScriptMode();
}

void ReaderModel::setMainOnly(bool mainOnly) { publish(mainOnly_, mainOnly, Group::mainOnly); }
void ReaderModel::setSearch(std::string search) { publish(search_, std::move(search), Group::search); }
void ReaderModel::setFinding(bool finding) { publish(finding_, finding, Group::finding); }
void ReaderModel::setSelection(std::optional<ReaderSelection> selection) {
    publish(selection_, std::move(selection), Group::selection);
}
void ReaderModel::setError(std::optional<std::string> error) { publish(error_, std::move(error), Group::error); }

void ReaderModel::setViewportPane(std::optional<ReaderPane> pane) {
    if (viewportSelection_.pane() != pane) viewportSelection_.setPane(pane);
}

void ReaderModel::browserStateDidChange() {
    if (browserMode_ != BrowserMode::live) return;
    if (auto url = browser_->currentURL()) followAddress(*url);
}

// --- Presenting ----------------------------------------------------------------------------------------------

void ReaderModel::presentInspection(Snapshot snapshot, RenderCache cache, std::optional<ReportPlace> returningTo,
                                    std::string search) {
    originalID_ = UUID::random();  // a capture still under way for the previous original is refused from now on
    // Announced with the snapshot by showSnapshot.
    reportArrival_ = {originalID_, ReportReadingPosition::pageOf(*snapshot), std::move(returningTo)};
    letGo(std::exchange(originalRenderCache_, cache));
    auto previous = std::exchange(originalSnapshot_, snapshot);
    emit(Group::original);
    letGo(std::move(previous));
    if (snapshot->provenance.origin == quiverbed::ResponseProvenance::Origin::localFixture) {
        // A local file has nothing to capture or browse: reading mode, scripts off, without their change logic.
        changingMode_ = true;
        setBrowserMode(BrowserMode::reader);
        setJavaScriptEnabled(false);
        changingMode_ = false;
        browser_->reset();
    }
    showSnapshot(std::move(snapshot), std::move(cache), std::move(search));
    // The live view shows the new original, not the page it was on before.
    browser_->reset();
    applyJavaScriptMode();
}

void ReaderModel::showSnapshot(Snapshot snapshot, RenderCache cache, std::string search) {
    if (!cache) cache = std::make_shared<ReaderRenderCache>(snapshot, std::nullopt);
    Snapshot previous;
    RenderCache previousCache;
    {
        // The page's fields are announced as one change once all are set, so that nothing draws the new page
        // with the old page's find text or filter, nor draws it once per field.
        ReaderModelAnnouncements::Batch batch(announcements_);
        previousCache = std::exchange(renderCache_, cache);
        previous = std::exchange(snapshot_, snapshot);
        emit(Group::report);
        publish(promptCopied_, false, Group::promptCopied);
        // Only a request made during the load that produced this page, not yet bound to a report, carries over.
        const ReaderPane pane = navigation_.arrive(cache->id(), loadTask_.generation());
        emit(Group::reportNavigation);
        publish(pane_, pane, Group::pane);
        setViewportPane(pane);
        followAddress(snapshot->provenance.finalURL);
        setError(std::nullopt);
        setSearch(std::move(search));
        // A find text in force shows where it can be read and changed.
        if (!search_.empty()) setFinding(true);
        setMainOnly(snapshot->mainContent.has_value());
        std::optional<ReaderSelection> selection;
        if (!snapshot->headings.empty()) {
            selection = ReaderSelection{ReaderSelection::Block{snapshot->headings[0].blockID}};
        }
        setSelection(std::move(selection));
    }
    // After the views let go of them, so that the last references go on the worker.
    letGo(std::move(previousCache));
    letGo(std::move(previous));
}

void ReaderModel::restoreOriginalSnapshot() {
    cancelCapture();
    if (!originalSnapshot_) return;
    if (snapshot_ && snapshot_->provenance == originalSnapshot_->provenance) return;
    showSnapshot(originalSnapshot_, originalRenderCache_, search_);
}

} // namespace quiverleaf
