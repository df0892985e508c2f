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

#include "Quiverleaf/Model/Images/ReaderModelImageCards.h"
#include "Quiverleaf/Model/Report/ReaderReportRow.h"
#include "Quiverleaf/Model/Report/ReportRowContent.h"

namespace quiverleaf {

class DestinationGroupCard;
class ImageViewer;
class ReaderPreferences;
class MarkupBadge;
class ReaderModel;

// What every row of one evaluation of the report shares. The report owns all of it, and keeps it as long as its
// row views live.
struct ReportRowContext {
    ReaderModel& model;
    std::shared_ptr<const PageSnapshot> snapshot;  // the snapshot on display, never null
    const std::unordered_set<std::string>& lastRowIDs;
    const std::vector<LinkGroup>& linkGroups;
    ImageViewer& imageViewer;
    ImageCardReaderModel& imageCards;
    ReaderPreferences& preferences;
};

// The button of one outline heading: its level, its text and a jump arrow; a click reveals the heading's block.
class ReportHeadingButton : public Gtk::Button {
public:
    ReportHeadingButton(ReaderModel& model, const HeadingEntry& heading);

    void bind(const HeadingEntry& heading);

    const std::string& blockID() const { return blockID_; }
    const ReportHeadingRowContent& content() const { return content_; }

private:
    ReaderModel& model_;
    std::string blockID_;
    ReportHeadingRowContent content_;
    Gtk::Box label_{Gtk::Orientation::HORIZONTAL};
    MarkupBadge* badge_ = nullptr;
    Gtk::Label* text_ = nullptr;
};

// A destination group's card in its row; rebinding builds the card again for the other group.
class ReportLinkGroupRow : public Gtk::Box {
public:
    ReportLinkGroupRow(ReaderModel& model, const LinkGroup& group);

    void bind(const LinkGroup& group);

    DestinationGroupCard& card() { return *card_; }

private:
    ReaderModel& model_;
    DestinationGroupCard* card_ = nullptr;
};

// The list entry of one row. Heading and destination group rows can be bound to another row of their kind, so
// the list can recycle them; every other row is built for the row it shows.
class WebsiteReportRow : public Gtk::Box {
public:
    WebsiteReportRow(const ReaderReportRow& row, const ReportRowContext& context);

    // Shows the other row when it is of the same recyclable kind; false, and unchanged, otherwise.
    bool rebind(const ReaderReportRow& row, const ReportRowContext& context);

    const std::string& rowID() const { return rowID_; }
    const ReportRowChrome& chrome() const { return chrome_; }
    // The row's own view inside the column: a section row's stack or an item's view.
    Gtk::Widget& content() { return *content_; }
    ReportHeadingButton* headingButton() { return headingButton_; }
    ReportLinkGroupRow* linkGroup() { return linkGroup_; }

private:
    void applyChrome(const ReaderReportRow& row, const ReportRowContext& context);

    std::string rowID_;
    ReportRowChrome chrome_;
    Gtk::Box band_{Gtk::Orientation::VERTICAL};
    Gtk::Widget* column_ = nullptr;
    Gtk::Widget* content_ = nullptr;
    ReportHeadingButton* headingButton_ = nullptr;
    ReportLinkGroupRow* linkGroup_ = nullptr;
};

Gtk::Widget* makeReportRowView(const ReaderReportRow& row, const ReportRowContext& context);

} // namespace quiverleaf
