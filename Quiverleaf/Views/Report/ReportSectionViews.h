// What a pane's section row holds: the pane's own view (the Overview's header, the Website Content header, the
// Schema pane, the crawl summary, the findings' counts), above or instead of the parts the report draws itself
// (the pane's heading, its count badges, its empty state).
#pragma once

#include <optional>

#include <gtkmm/widget.h>

#include "Quiverleaf/Model/Report/ReaderPane.h"
#include "Quiverleaf/Model/Report/ReportRowParts.h"
#include "Quiverleaf/Views/Foundation/ShownPart.h"
#include "Quiverleaf/Views/Report/ReportRowContext.h"

namespace quiverleaf {

class ReaderDocumentSection;

namespace ReportSectionViews {

// A managed widget for the pane's section row; `section` is set to the content pane's header section.
Gtk::Widget* make(ReaderPane pane, const ReportRowContext& context, const ReportSectionRowParts& parts,
                  ReaderDocumentSection*& section, const std::optional<ShownPart>& shown);
// A managed widget for what the pane shows after its item rows.
Gtk::Widget* makeEnd(ReaderPane pane, const ReportRowContext& context);
// Another snapshot of the same page, usually its rendered capture, for a section row drawn with the same parts:
// taken by the pane's view, with every widget kept, when it would draw the same from it. False, leaving it as it
// is, when the row must be built anew.
bool adopt(Gtk::Widget& made, ReaderPane pane, const ReportRowContext& context);

} // namespace ReportSectionViews

} // namespace quiverleaf
