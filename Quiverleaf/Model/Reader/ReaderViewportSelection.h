#pragma once

#include "Quiverleaf/Model/Report/ReaderPane.h"

#include <sigc++/signal.h>

#include <optional>

namespace quiverleaf {

// The pane whose section is scrolled into view; the sidebar follows it. Main thread only.
class ReaderViewportSelection {
public:
    using PaneChanged = sigc::signal<void(std::optional<ReaderPane>)>;

    std::optional<ReaderPane> pane() const { return pane_; }

    // Announces every assignment, also of the value it already holds; callers that must not announce an
    // unchanged pane compare first.
    void setPane(std::optional<ReaderPane> pane) {
        pane_ = pane;
        paneChanged_.emit(pane_);
    }

    PaneChanged& signalPaneChanged() { return paneChanged_; }

private:
    std::optional<ReaderPane> pane_ = ReaderPane::overview;
    PaneChanged paneChanged_;
};

} // namespace quiverleaf
