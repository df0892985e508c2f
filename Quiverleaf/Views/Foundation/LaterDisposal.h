// Widgets let go of now and destroyed in idle main-loop steps of their own, one at a time. Destroying a row's
// widgets costs about as much as building them: a new report would otherwise pay for the old one's rows in its
// first frame. A widget taken leaves its parent at once, so neither the window nor assistive technologies meet it
// again; only its destruction waits. At most kMostPending wait, keeping alive what at most kMostKeptAlive owners
// hold (a report's page, say): beyond that the oldest go at once, so a storm of loads never piles them up.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>

#include <gtk/gtk.h>
#include <gtkmm/widget.h>
#include <sigc++/connection.h>

namespace quiverleaf {

class LaterDisposal {
public:
    static constexpr std::size_t kMostPending = 32;
    static constexpr std::size_t kMostKeptAlive = 2;

    LaterDisposal() = default;
    // Destroys whatever still waits: the widgets may refer to what their owner holds.
    ~LaterDisposal();
    LaterDisposal(const LaterDisposal&) = delete;
    LaterDisposal& operator=(const LaterDisposal&) = delete;

    // Unparents the widget now and destroys it later; what it points into stays alive until then.
    void take(Gtk::Widget& widget, std::shared_ptr<const void> keptAlive = nullptr);
    std::size_t pending() const { return pending_.size(); }
    // Destroys every widget waiting, now.
    void disposeAll();

private:
    void disposeOldest();
    // How many different things the waiting widgets keep alive.
    std::size_t ownersKeptAlive() const;

    struct Pending {
        GtkWidget* widget;  // a reference of ours
        std::shared_ptr<const void> keptAlive;
    };
    std::deque<Pending> pending_;
    sigc::connection idle_;
};

} // namespace quiverleaf
