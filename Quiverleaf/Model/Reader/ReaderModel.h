// The state of one main window: the address being edited, the page on display with its render cache, the
// original the last inspection produced, the history with a few kept renders and where the reader left each entry,
// the mode and JavaScript switch, the panes, selection and report navigation, and the generations that keep late
// results out.
//
// Main loop only. Slow work (inspection, parsing, render caches) runs on the injected worker and comes back
// through the scheduler; every continuation holds the model weakly and drops its result when its task was
// cancelled (tested first) or a newer operation took over (tested second).
//
// Views follow the model through one signal per group of fields (ReaderModelAnnouncements); the few places that must
// not announce an unchanged value compare first.
#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include "QuiverbedCore/Extract/SnapshotAnalyzer.h"
#include "QuiverbedCore/Model/PageSnapshot.h"
#include "QuiverbedCore/Review/OriginalResponse.h"
#include "QuiverbedCore/Review/ReviewIssue.h"
#include "Quiverleaf/Model/Foundation/BackgroundWorker.h"
#include "Quiverleaf/Model/Browser/BrowserMode.h"
#include "Quiverleaf/Model/Foundation/Clipboard.h"
#include "Quiverleaf/Model/Foundation/FileDialogs.h"
#include "Quiverleaf/Model/Presentation/ReaderRenderCache.h"
#include "Quiverleaf/Model/Browser/ReaderBrowser.h"
#include "Quiverleaf/Model/Reader/AddressEditing.h"
#include "Quiverleaf/Model/Reader/AddressField.h"
#include "Quiverleaf/Model/Reader/CrawlingEvidence.h"
#include "Quiverleaf/Model/Reader/DocumentSectionSource.h"
#include "Quiverleaf/Model/Reader/FindEditing.h"
#include "Quiverleaf/Model/Reader/LatestTask.h"
#include "Quiverleaf/Model/Reader/OriginalComparison.h"
#include "Quiverleaf/Model/Reader/OutlineNavigation.h"
#include "Quiverleaf/Model/Reader/PageChoosing.h"
#include "Quiverleaf/Model/Reader/ReaderHistory.h"
#include "Quiverleaf/Model/Reader/ReaderModelAnnouncements.h"
#include "Quiverleaf/Model/Report/ReaderPane.h"
#include "Quiverleaf/Model/Report/ReaderReportNavigationRequest.h"
#include "Quiverleaf/Model/Report/ReaderSelection.h"
#include "Quiverleaf/Model/Reader/ReaderViewportSelection.h"
#include "Quiverleaf/Model/Reader/ReportExport.h"
#include "Quiverleaf/Model/Reader/ReportNavigation.h"
#include "Quiverleaf/Model/Reader/ReviewFindings.h"
#include "Quiverleaf/Model/Reader/SchemaEntities.h"
#include "Quiverleaf/Model/Reader/ShownErrors.h"
#include "Quiverleaf/Model/Reader/ShownPage.h"
#include "Quiverleaf/Model/Report/ReaderReportNavigator.h"
#include "Quiverleaf/Model/Report/ReportReadingPosition.h"
#include "Quiverleaf/Model/Foundation/Scheduler.h"
#include "Quiverleaf/Model/Foundation/UUID.h"

namespace quiverleaf {

// Whether a window's pages start with scripts run (a rendered-DOM capture follows each inspection) or without.
enum class JavaScript { on, off };

// Each widget sees the model through the door it needs: these, the doors they extend (MarkupInspection,
// LinkFollowing, FindingActions, ReaderModelSignals), and ReportNavigationHost for the report's navigator. What a
// widget uses is then named in its header, and a test can hand it a fake.
class ReaderModel : public std::enable_shared_from_this<ReaderModel>,
                    public ReportNavigationHost,
                    public OutlineNavigation,
                    public ReviewFindings,
                    public CrawlingEvidence,
                    public OriginalComparison,
                    public SchemaEntities,
                    public DocumentSectionSource,
                    public AddressEditing,
                    public ShownPage,
                    public FindEditing,
                    public ShownErrors,
                    public PageChoosing {
public:
    using Snapshot = std::shared_ptr<const quiverbed::PageSnapshot>;
    using RenderCache = std::shared_ptr<ReaderRenderCache>;
    // What an inspection gives: the snapshot, and the document its analysis parsed when the inspector kept it
    // (the render cache is then made from it instead of a second parse). A bare snapshot converts.
    struct InspectedPage {
        InspectedPage(quiverbed::PageSnapshot snapshot) : snapshot(std::move(snapshot)) {}
        InspectedPage(quiverbed::SnapshotAnalysis analysis)
            : snapshot(std::move(analysis.snapshot)), document(std::move(analysis.document)) {}
        quiverbed::PageSnapshot snapshot;
        std::optional<quiverbed::ParsedDocument> document;
    };
    // Inspects one HTTP(S) address; may block; stops early (throwing) when the token asks.
    using Inspection = std::function<InspectedPage(const quiverbed::AbsoluteURL&, std::stop_token)>;
    // Reads, analyses and prepares a local HTML file against a document URL; may block; a read that waits on
    // the file ends (throwing) when the token asks.
    using LocalFileAnalysis =
        std::function<RenderCache(const std::filesystem::path&, const quiverbed::AbsoluteURL&, std::stop_token)>;
    // A started load, re-parse or import; requesting a stop cancels it.
    using Task = std::stop_source;
    using ReportPlaceSource = ReaderHistory::PlaceSource;

    struct Services {
        std::shared_ptr<ReaderBrowser> browser;
        std::shared_ptr<Scheduler> scheduler;
        std::shared_ptr<BackgroundWorker> worker;
        std::shared_ptr<Clipboard> clipboard;
        std::shared_ptr<FileDialogs> fileDialogs;
        Inspection inspect;               // the core's inspector when empty
        LocalFileAnalysis analyzeLocalFile; // analyzeLocalHTML when empty
        // Where inspections wait on the network, apart from the worker that computes, so that a silent server
        // holds no thread another window's work needs. The worker itself when empty, for tests that order every
        // job themselves.
        std::shared_ptr<BackgroundWorker> inspectionWorker = nullptr;
    };

    using Group = ReaderModelGroup;
    static constexpr std::size_t kGroupCount = ReaderModelAnnouncements::kGroupCount;
    using Changed = ReaderModelAnnouncements::Changed;
    using Groups = ReaderModelAnnouncements::Groups;
    using ChangedGroups = ReaderModelAnnouncements::ChangedGroups;
    static Groups groups(std::initializer_list<Group> list) { return ReaderModelAnnouncements::groups(list); }

    // JavaScript starts on; off goes through its ordinary setter, so the browser is reset once.
    static std::shared_ptr<ReaderModel> create(Services services, JavaScript javaScript = JavaScript::on);
    ~ReaderModel();
    ReaderModel(const ReaderModel&) = delete;
    ReaderModel& operator=(const ReaderModel&) = delete;

    static InspectedPage defaultInspect(const quiverbed::AbsoluteURL& url, std::stop_token stop);

    Changed& signal(Group group) override { return announcements_.signal(group); }
    // Every announcement, once per change: one group, or all the groups a new page changed together, after the
    // groups' own signals.
    ChangedGroups& signalChanges() { return announcements_.signalChanges(); }

    // --- Fields ----------------------------------------------------------------------------------------------
    // The address field's text: what the user typed, or the address of the page the window is on.
    const std::string& address() const override { return addressField_.text(); }
    // The field holds an edit the user has neither submitted nor abandoned: pages shown meanwhile leave it alone.
    bool addressEdited() const override { return addressField_.edited(); }
    const Snapshot& snapshot() const override { return snapshot_; }
    // The parsed document of the shown page; none when its source no longer parsed on a history step.
    const quiverbed::ParsedDocument* parsedDocument() const override;
    const RenderCache& renderCache() const override { return renderCache_; }
    const Snapshot& originalSnapshot() const override { return originalSnapshot_; }
    const RenderCache& originalRenderCache() const { return originalRenderCache_; }
    BrowserMode browserMode() const override { return browserMode_; }
    bool javaScriptEnabled() const override { return javaScriptEnabled_; }
    ReaderBrowser& browser() const override { return *browser_; }
    const std::vector<quiverbed::ReviewIssue>& reviewIssues() const override;
    // What the shown page, a rendered-DOM capture, carries from its original's response, with which it is reviewed,
    // exported and prompted; none for any other page.
    const quiverbed::OriginalResponse* originalResponse() const override;
    // How the page shown came to be shown, which tells the report where to stand.
    const ReportArrival& reportArrival() const { return reportArrival_; }
    const quiverbed::SchemaPresentation* schemaPresentation() const override;
    // Made with the presentation; null without a report.
    const SchemaEntityFilter* schemaEntityFilter() const override;
    bool promptCopied() const override { return promptCopied_; }
    // The report's pending jump, its scroll target, focus token and last failure.
    const ReportNavigation& navigation() const { return navigation_; }
    const std::optional<ReaderReportNavigationRequest>& reportNavigation() const override {
        return navigation_.request();
    }
    std::optional<UUID> currentReportID() const override;
    bool loading() const { return loading_; }
    const std::optional<std::string>& error() const override { return error_; }
    const ReaderHistory& history() const { return history_; }
    bool preparingCapture() const { return capture_.running(); }
    const std::optional<ReaderPane>& pane() const { return pane_; }
    ReaderViewportSelection& viewportSelection() { return viewportSelection_; }
    const ReaderViewportSelection& viewportSelection() const { return viewportSelection_; }
    bool inspector() const { return inspector_; }
    bool mainOnly() const override { return mainOnly_; }
    const std::optional<ReaderSelection>& selection() const { return selection_; }
    const std::string& search() const override { return search_; }
    bool finding() const override { return finding_; }
    const UUID& addressFocusToken() const { return addressFocusToken_; }
    const UUID& findFocusToken() const { return findFocusToken_; }
    const UUID& generation() const { return loadTask_.generation(); }
    bool hasTask() const { return loadTask_.running(); }

    // --- Computed --------------------------------------------------------------------------------------------
    bool isBusy() const override;
    bool canGoBack() const;
    bool canGoForward() const;
    bool hasReaderSnapshot() const override;

    // --- Bindings of the views -------------------------------------------------------------------------------
    // What the user types in the address field; any text other than the page's address is an edit.
    void setAddress(std::string address) override;
    // Escape in the field: the edit goes, and the field shows the page's address again.
    void abandonAddressEdit() override;
    void leaveAddressField() override;
    // A change of value runs the mode logic.
    void setBrowserMode(BrowserMode mode);
    // A change of value runs the JavaScript logic.
    void setJavaScriptEnabled(bool enabled);
    void setMainOnly(bool mainOnly) override;
    void setSearch(std::string search) override;
    void setFinding(bool finding) override;
    void setSelection(std::optional<ReaderSelection> selection);
    // The error banner's dismiss button passes nothing.
    void setError(std::optional<std::string> error) override;

    // Assigns the pane in view only when it differs, so the sidebar hears of real changes only.
    void setViewportPane(std::optional<ReaderPane> pane);
    // The browser's onState hook: in live mode the address follows the live view.
    void browserStateDidChange();
    // The report view tells where the reader is; nothing is remembered without one.
    void setReportPlaceSource(ReportPlaceSource source) { history_.setPlaceSource(std::move(source)); }

    // --- Loading ---------------------------------------------------------------------------------------------
    // With a URL inspects it (validated, not normalised); without, the normalised address. Nothing when the
    // address was refused. Its result comes after the current history entry, or takes its place when the step says so.
    std::optional<Task> load(std::optional<quiverbed::AbsoluteURL> url = std::nullopt,
                             HistoryStep step = HistoryStep::append) override;
    void stopLoading() override;
    // Reading the page the current history entry shows again replaces that entry rather than adding a step, so Back
    // still leads to the page before.
    void reload();

    // --- History ---------------------------------------------------------------------------------------------
    void applyInspection(Snapshot snapshot, RenderCache cache, HistoryStep step = HistoryStep::append);
    // Back (-1) or Forward (+1); in live mode the browser steps. Returns the re-parse it started, if any.
    std::optional<Task> navigateHistory(int step);

    // --- Modes, JavaScript and capture -----------------------------------------------------------------------
    void showOriginalHTML() override;
    void cancelCapture();
    void receiveCapture(quiverbed::PageSnapshot snapshot, quiverbed::ParsedDocument document, const UUID& originalID);
    Task prepareCapture(quiverbed::PageSnapshot snapshot, quiverbed::ParsedDocument document,
                        std::optional<UUID> originalID = std::nullopt);

    // --- Presenting ------------------------------------------------------------------------------------------
    // How an inspected page reaches the screen: load (ReaderModelLoading.cpp) inspects on the network's worker and
    // hands the page to finishInspection beside it; applyInspection (ReaderModelHistory.cpp) records it in the
    // history; presentInspection (here) makes it the new original and settles the mode and the JavaScript switch
    // (ReaderModelModes.cpp); showSnapshot sets the page's fields and announces them as one change. A step through
    // the history joins at presentHistoryEntry, a rendered-DOM capture at showSnapshot.
    // A history step passes where the reader left the entry and the find text it was left with.
    void presentInspection(Snapshot snapshot, RenderCache cache, std::optional<ReportPlace> returningTo = std::nullopt,
                           std::string search = {});
    // The find text to show with the snapshot: another rendering of the page shown keeps the one typed.
    void showSnapshot(Snapshot snapshot, RenderCache cache, std::string search);
    void restoreOriginalSnapshot();

    // --- Panes, selection and report navigation --------------------------------------------------------------
    void revealBlock(const std::string& blockID) override;
    void selectPane(ReaderPane pane) override;
    void requestReportNavigation(const std::string& target, ReaderPane pane);
    void finishReportNavigation(const ReaderReportNavigationRequest& request, const UUID& reportID,
                                const std::optional<std::string>& failure) override;
    void noteVisiblePane(ReaderPane pane, const UUID& reportID) override;
    void inspectMarkup(ReaderSelection selection) override;
    void toggleInspector();
    void closeInspector();

    // --- Links and focus -------------------------------------------------------------------------------------
    // Moves within the shown report, inspects another page, or ignores the URL.
    void open(const quiverbed::AbsoluteURL& url) override;
    void focusAddressField();
    void showFind();

    // --- Local files -----------------------------------------------------------------------------------------
    // Asks for a file; a chosen one is inspected, a cancelled dialog changes nothing.
    void openLocalHTMLFile();
    Task inspectLocalHTMLFile(const std::filesystem::path& file);

    // --- Export and prompts ----------------------------------------------------------------------------------
    // The Markdown or JSON export of the shown report, made here and now; nothing in live mode or without a page.
    // Throws the exporter's error.
    std::optional<std::string> exportData(bool markdown) const;
    // Copies and saves of the shown report are made on the worker, since the export of a large page takes seconds
    // and tens of megabytes; the clipboard or the file gets it once it is made. A copy still being made when another
    // starts is dropped.
    void copyExport(bool markdown);
    // Asks where to save; the export is made only once the user confirmed, and written to the file as it is made.
    void exportReport(bool markdown);
    // A copy or a save is being made.
    bool preparingExport() const { return preparingExports_ > 0; }
    // The prompt for the given issues, or for every issue of the shown report when none are given.
    std::optional<std::string> fixPrompt(const std::optional<std::vector<quiverbed::ReviewIssue>>& issues) const;
    void copyFixPrompt(const std::optional<std::vector<quiverbed::ReviewIssue>>& issues = std::nullopt) override;
    // Any text the report offers to copy goes through the window's one clipboard.
    void copyText(const std::string& text) override;
    const std::shared_ptr<Clipboard>& clipboard() const override { return clipboard_; }

private:
    explicit ReaderModel(Services services);
    void connectBrowser();

    void emit(Group group) { announcements_.announce(group); }
    // Hands the last reference to a page or render to the worker: freeing one takes tens of milliseconds.
    void letGo(std::shared_ptr<const void> value);
    template <typename Field, typename Value>
    void publish(Field& field, Value&& value, Group group) {
        field = std::forward<Value>(value);
        emit(group);
    }

    // The address of a page shown or reached in the live view: the field shows it unless the user is editing there.
    void followAddress(std::string address);
    // The address of a navigation the user started: the field shows it, and any edit ends.
    void takeAddress(std::string address);

    void browserModeDidChange();
    void applyJavaScriptMode();
    // The hidden load whose rendered DOM replaces the page shown.
    void startCapture();
    // The typing the capture waited for ended without a load: the capture starts now.
    void startCaptureAfterTyping();
    // Keeps where the reader is in the report of the entry about to be left, and its find text.
    void leaveHistoryEntry();
    // Shows a history entry where the reader left it, with the find text it was left with.
    void presentHistoryEntry(int target, Snapshot snapshot, RenderCache cache);
    void clearReportNavigation();
    // The end of a fetch or a local file import: a page for the history, or a failure for the banner.
    void finishInspection(const LatestTask::Ticket& ticket, Snapshot snapshot, RenderCache cache,
                          std::exception_ptr failure, std::string_view errorPrefix = {},
                          HistoryStep step = HistoryStep::append);
    void finishHistoryStep(const LatestTask::Ticket& ticket, int target, Snapshot snapshot, RenderCache cache);
    // What the shown report is exported from; none in live mode or without a page.
    std::optional<ReportExportInput> exportInput(bool markdown) const;
    void countExport(int change);
    void finishCapturePreparation(const LatestTask::Ticket& ticket, const UUID& expectedOriginal, Snapshot snapshot,
                                  RenderCache cache);
    // Runs the job on the worker; its result comes back on the main loop to the model, if it still exists.
    template <typename Job>
    void runInBackground(Job job) { runOn(*worker_, std::move(job)); }
    // The same for a job that waits on the network.
    template <typename Job>
    void runInspection(Job job) { runOn(*inspectionWorker_, std::move(job)); }
    // The job returns what to do with its result on the main loop (nothing when empty). That continuation runs
    // only while the model exists.
    template <typename Job>
    void runOn(BackgroundWorker& worker, Job job) {
        worker.run([job = std::move(job), scheduler = scheduler_, model = weak_from_this()]() mutable {
            std::function<void(ReaderModel&)> finish = job();
            if (!finish) return;
            scheduler->post([model, finish = std::move(finish)] {
                if (auto self = model.lock()) finish(*self);
            });
        });
    }

    std::shared_ptr<ReaderBrowser> browser_;
    std::shared_ptr<Scheduler> scheduler_;
    std::shared_ptr<BackgroundWorker> worker_;
    std::shared_ptr<BackgroundWorker> inspectionWorker_;
    std::shared_ptr<Clipboard> clipboard_;
    std::shared_ptr<FileDialogs> fileDialogs_;
    Inspection inspect_;
    LocalFileAnalysis analyzeLocalFile_;
    ReaderModelAnnouncements announcements_;
    sigc::connection browserSubscription_;

    AddressField addressField_;
    Snapshot snapshot_;
    RenderCache renderCache_;
    Snapshot originalSnapshot_;
    BrowserMode browserMode_ = BrowserMode::reader;
    bool javaScriptEnabled_ = true;
    RenderCache originalRenderCache_;
    ReportArrival reportArrival_;
    UUID originalID_ = UUID::random();
    bool changingMode_ = false;
    bool promptCopied_ = false;
    ReportNavigation navigation_;
    bool loading_ = false;
    std::optional<std::string> error_;
    ReaderHistory history_{[this](std::shared_ptr<const void> value) { letGo(std::move(value)); }};
    int preparingExports_ = 0;
    // The latest copy of an export; an older one still being made is dropped.
    LatestTask copy_;
    // The rendered-DOM capture being prepared for the page shown.
    LatestTask capture_;
    // The page shown arrived while the reader typed another address; its capture starts once the typing ends.
    bool captureAwaitsTyping_ = false;
    std::optional<ReaderPane> pane_ = ReaderPane::overview;
    ReaderViewportSelection viewportSelection_;
    bool inspector_ = false;
    bool mainOnly_ = true;
    std::optional<ReaderSelection> selection_;
    std::string search_;
    bool finding_ = false;
    UUID addressFocusToken_ = UUID::random();
    UUID findFocusToken_ = UUID::random();
    // The inspection, local file import or history re-parse in flight.
    LatestTask loadTask_;
};

} // namespace quiverleaf
