#include "Quiverleaf/Views/Report/ReportListItem.h"

#include <algorithm>
#include <utility>

#include <gtk/gtk.h>
#include <gtkmm/label.h>

#include "Quiverleaf/Model/Foundation/SpokenText.h"
#include "Quiverleaf/Model/Localization/InterfaceFormat.h"
#include "Quiverleaf/Views/Foundation/AccessibleDescriptions.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Foundation/AccessiblePlaces.h"
#include "Quiverleaf/Views/Foundation/AccessibleRoles.h"
#include "Quiverleaf/Views/Foundation/PendingAccessibleState.h"
#include "Quiverleaf/Views/Report/Content/StyledTextLabel.h"
#include "Quiverleaf/Views/Report/ReportRowLines.h"

namespace quiverleaf {

namespace {

constexpr const char* kRowStyleClass = "report-list-row";

constexpr const char* kRowPositionFormat = "Row %lld of %lld";

// A label that only shows text: a link's label or a heading reads as what it is, and the page's text holds links.
bool isPlainLabel(Gtk::Widget& widget) {
    return GTK_IS_LABEL(widget.gobj()) && !dynamic_cast<StyledTextLabel*>(&widget) &&
           !Accessibility::isReadingStop(widget) &&
           gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(widget.gobj())) == GTK_ACCESSIBLE_ROLE_LABEL;
}

// The widgets of a row that can take the focus, as Tab meets them: the controls, or the plain labels.
void collectFocusable(Gtk::Widget& widget, bool labels, std::vector<Gtk::Widget*>& found) {
    for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) {
        if (!child->get_visible() || !child->get_child_visible()) continue;
        if (child->get_focusable() && child->get_can_focus() && child->is_sensitive() && isPlainLabel(*child) == labels)
            found.push_back(child);
        collectFocusable(*child, labels, found);
    }
}

void collectText(Gtk::Widget& widget, std::string& text) {
    for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling()) {
        if (!child->get_visible() || !child->get_child_visible()) continue;
        if (auto* label = dynamic_cast<Gtk::Label*>(child); label && !label->get_text().empty()) {
            text = spokenSentences(text, label->get_text().raw());
            continue;
        }
        collectText(*child, text);
    }
}

} // namespace

std::string reportRowPositionText(std::size_t position, std::size_t count) {
    return localizedFormat(kRowPositionFormat, {position, count});
}

ReportListItem::ReportListItem(Gtk::Widget& rowView, std::string kind)
    : rowView_(rowView), kind_(std::move(kind)) {
    g_object_set(gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_LIST_ITEM, nullptr);
    // Not a stop of its own: Tab goes straight to the row's controls, and a row of text alone is read in place.
    add_css_class(kRowStyleClass);
    rowView_.set_parent(*this);
    // A managed item is finalised by GTK before its C++ destructor runs, so the row view goes at dispose.
    signal_destroy().connect([this] { releaseRowView(); });
}

ReportListItem::~ReportListItem() { releaseRowView(); }

void ReportListItem::setSpare(bool spare) {
    set_child_visible(!spare);
    Accessibility::setHidden(*this, spare);
}

void ReportListItem::setPosition(std::size_t position, std::size_t count) {
    if (position == position_ && count == count_) return;
    position_ = position;
    count_ = count;
    Accessibility::setPosition(*this, position, count);
    // GTK 4.8 keeps the place to itself on the accessibility bus: the description says it too.
    Accessibility::setDescription(*this, reportRowPositionText(position, count));
    // Named, the row is not read out of its texts: a screen reader walks every text of an unnamed list item, a table's
    // hundreds of cells, asking each where it lies, at every move of the focus inside it.
    Accessibility::setName(*this, reportRowPositionText(position, count));
}

std::vector<Gtk::Widget*> controlsIn(Gtk::Widget& widget) {
    std::vector<Gtk::Widget*> controls;
    collectFocusable(widget, false, controls);
    return controls;
}

std::vector<Gtk::Widget*> ReportListItem::controls() { return controlsIn(*this); }

std::vector<Gtk::Widget*> ReportListItem::focusableLabels() {
    std::vector<Gtk::Widget*> labels;
    collectFocusable(*this, true, labels);
    return labels;
}

std::string ReportListItem::text() {
    std::string text;
    collectText(*this, text);
    return text;
}

ReportRowLines* ReportListItem::lines() { return rowLinesIn(rowView_); }

namespace {
// A line says its place among the lines; every other stop, a control inside a line too, its row's.
std::string placeOfStop(Gtk::Widget& stop, ReportRowLines* lines, const std::string& rowPlace) {
    auto line = lines ? lines->placeOf(stop) : std::nullopt;
    return line ? std::move(*line) : rowPlace;
}
}  // namespace

std::string ReportListItem::placeOf(Gtk::Widget& stop) {
    return placeOfStop(stop, lines(), reportRowPositionText(position_, count_));
}

void ReportListItem::placeStops(Gtk::Widget* next) {
    if (position_ == 0) return;
    const auto place = reportRowPositionText(position_, count_);
    auto* rowLines = lines();
    const auto tell = [next](Gtk::Widget& stop) {
        if (!next || &stop == next) Accessibility::tellBeforeFocus(stop);
    };
    for (auto* stop : controls()) {
        Accessibility::setPlace(*stop, placeOfStop(*stop, rowLines, place));
        tell(*stop);
    }
    for (auto* stop : focusableLabels()) {
        Accessibility::setPlace(*stop, place);
        tell(*stop);
    }
}

Gtk::SizeRequestMode ReportListItem::get_request_mode_vfunc() const {
    return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH;
}

void ReportListItem::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                                     int& minimumBaseline, int& naturalBaseline) const {
    rowView_.measure(orientation, forSize, minimum, natural, minimumBaseline, naturalBaseline);
}

void ReportListItem::size_allocate_vfunc(int width, int height, int baseline) {
    rowView_.size_allocate(Gtk::Allocation(0, 0, width, height), baseline);
}

void ReportListItem::releaseRowView() {
    if (!released_) rowView_.unparent();
    released_ = true;
}

} // namespace quiverleaf
