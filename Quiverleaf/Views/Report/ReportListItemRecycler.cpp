#include "Quiverleaf/Views/Report/ReportListItemRecycler.h"

#include <glibmm/main.h>

#include <algorithm>

namespace quiverleaf {

ReportListItemRecycler::~ReportListItemRecycler() { unbindLater_.disconnect(); }

ReportListItem* ReportListItemRecycler::reuse(const std::string& kind,
                                              const std::function<bool(Gtk::Widget& rowView)>& bind) {
    auto& spare = spare_[kind];
    for (;;) {
        // A row coming in takes down only the leaving widget it takes: the others wait for their own steps.
        if (spare.empty() && !finishLeaving(kind, 1)) return nullptr;
        auto* candidate = spare.back();
        spare.pop_back();
        if (bind(candidate->rowView())) return candidate;
        candidate->unparent();
    }
}

void ReportListItemRecycler::release(ReportListItem& item, std::shared_ptr<ReportRowSource> rows) {
    item.setSpare(true);
    // Taking a row's content down costs as much as building it: after a jump, that happens a few rows a main-loop
    // step, unless a new row of the kind wants the widget first. Ahead of the next frame, so that rows scrolled
    // through never pile up while frames follow each other.
    leaving_.push_back({&item, std::move(rows)});
    if (!unbindLater_.connected()) {
        unbindLater_ = Glib::signal_idle().connect(
            [this] {
                finishLeaving(std::nullopt, kLeavingPerStep);
                return !leaving_.empty();
            },
            Glib::PRIORITY_HIGH_IDLE);
    }
}

std::size_t ReportListItemRecycler::finishLeaving(const std::optional<std::string>& kind, std::size_t most) {
    std::size_t finished = 0;
    auto entry = leaving_.begin();
    while (entry != leaving_.end() && finished < most) {
        if (kind && entry->item->kind() != *kind) {
            ++entry;
            continue;
        }
        // Out of the list first: unbinding may release rows.
        const Leaving leaving = std::move(*entry);
        entry = leaving_.erase(entry);
        ++finished;
        if (leaving.rows) leaving.rows->unbind(leaving.item->rowView());
        auto& spare = spare_[leaving.item->kind()];
        if (spare.size() < kMaximumSparePerKind) {
            spare.push_back(leaving.item);
        } else {
            leaving.item->unparent();
        }
    }
    return finished;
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
