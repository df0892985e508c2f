// One row of the website report as the list draws it: the band above a pane's section row, the paddings, the
// centred 1000-point column on the text background, and inside it the view that the row's kind calls for.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "Quiverleaf/Model/Images/WebsiteImageCardContent.h"
#include "Quiverleaf/Model/Report/ReportRow.h"
#include "Quiverleaf/Model/Report/ReportDisclosures.h"
#include "Quiverleaf/Model/Report/ReportRowParts.h"
#include "Quiverleaf/Views/Foundation/ShownPart.h"
#include "Quiverleaf/Views/Foundation/WidthClamp.h"
#include "Quiverleaf/Views/Report/ReaderNestedAnchor.h"
#include "Quiverleaf/Views/Report/ReportRowContext.h"

namespace quiverleaf {

class ReaderDocumentSection;
class ReportHeadingButton;
class ReportLinkGroupRow;

// The view of one row, held by its list item. A row view of one shape (section, content item, heading, destination
// group, image, previews) can be bound to another row of that shape, so the list can recycle it; a row view brought
// up to date for the same id keeps what did not change, and with it whatever the reader opened.
// It lays out its band and its content itself, the content in the centred column: a box around the column would be
// one more level a screen reader walks above every row's text at every move.
class ReportRowView : public Gtk::Widget {
public:
    // `shown` is the part of the row the view shows as it is made, when the list knows it: a long pane or table
    // builds that part first.
    ReportRowView(const ReportRow& row, const ReportRowContext& context,
                  const std::optional<ShownPart>& shown = std::nullopt);
    ~ReportRowView() override;

    // The kind of widget a row needs: rows of one kind can show each other.
    static std::string kind(const ReportRow& row);

    // Shows the other row when it is of the same kind; false, and unchanged, otherwise.
    bool rebind(const ReportRow& row, const ReportRowContext& context,
                const std::optional<ShownPart>& shown = std::nullopt);
    // Shows the row of the same id, or one alike, from a new evaluation, drawing again only the parts that changed;
    // false, and unchanged, when the row is of another kind.
    bool update(const ReportRow& row, const ReportRowContext& context);
    // Drops the row's view and everything it follows; the row then waits, empty, to be bound again.
    void unbind();
    bool isBound() const { return content_ != nullptr; }

    const std::string& rowID() const { return rowID_; }
    const ReportRowChrome& chrome() const { return chrome_; }
    // The row's own view in the column: a section row's stack or an item's view.
    Gtk::Widget& content() { return *content_; }
    ReportHeadingButton* headingButton() { return headingButton_; }
    ReportLinkGroupRow* linkGroup() { return linkGroup_; }
    // The anchors of the items nested in the row, built or not; none for a row that holds none.
    const ReaderNestedAnchors* nestedAnchors() const;

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    // Where the content stands across the row's width, side margins included.
    ClampedSpan contentSpan(int width) const;
    int bandHeight(int width) const;
    void makeBand();
    void release();
    // The content stands at most `width` wide at the leading edge of the centred column. The content it replaces
    // leaves the row at once and is destroyed later, with what it showed kept alive until then.
    void setContent(Gtk::Widget* content, int width);
    Gtk::Widget* makeContent(const ReportRow& row, const ReportRowContext& context,
                             const std::optional<ShownPart>& shown);
    void applyChrome(const ReportRow& row, const ReportRowContext& context);

    std::string kind_;
    std::string rowID_;
    std::optional<ReportRow> row_;  // what the row shows; its items point into snapshot_
    std::shared_ptr<const PageSnapshot> snapshot_;
    std::shared_ptr<const std::vector<quiverbed::ReviewIssue>> reviewIssues_;  // what a finding row_ points into
    std::optional<ReportSectionRowParts> sectionContent_;
    ReportRowChrome chrome_;
    Gtk::Box* band_ = nullptr;  // the row's first child, when it has one
    Gtk::Widget* content_ = nullptr;
    int contentWidth_ = ReportRowLayout::kColumnWidth;
    ReportHeadingButton* headingButton_ = nullptr;
    ReportLinkGroupRow* linkGroup_ = nullptr;
    ReaderDocumentSection* documentSection_ = nullptr;  // content rows and the content section row
    // The evaluation the content shows: where it goes when replaced, and what keeps it valid until destroyed.
    LaterDisposal* disposal_ = nullptr;
    std::weak_ptr<const void> keeper_;
};

Gtk::Widget* makeReportRowView(const ReportRow& row, const ReportRowContext& context, const ShownPart& shown);

} // namespace quiverleaf
