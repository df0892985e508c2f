// Rows of wrapped labels for the report list's tests and bench.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <string>
#include <utility>
#include <unordered_map>

#include "Quiverleaf/Views/Report/ReaderNestedAnchor.h"
#include "Quiverleaf/Views/Report/ReportRowSource.h"

namespace quiverleaf::testing {

// Wrapped text of the row number and up to eleven sentences, so rows differ in height and their real heights differ from the
// estimate.
inline std::string rowText(std::size_t row) {
    std::string text = "Row " + std::to_string(row) + ".";
    for (std::size_t sentence = 0; sentence < row * 7 % 12; ++sentence)
        text += " A sentence that wraps once the row is narrow enough to need it.";
    return text;
}

inline Gtk::Label* makeWrappedLabel(const std::string& text) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_wrap(true);
    label->set_width_chars(20);
    label->set_xalign(0);
    label->set_margin(6);
    return label;
}

// Rows of wrapped labels; with nested set, each row is a box of three labels whose last one carries the nested
// anchor "item-<row>". Rows are alike by their text; another rendering of the same page may name them otherwise,
// with another prefix or numbers shifted.
class LabelRows final : public ReportRowSource {
public:
    explicit LabelRows(std::size_t count, double estimate = 40, bool nested = false, std::string idPrefix = "row-",
                       std::size_t idShift = 0)
        : count_(count), estimate_(estimate), nested_(nested), idPrefix_(std::move(idPrefix)), idShift_(idShift) {}

    std::size_t count() const override { return count_; }
    std::string id(std::size_t row) const override { return idPrefix_ + std::to_string(row + idShift_); }
    std::string likeness(std::size_t row) const override { return rowText(row); }
    std::string kind(std::size_t) const override { return nested_ ? "nested" : "text"; }
    Gtk::Widget* create(std::size_t row, const ShownPart&) override {
        ++created;
        if (!nested_) return makeWrappedLabel(rowText(row));
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
        for (int index = 0; index < 3; ++index) box->append(*makeWrappedLabel(rowText(row + index)));
        rebind(*box, row);
        return box;
    }
    bool rebind(Gtk::Widget& widget, std::size_t row, const std::optional<ShownPart>& = std::nullopt) override {
        if (!nested_) {
            static_cast<Gtk::Label&>(widget).set_text(rowText(row));
            return true;
        }
        auto& anchors = anchors_[&widget];
        anchors.clear();
        int index = 0;
        for (auto* label = widget.get_first_child(); label; label = label->get_next_sibling(), ++index) {
            static_cast<Gtk::Label*>(label)->set_text(rowText(row + index));
            if (index == 2) anchors.add("item-" + std::to_string(row), *label);
        }
        return true;
    }
    const ReaderNestedAnchors* nestedAnchors(Gtk::Widget& widget) const override {
        const auto found = anchors_.find(&widget);
        return found == anchors_.end() ? nullptr : &found->second;
    }
    double estimatedHeight(std::size_t) const override { return estimate_; }

    int created = 0;

private:
    std::size_t count_;
    double estimate_;
    bool nested_;
    std::string idPrefix_;
    std::size_t idShift_;
    std::unordered_map<const Gtk::Widget*, ReaderNestedAnchors> anchors_;
};

} // namespace quiverleaf::testing
