#include "Quiverleaf/Views/Report/ReportRowRecycler.h"

#include <glibmm/main.h>

namespace quiverleaf {

ReportRowRecycler::~ReportRowRecycler() { unbindLater_.disconnect(); }

ReportRowWrapper* ReportRowRecycler::reuse(const std::string& kind,
                                           const std::function<bool(Gtk::Widget& content)>& bind) {
    ReportRowWrapper* wrapper = nullptr;
    auto& spare = spare_[kind];
    if (spare.empty()) finishLeaving(kind);
    while (!wrapper && !spare.empty()) {
        auto* candidate = spare.back();
        spare.pop_back();
        if (bind(candidate->content())) {
            wrapper = candidate;
        } else {
            candidate->unparent();
        }
    }
    return wrapper;
}

void ReportRowRecycler::release(ReportRowWrapper& wrapper, std::shared_ptr<ReportListRows> rows) {
    wrapper.setSpare(true);
    // Taking a row's content down costs as much as building it: after a jump, that happens in a main-loop step
    // of its own, unless a new row of the kind wants the widget first. Ahead of the next frame, so that rows
    // scrolled through never pile up while frames follow each other.
    leaving_.push_back({&wrapper, std::move(rows)});
    if (!unbindLater_.connected()) {
        unbindLater_ = Glib::signal_idle().connect(
            [this] {
                finishLeaving(std::nullopt);
                return false;
            },
            Glib::PRIORITY_HIGH_IDLE);
    }
}

void ReportRowRecycler::finishLeaving(const std::optional<std::string>& kind) {
    auto leaving = std::move(leaving_);
    leaving_.clear();
    for (auto& entry : leaving) {
        if (kind && entry.wrapper->kind() != *kind) {
            leaving_.push_back(std::move(entry));
            continue;
        }
        if (entry.rows) entry.rows->unbind(entry.wrapper->content());
        auto& spare = spare_[entry.wrapper->kind()];
        if (spare.size() < kMaximumSparePerKind) {
            spare.push_back(entry.wrapper);
        } else {
            entry.wrapper->unparent();
        }
    }
}

std::size_t ReportRowRecycler::count() const {
    std::size_t count = leaving_.size();
    for (const auto& [kind, wrappers] : spare_) count += wrappers.size();
    return count;
}

void ReportRowRecycler::clear() {
    unbindLater_.disconnect();
    for (auto& [kind, wrappers] : spare_) {
        for (auto* wrapper : wrappers) wrapper->unparent();
    }
    spare_.clear();
    for (auto& leaving : leaving_) leaving.wrapper->unparent();
    leaving_.clear();
}

} // namespace quiverleaf
