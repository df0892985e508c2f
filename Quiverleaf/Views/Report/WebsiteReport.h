// The report area of the main window: the website report as one virtualised list of rows, derived again from the
// window's reader model whenever what it shows changes, with the navigator that brings requested rows into view.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <sigc++/signal.h>

#include "Quiverleaf/Model/Report/ReaderReportNavigator.h"
#include "Quiverleaf/Model/Report/ReportDisclosures.h"
#include "Quiverleaf/Model/Report/ReportRow.h"
#include "Quiverleaf/Model/Foundation/Scheduler.h"
#include "Quiverleaf/Views/Foundation/LaterDisposal.h"
#include "Quiverleaf/Views/Images/ImageViewer.h"
#include "Quiverleaf/Views/Report/ReportListView.h"

namespace quiverbed {
struct PageSnapshot;
}

namespace quiverleaf {

class FileDialogs;
class ImageServices;
class ReaderModel;
class ReaderModelImageCards;
class ReaderPreferences;

class WebsiteReport : public Gtk::Box {
public:
    // The preferences, dialogs and image services must outlive the report.
    WebsiteReport(std::shared_ptr<ReaderModel> model, Scheduler& scheduler, FileDialogs& dialogs,
                  ImageServices& images, ReaderPreferences& preferences);
    ~WebsiteReport() override;

    ReportListView& list() { return list_; }
    // The rows of the last evaluation, in list order.
    std::vector<std::string> rowIDs() const;
    // How many item rows the find text keeps, as of the last evaluation; each evaluation is signalled.
    std::size_t findResultCount() const { return findResultCount_; }
    sigc::signal<void()>& signalEvaluated() { return evaluated_; }
    // How many times the rows were made anew; lets the tests see an evaluation keep the rows shown.
    std::size_t rowBuildCount() const { return rowBuildCount_; }
    // The first row the find text keeps takes the focus; false when it keeps none.
    bool focusFirstFindResult();
    // The row the reader was last on takes the focus again, or, when it is not among the rows, the first in view.
    void focusLastRow();
    // The first control in view of the pane the sidebar shows in view takes the focus: a short last pane, chosen in
    // the sidebar, lies below the top of the view, under the end of the pane before it.
    bool focusInView();

private:
    class RowSource;

    // What one evaluation's rows are made of. The same again, as a find text typed on that keeps every item gives,
    // makes the same rows: those shown stay, with their views and the reader's place in them.
    struct RowInputs {
        // Told apart, not kept: the model lets go of a cache off the main loop.
        const ReaderRenderCache* cache = nullptr;
        bool mainOnly = false;
        std::shared_ptr<const std::vector<ReaderContentItem>> items;        // top-level, in the cache
        std::shared_ptr<const std::vector<ReaderContentItem>> nestedItems;  // all, in the cache
        std::vector<const HeadingEntry*> headings;
        // Shared with the row source that shows them.
        std::shared_ptr<const std::vector<LinkGroup>> linkGroups;
        std::vector<const ImageOccurrence*> images;
        std::vector<const quiverbed::ReviewIssue*> findings;

        bool operator==(const RowInputs& other) const {
            return cache == other.cache && mainOnly == other.mainOnly && items == other.items &&
                   nestedItems == other.nestedItems && headings == other.headings && images == other.images &&
                   findings == other.findings && *linkGroups == *other.linkGroups;
        }
    };

    void evaluate();
    void updateNavigator();

    std::shared_ptr<ReaderModel> model_;
    ReaderPreferences& preferences_;
    std::unique_ptr<ReaderModelImageCards> imageCards_;
    ImageViewer imageViewer_;
    // What the reader opened on the page shown; the rows' widgets refer to it, so it outlives the list.
    ReportDisclosures disclosures_;
    // How the page whose report is shown came, to tell where the report stands for the next.
    std::optional<ReportArrival> shownArrival_;
    // The snapshot whose rows are shown: rows of the same one changed because the reader asked (a find).
    std::shared_ptr<const quiverbed::PageSnapshot> shownSnapshot_;
    // The content the rows replace, destroyed in idle steps after the frame that shows the new; it refers to what
    // is above, so it goes before that, and after the list.
    LaterDisposal replacedContent_;
    ReportListView list_;
    std::shared_ptr<ReaderReportNavigator> navigator_;
    std::shared_ptr<RowSource> rows_;
    // Shared with the row source and the navigator, each of which reads it for as long as it holds these rows.
    std::shared_ptr<const ReaderReportAnchorIndex> anchors_;
    std::optional<RowInputs> shownInputs_;
    std::size_t findResultCount_ = 0;
    std::size_t rowBuildCount_ = 0;
    sigc::signal<void()> evaluated_;
    std::vector<sigc::connection> connections_;
};

} // namespace quiverleaf
