#include "Quiverleaf/Views/Report/ReportRowLines.h"

namespace quiverleaf {

namespace {
// A row's lines lie a few containers down; a row of a long pane holds thousands of widgets deeper than that, which
// every move of the keys would walk.
constexpr int kDeepestLines = 10;

ReportRowLines* linesWithin(Gtk::Widget& widget, int depth) {
    if (auto* lines = dynamic_cast<ReportRowLines*>(&widget)) return lines;
    if (depth == kDeepestLines) return nullptr;
    for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) {
        if (auto* lines = linesWithin(*child, depth + 1)) return lines;
    }
    return nullptr;
}
}  // namespace

ReportRowLines* rowLinesIn(Gtk::Widget& content) { return linesWithin(content, 0); }

}  // namespace quiverleaf
