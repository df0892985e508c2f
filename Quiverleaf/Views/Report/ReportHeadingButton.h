// The button of an outline heading's row in the report.
#pragma once

#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include "Quiverleaf/Model/Report/ReportRow.h"
#include "Quiverleaf/Model/Report/ReportRowParts.h"
#include "Quiverleaf/Views/Foundation/DirectedLabel.h"

namespace quiverleaf {

class MarkupBadge;
class OutlineNavigation;

// The button of one outline heading: its level, its text and a jump arrow; a click reveals the heading's block.
class ReportHeadingButton : public Gtk::Button {
public:
    ReportHeadingButton(OutlineNavigation& model, const HeadingEntry& heading);

    void bind(const HeadingEntry& heading);

    const std::string& blockID() const { return blockID_; }
    const ReportHeadingRowParts& content() const { return content_; }

private:
    OutlineNavigation& model_;
    std::string blockID_;
    ReportHeadingRowParts content_;
    Gtk::Box label_{Gtk::Orientation::HORIZONTAL};
    MarkupBadge* badge_ = nullptr;
    DirectedLabel* text_ = nullptr;
};

} // namespace quiverleaf
