// The report list's widgets of rows that left the screen, kept by kind for the rows coming in: a widget that
// leaves is hidden at once, and its content taken down later.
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

#include "Quiverleaf/Views/Report/ReportListRows.h"
#include "Quiverleaf/Views/Report/ReportRowWrapper.h"

namespace quiverleaf {

class ReportRowRecycler {
public:
    // Widgets of one kind kept for reuse beyond those on screen; more are let go.
    static constexpr std::size_t kMaximumSparePerKind = 12;

    ReportRowRecycler() = default;
    ~ReportRowRecycler();
    ReportRowRecycler(const ReportRowRecycler&) = delete;
    ReportRowRecycler& operator=(const ReportRowRecycler&) = delete;

    // A kept widget of the kind that the binding takes for a new row; none when none takes it. A widget that
    // cannot take it is let go.
    ReportRowWrapper* reuse(const std::string& kind, const std::function<bool(Gtk::Widget& content)>& bind);
    // Hides the widget of a row that left; the rows source that showed it takes its content down later.
    void release(ReportRowWrapper& wrapper, std::shared_ptr<ReportListRows> rows);
    // Widgets kept, or still to be taken down.
    std::size_t count() const;
    // Lets go of every widget kept; none is taken down.
    void clear();

private:
    // Takes down the content of the rows that left, of one kind or all, and keeps their widgets as spares.
    void finishLeaving(const std::optional<std::string>& kind);

    // Widgets of rows that left, hidden, whose content is taken down at idle; with the rows they showed.
    struct Leaving {
        ReportRowWrapper* wrapper;
        std::shared_ptr<ReportListRows> rows;
    };
    std::vector<Leaving> leaving_;
    sigc::connection unbindLater_;
    std::unordered_map<std::string, std::vector<ReportRowWrapper*>> spare_;
};

} // namespace quiverleaf
