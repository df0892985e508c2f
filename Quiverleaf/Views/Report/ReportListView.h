// The report's scrolling list: a virtualised container that realises widgets only for the rows on screen (and a
// few around them), recycles them by kind (ReportListItemRecycler), keeps every row's measured height by id and
// estimates the others. A row whose id survives new rows keeps its widget. The keyboard moves through the rows
// as ReportListFocus says, the focus outlives new rows as ReportFocusKeeper keeps it, and a row's secondary
// actions open as ReportRowMenu's menu; they see the list through ReportListHost.
// Its scroll position is a top row plus a pixel offset into it, so rows above that change height never move what
// the reader looks at, and a row can be brought exactly to the top.
// A widget of our own rather than GTK's list view: the list view of GTK 4.8 cannot scroll a row exactly to the top
// (it has no scroll-to), re-binds some 200 rows per jump, and its scrollbar estimate swings as rows of very
// different heights come and go.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glibmm/extraclassinit.h>
#include <glibmm/refptr.h>
#include <gdkmm/frameclock.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/scrollbar.h>
#include <gtkmm/widget.h>
#include <sigc++/signal.h>

#include "Quiverleaf/Model/Foundation/ListExtents.h"
#include "Quiverleaf/Model/Report/ReportListGeometry.h"
#include "Quiverleaf/Model/Report/ReportReadingPosition.h"
#include "Quiverleaf/Views/Foundation/FrameLayoutWork.h"
#include "Quiverleaf/Views/Foundation/VerticalScroller.h"
#include "Quiverleaf/Views/Report/ReportFocusKeeper.h"
#include "Quiverleaf/Views/Report/ReportFocusedRow.h"
#include "Quiverleaf/Views/Report/ReportListFocus.h"
#include "Quiverleaf/Views/Report/ReportListHost.h"
#include "Quiverleaf/Views/Report/ReportListItem.h"
#include "Quiverleaf/Views/Report/ReportListItemRecycler.h"
#include "Quiverleaf/Views/Report/ReportRowMenu.h"
#include "Quiverleaf/Views/Report/ReportRowSource.h"

namespace quiverleaf {

// A type of its own, so that it can take over how the focus moves through it.
class ReportListView final : public Glib::ExtraClassInit,
                             public Gtk::Widget,
                             public ReportListHost,
                             public VerticalScroller {
public:
    // Rows realised beyond each edge of the visible area. A margin row not built yet is built after the frame
    // that needed it is drawn, one a main-loop step: a jump then builds and measures only the rows it shows.
    static constexpr std::size_t kMarginRows = 2;
    // Widgets of one kind kept for reuse beyond those on screen; more are let go.
    static constexpr std::size_t kMaximumSparePerKind = ReportListItemRecycler::kMaximumSparePerKind;

    // Where the list stands after new rows: where it was (the top row, when its id stays) or at the top.
    enum class Placement { keep, top };

    ReportListView();
    ~ReportListView() override;

    // Replaces the rows. Measured heights of ids that stay are kept, and so are the widgets on screen whose ids
    // stay; the source brings them up to date. A text keeping the focus tells its new place when that is news to
    // the reader: rows they asked for (a find), not another report of the same page coming by itself.
    void setRows(std::shared_ptr<ReportRowSource> rows, Placement placement = Placement::keep,
                 bool newPlaceIsNews = true);
    // Replaces the rows and returns to the place; at the top when its row is not among them.
    void setRows(std::shared_ptr<ReportRowSource> rows, const ReportPlace& place);
    // The top row and the offset into it; none without rows.
    std::optional<ReportPlace> place() const;
    const std::shared_ptr<ReportRowSource>& rows() const override { return rows_; }

    // After every layout and every scroll: the geometry may have changed.
    sigc::signal<void()>& signalGeometryChanged() { return geometryChanged_; }
    // A pointer press or a scroll-wheel turn inside the list; the event still goes where it was going.
    sigc::signal<void()>& signalUserPointerOrScroll() { return userPointerOrScroll_; }
    // A key press while the focus is inside the list.
    sigc::signal<void(ReportNavigationKey)>& signalUserKey() { return userKey_; }

    // Whether margin rows are still to be built in coming frames.
    bool buildsMarginRows() const { return marginRowsWanted_; }
    // The parts that act on the list, which callers ask directly: where the focus is, how it moves, the row menu.
    ReportFocusedRow& focused() { return focused_; }
    const ReportFocusedRow& focused() const { return focused_; }
    ReportListFocus& focus() { return focus_; }
    ReportRowMenu& rowMenu() { return rowMenu_; }
    const ReportRowMenu& rowMenu() const { return rowMenu_; }
    // The widget the row source made for a realised row; none when the row is not realised.
    Gtk::Widget* rowWidget(std::size_t row) const;
    // Row widgets alive, realised or kept for reuse.
    std::size_t rowWidgetCount() const;
    const Glib::RefPtr<Gtk::Adjustment>& adjustment() const { return adjustment_; }
    Glib::RefPtr<Gtk::Adjustment> verticalAdjustment() const override { return adjustment_; }

    // ReportListHost
    Gtk::Widget& listWidget() override { return *this; }
    const std::map<std::size_t, ReportListItem*>& realisedRows() const override { return realised_; }
    const ListExtents& rowHeights() const override { return rowHeights_.extents(); }
    void layOutNow() override {
        layoutPending_ = true;
        layoutIfNeeded();
    }
    void bringRowIntoView(std::size_t row) override;

    // ReportListGeometry
    std::size_t rowCount() const override;
    ListRect visibleRect() const override;
    double contentHeight() const override;
    ListRect rectOfRow(std::size_t row) const override;
    std::pair<std::size_t, std::size_t> rowsInRect(const ListRect& rect) const override;
    void layoutIfNeeded() override;
    bool isRowShown(std::size_t row, const std::string& rowID) const override;
    std::optional<ListRect> nestedAnchorRect(std::size_t row, const std::string& anchorID) const override;
    std::optional<ListRect> expectedNestedAnchorRect(std::size_t row, const std::string& anchorID) const override;
    void scrollRowToVisible(std::size_t row) override;
    void scrollRectToVisible(const ListRect& rect) override;
    void scrollToY(double y) override;

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    static void classInit(void* gClass, void* classData);
    // The place is where to return to; without it the placement says where to stand.
    void replaceRows(std::shared_ptr<ReportRowSource> rows, Placement placement, const ReportPlace* place,
                     bool newPlaceIsNews);

    // Heights, tops and the scroll anchor.
    double heightOf(std::size_t row) const { return rowHeights().extent(row); }
    double topOf(std::size_t row) const { return rowHeights().start(row); }
    std::size_t rowAtY(double y) const { return rowHeights().itemAt(y); }
    double scrollY() const;
    double maximumScrollY() const;
    // The anchors nested in a realised row; none when the row is not realised or holds none.
    const ReaderNestedAnchors* nestedAnchors(std::size_t row) const;
    void setAnchorFromY(double y);

    // Realised rows.
    ReportListItem& realise(std::size_t row, std::map<std::size_t, ReportListItem*>& previous);
    // The rows the view shows and those of its margin, as the heights known now place them.
    ItemsAroundView rowsAroundView() const;
    // Builds every row the view shows.
    ItemsAroundView realiseRowsInView(std::map<std::size_t, ReportListItem*>& previous);
    // Margin rows keep their widgets; one without is built only when a later step allows it, nearest the view first.
    void realiseMarginRows(const ItemsAroundView& around, std::map<std::size_t, ReportListItem*>& previous);
    void layOutWithAMarginRow();
    void measureRow(std::size_t row, ReportListItem& item);
    // The row source that bound the item takes its content down; the current one unless another is named.
    void release(ReportListItem& item, std::shared_ptr<ReportRowSource> boundBy = nullptr);
    void destroyAll();

    void performLayout();
    void syncAdjustment();
    void scrollBy(double delta);

    std::shared_ptr<ReportRowSource> rows_;
    // The rows' heights by id: a row that leaves and comes back, as a find text is typed and erased, keeps the
    // height it measured.
    KeyedListExtents<std::string> rowHeights_;

    std::size_t topRow_ = 0;
    double topOffset_ = 0;  // pixels of the top row above the visible area
    int viewportWidth_ = 0;
    int viewportHeight_ = 0;
    int measuredWidth_ = -1;  // the width the measured heights belong to
    bool layoutPending_ = true;
    bool inLayout_ = false;
    bool syncingAdjustment_ = false;

    std::map<std::size_t, ReportListItem*> realised_;
    ReportListItemRecycler recycler_;
    // Margin rows that the current layout may still build, and the step that lets the next one be built.
    std::size_t newMarginRows_ = 0;
    bool marginRowsWanted_ = false;
    FrameLayoutWork marginRows_{[this] { layOutWithAMarginRow(); }};
    // Rows of another rendering of the page, built before the next frame lays the list out (see replaceRows).
    sigc::connection buildBeforeTheFrame_;

    ReportFocusedRow focused_{*this};
    ReportFocusKeeper focusKeeper_{*this, focused_};
    ReportListFocus focus_{*this, focused_, focusKeeper_};
    ReportRowMenu rowMenu_{*this, [this](const std::string& rowID, std::optional<std::size_t> control) {
                               focusKeeper_.returnAfterMenu(rowID, control);
                           }};

    Glib::RefPtr<Gtk::Adjustment> adjustment_;
    Gtk::Scrollbar scrollbar_;
    bool destroyed_ = false;

    sigc::signal<void()> geometryChanged_;
    sigc::signal<void()> userPointerOrScroll_;
    sigc::signal<void(ReportNavigationKey)> userKey_;
};

} // namespace quiverleaf
