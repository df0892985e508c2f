// The report list's items of rows that left the screen, kept by kind for the rows coming in: an item that
// leaves is hidden at once, and its row view taken down later, a few a main-loop step.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtkmm/widget.h>
#include <sigc++/connection.h>

#include "Quiverleaf/Views/Report/ReportRowSource.h"
#include "Quiverleaf/Views/Report/ReportListItem.h"

namespace quiverleaf {

class ReportListItemRecycler {
public:
    // Widgets of one kind kept for reuse beyond those on screen; more are let go.
    static constexpr std::size_t kMaximumSparePerKind = 12;
    // Rows that left taken down in one main-loop step: a new report leaves every row of the one before.
    static constexpr std::size_t kLeavingPerStep = 2;

    ReportListItemRecycler() = default;
    ~ReportListItemRecycler();
    ReportListItemRecycler(const ReportListItemRecycler&) = delete;
    ReportListItemRecycler& operator=(const ReportListItemRecycler&) = delete;

    // A kept widget of the kind that the binding takes for a new row; none when none takes it. A widget that
    // cannot take it is let go.
    ReportListItem* reuse(const std::string& kind, const std::function<bool(Gtk::Widget& rowView)>& bind);
    // Hides the widget of a row that left; the row source that showed it takes its content down later.
    void release(ReportListItem& item, std::shared_ptr<ReportRowSource> rows);
    // Widgets kept, or still to be taken down.
    std::size_t count() const;
    // Lets go of every widget kept; none is taken down.
    void clear();

private:
    // Takes down the content of at most that many rows that left, of one kind or any, oldest first, and keeps
    // their widgets as spares; how many it took down.
    std::size_t finishLeaving(const std::optional<std::string>& kind, std::size_t most);

    // Widgets of rows that left, hidden, whose content is taken down at idle; with the rows they showed.
    struct Leaving {
        ReportListItem* item;
        std::shared_ptr<ReportRowSource> rows;
    };
    std::vector<Leaving> leaving_;
    sigc::connection unbindLater_;
    std::unordered_map<std::string, std::vector<ReportListItem*>> spare_;
};

} // namespace quiverleaf
