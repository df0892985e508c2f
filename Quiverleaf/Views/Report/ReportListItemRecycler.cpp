#include "Quiverleaf/Views/Report/ReportListItemRecycler.h"

#include <glibmm/main.h>

namespace quiverleaf {

ReportListItemRecycler::~ReportListItemRecycler() { unbindLater_.disconnect(); }

ReportListItem* ReportListItemRecycler::reuse(const std::string& kind,
                                              const std::function<bool(Gtk::Widget& rowView)>& bind) {
    ReportListItem* item = nullptr;
    auto& spare = spare_[kind];
    if (spare.empty()) finishLeaving(kind);
    while (!item && !spare.empty()) {
        auto* candidate = spare.back();
        spare.pop_back();
        if (bind(candidate->rowView())) {
            item = candidate;
        } else {
            candidate->unparent();
        }
    }
    return item;
}

void ReportListItemRecycler::release(ReportListItem& item, std::shared_ptr<ReportRowSource> rows) {
    item.setSpare(true);
    // Taking a row's content down costs as much as building it: after a jump, that happens in a main-loop step
    // of its own, unless a new row of the kind wants the widget first. Ahead of the next frame, so that rows
    // scrolled through never pile up while frames follow each other.
    leaving_.push_back({&item, std::move(rows)});
    if (!unbindLater_.connected()) {
        unbindLater_ = Glib::signal_idle().connect(
            [this] {
                finishLeaving(std::nullopt);
                return false;
            },
            Glib::PRIORITY_HIGH_IDLE);
    }
}

void ReportListItemRecycler::finishLeaving(const std::optional<std::string>& kind) {
    auto leaving = std::move(leaving_);
    leaving_.clear();
    for (auto& entry : leaving) {
        if (kind && entry.item->kind() != *kind) {
            leaving_.push_back(std::move(entry));
            continue;
        }
        if (entry.rows) entry.rows->unbind(entry.item->rowView());
        auto& spare = spare_[entry.item->kind()];
        if (spare.size() < kMaximumSparePerKind) {
            spare.push_back(entry.item);
        } else {
            entry.item->unparent();
        }
    }
}

std::size_t ReportListItemRecycler::count() const {
    std::size_t count = leaving_.size();
    for (const auto& [kind, items] : spare_) count += items.size();
    return count;
}

void ReportListItemRecycler::clear() {
    unbindLater_.disconnect();
    for (auto& [kind, items] : spare_) {
        for (auto* item : items) item->unparent();
    }
    spare_.clear();
    for (auto& leaving : leaving_) leaving.item->unparent();
    leaving_.clear();
}

} // namespace quiverleaf
