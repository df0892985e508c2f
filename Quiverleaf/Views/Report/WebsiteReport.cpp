#include "Quiverleaf/Views/Report/WebsiteReport.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "Quiverleaf/Model/Reader/ReaderModelImageCards.h"
#include "Quiverleaf/Model/Reader/ReaderModel.h"
#include "Quiverleaf/Model/Report/FindResults.h"
#include "Quiverleaf/Model/Report/ReportAnnouncement.h"
#include "Quiverleaf/Model/Report/ReportRowActions.h"
#include "Quiverleaf/Model/Report/ReportRow.h"
#include "Quiverleaf/Model/Report/ReportReadingPosition.h"
#include "Quiverleaf/Views/Foundation/Announcements.h"
#include "Quiverleaf/Views/Foundation/PendingAccessibleState.h"
#include "Quiverleaf/Views/Report/ReportRowView.h"

namespace quiverleaf {

namespace {

// What the list assumes before a row is measured: close enough that the scrollbar barely moves as rows appear.
double estimateOf(const ReportRow& row) {
    return std::visit(
        [](const auto& value) -> double {
            using Case = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Case, ReportRow::Section>) return 160;
            if constexpr (std::is_same_v<Case, ReportRow::Heading>) return 34;
            if constexpr (std::is_same_v<Case, ReportRow::Link>) return 110;
            if constexpr (std::is_same_v<Case, ReportRow::Image>) return 180;
            if constexpr (std::is_same_v<Case, ReportRow::Preview>) return 420;
            if constexpr (std::is_same_v<Case, ReportRow::Finding>) return 200;
            if constexpr (std::is_same_v<Case, ReportRow::SectionEnd>) return 110;
            return 48;
        },
        row.value);
}

} // namespace

// One evaluation of the report: the rows and everything their views share, kept as long as the list shows them.
class WebsiteReport::RowSource final : public ReportRowSource {
public:
    RowSource(ReaderModel& model, std::shared_ptr<const PageSnapshot> snapshot,
              std::shared_ptr<const std::vector<quiverbed::ReviewIssue>> issues, ImageViewer& viewer,
              ImageCardReaderModel& imageCards, ReaderPreferences& preferences, ReportDisclosures& disclosures,
              LaterDisposal& replacedContent, std::shared_ptr<const std::vector<LinkGroup>> groups,
              std::vector<ReportRow> rows,
              std::shared_ptr<const ReaderReportAnchorIndex> anchors)
        : snapshot_(std::move(snapshot)), linkGroups_(std::move(groups)), rows_(std::move(rows)),
          anchors_(std::move(anchors)),
          lastRowIDs_(ReportRows::lastRowIDs(rows_)),
          context_{model,       snapshot_,         lastRowIDs_,      *linkGroups_, viewer, imageCards, preferences,
                   disclosures, std::move(issues), &replacedContent, {}} {}

    // What a row view's content let go of keeps alive until it is destroyed: the source it was made from.
    void setKeeper(const std::shared_ptr<const RowSource>& self) { context_.keeper = self; }

    std::size_t count() const override { return rows_.size(); }
    std::string id(std::size_t row) const override { return rows_[row].id(); }
    std::optional<std::size_t> rowOf(const std::string& rowID) const override {
        // The anchor index maps each row id to its row, and ids of items inside rows to the rows holding them.
        const auto found = anchors_->rowOf(rowID);
        if (!found || rows_[*found].id() != rowID) return std::nullopt;
        return found;
    }
    std::string likeness(std::size_t row) const override { return rows_[row].likeness(); }
    std::string kind(std::size_t row) const override { return ReportRowView::kind(rows_[row]); }
    bool startsSection(std::size_t row) const override {
        return std::holds_alternative<ReportRow::Section>(rows_[row].value);
    }
    Gtk::Widget* create(std::size_t row, const ShownPart& shown) override {
        return makeReportRowView(rows_[row], context_, shown);
    }
    bool rebind(Gtk::Widget& widget, std::size_t row, const std::optional<ShownPart>& shown) override {
        auto* view = dynamic_cast<ReportRowView*>(&widget);
        return view && view->rebind(rows_[row], context_, shown);
    }
    bool update(Gtk::Widget& widget, std::size_t row) override {
        auto* view = dynamic_cast<ReportRowView*>(&widget);
        return view && view->update(rows_[row], context_);
    }
    void unbind(Gtk::Widget& widget) override {
        if (auto* view = dynamic_cast<ReportRowView*>(&widget)) view->unbind();
    }
    const ReaderNestedAnchors* nestedAnchors(Gtk::Widget& widget) const override {
        auto* view = dynamic_cast<ReportRowView*>(&widget);
        return view ? view->nestedAnchors() : nullptr;
    }
    double estimatedHeight(std::size_t row) const override { return estimateOf(rows_[row]); }
    bool isStop(std::size_t row) const override { return isReadingStop(rows_[row]); }
    std::optional<std::size_t> rowHolding(const std::string& id) const override {
        return anchors_->rowOf(id);
    }
    std::vector<ReportRowMenuEntry> menuEntries(std::size_t row) const override {
        std::vector<ReportRowMenuEntry> entries;
        for (auto& action : reportRowActions(rows_, row)) {
            entries.push_back({action.title, [&model = context_.model, inspected = action.inspected] {
                                   model.inspectMarkup(inspected);
                               }});
        }
        return entries;
    }

    const std::vector<ReportRow>& rows() const { return rows_; }

private:
    std::shared_ptr<const PageSnapshot> snapshot_;
    std::shared_ptr<const std::vector<LinkGroup>> linkGroups_;
    std::vector<ReportRow> rows_;
    std::shared_ptr<const ReaderReportAnchorIndex> anchors_;
    std::unordered_set<std::string> lastRowIDs_;
    ReportRowContext context_;
};

WebsiteReport::WebsiteReport(std::shared_ptr<ReaderModel> model, Scheduler& scheduler, FileDialogs& dialogs,
                             ImageServices& images, ReaderPreferences& preferences)
    : Gtk::Box(Gtk::Orientation::VERTICAL), model_(std::move(model)), preferences_(preferences),
      imageCards_(std::make_unique<ReaderModelImageCards>(*model_)), imageViewer_(dialogs, images),
      navigator_(ReaderReportNavigator::create(scheduler)) {
    list_.set_hexpand(true);
    list_.set_vexpand(true);
    append(list_);
    // The list tells each row's stop before the focus comes to it.
    Accessibility::tellsItsControlsBeforeTheirFocus(list_);
    navigator_->attach(list_);
    connections_.push_back(list_.signalGeometryChanged().connect([this] {
        navigator_->scheduleAttempt();
        if (const auto news = list_.focus().takeUntoldNews()) Accessibility::announce(list_, *news);
    }));
    connections_.push_back(list_.signalUserPointerOrScroll().connect([this] { navigator_->userPointerOrScroll(); }));
    connections_.push_back(list_.signalUserKey().connect([this](ReportNavigationKey key) { navigator_->userKey(key); }));
    // A new page changes all of these at once: the report is evaluated once for them, and the navigator then
    // follows the request that came with the page against the page's own rows.
    const auto evaluated =
        ReaderModel::groups({ReaderModel::Group::report, ReaderModel::Group::mainOnly, ReaderModel::Group::search});
    const auto navigation = ReaderModel::groups({ReaderModel::Group::reportNavigation});
    connections_.push_back(
        model_->signalChanges().connect([this, evaluated, navigation](const ReaderModel::Groups& changed) {
            if ((changed & evaluated).any()) {
                evaluate();
            } else if ((changed & navigation).any()) {
                updateNavigator();
            }
        }));
    model_->setReportPlaceSource([this] { return list_.place(); });
    evaluate();
}

WebsiteReport::~WebsiteReport() {
    model_->setReportPlaceSource(nullptr);
    for (auto& connection : connections_) connection.disconnect();
    navigator_->disconnect();
}

std::vector<std::string> WebsiteReport::rowIDs() const {
    return anchors_ ? anchors_->rowIDs : std::vector<std::string>{};
}

void WebsiteReport::evaluate() {
    const auto& snapshot = model_->snapshot();
    if (!snapshot) {
        rows_.reset();
        anchors_.reset();
        shownInputs_.reset();
        shownArrival_.reset();
        shownSnapshot_.reset();
        list_.focus().takeUntoldNews();
        disclosures_.clear();
        list_.setRows(nullptr, ReportListView::Placement::top);
        findResultCount_ = 0;
        evaluated_.emit();
        return;
    }
    const auto& cache = model_->renderCache();
    const auto& search = model_->search();
    const bool mainOnly = model_->mainOnly();
    RowInputs inputs{cache.get(),
                     mainOnly,
                     cache ? cache->items(mainOnly, search, true) : nullptr,
                     cache ? cache->items(mainOnly, search, false) : nullptr,
                     ReportRows::filteredHeadings(*snapshot, search),
                     std::make_shared<const std::vector<LinkGroup>>(ReportRows::linkGroups(*snapshot, search)),
                     ReportRows::filteredImages(*snapshot, search),
                     ReportRows::filteredFindings(model_->reviewIssues(), search)};
    const bool sameArrival = shownArrival_ && shownArrival_->presentation == model_->reportArrival().presentation;
    if (cache && rows_ && sameArrival && snapshot == shownSnapshot_ && inputs == shownInputs_) {
        // Only the find text changed, and not what it keeps: its description may have.
        evaluated_.emit();
        return;
    }
    const auto placement = ReportReadingPosition::placementFor(shownArrival_, model_->reportArrival());
    if (placement.kind != ReportPlacement::Kind::keep) disclosures_.clear();
    // Told with the focus the new rows bring back, or else to the focus where it is once they are laid out.
    if (ReportAnnouncement::announces(shownArrival_, model_->reportArrival()))
        list_.focus().tellWithTheReturningFocus(ReportAnnouncement::text(*snapshot));
    shownArrival_ = model_->reportArrival();
    // The findings live in the render cache; sharing it keeps them alive as long as the rows that show them.
    std::shared_ptr<const std::vector<quiverbed::ReviewIssue>> issues(cache, &model_->reviewIssues());
    std::vector<ReaderContentItem> uncached;
    if (!cache) uncached = ReportRows::contentItems(nullptr, *snapshot, model_->parsedDocument(), mainOnly, search);
    auto rows = ReportRows::rows(cache ? *inputs.items : uncached, inputs.headings, *inputs.linkGroups, inputs.images,
                                 inputs.findings);
    // Every selected item, nested ones included, is a navigation target.
    anchors_ = std::make_shared<const ReaderReportAnchorIndex>(
        cache ? ReaderReportAnchorIndex(rows, *inputs.nestedItems) : ReaderReportAnchorIndex(rows, {}));
    rows_ = std::make_shared<RowSource>(*model_, snapshot, std::move(issues), imageViewer_, *imageCards_, preferences_,
                                        disclosures_, replacedContent_, inputs.linkGroups, std::move(rows), anchors_);
    shownInputs_ = std::move(inputs);
    rows_->setKeeper(rows_);
    ++rowBuildCount_;
    switch (placement.kind) {
    case ReportPlacement::Kind::keep:
        // Another report of the same page (a capture, a reload) moves no row by the reader's doing.
        list_.setRows(rows_, ReportListView::Placement::keep, /*newPlaceIsNews=*/snapshot == shownSnapshot_);
        break;
    case ReportPlacement::Kind::top: list_.setRows(rows_, ReportListView::Placement::top); break;
    case ReportPlacement::Kind::returnTo: list_.setRows(rows_, placement.place); break;
    }
    shownSnapshot_ = snapshot;
    updateNavigator();
    findResultCount_ = FindResults::count(rows_->rows());
    evaluated_.emit();
}

bool WebsiteReport::focusFirstFindResult() {
    const auto first = rows_ ? FindResults::first(rows_->rows()) : std::nullopt;
    return first && list_.focus().focusRow(*first);
}

void WebsiteReport::focusLastRow() {
    if (const auto& last = list_.focused().lastRowID(); last && anchors_) {
        const auto& ids = anchors_->rowIDs;
        if (const auto found = std::find(ids.begin(), ids.end(), *last); found != ids.end()) {
            if (list_.focus().focusRow(static_cast<std::size_t>(found - ids.begin()))) return;
        }
    }
    focusInView();
}

bool WebsiteReport::focusInView() {
    const auto pane = model_->viewportSelection().pane();
    return list_.focus().focusInView(rows_ && pane ? ReportRows::firstRowOf(rows_->rows(), *pane) : std::nullopt);
}

void WebsiteReport::updateNavigator() {
    // Without a render cache there is no report to navigate; a pending request waits for one.
    const auto& cache = model_->renderCache();
    if (!cache) return;
    navigator_->update(model_, cache->id(), anchors_, model_->reportNavigation());
}

} // namespace quiverleaf
