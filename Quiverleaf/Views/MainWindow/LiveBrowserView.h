// Hosts the browser controller's current web view: shown the moment the controller creates it, before any of its
// page has loaded, and gone when the controller tears it down.
#pragma once

#include <gtkmm/box.h>

#include "Quiverleaf/Model/Browser/BrowserController.h"

namespace quiverleaf {

class LiveBrowserView final : public Gtk::Box {
public:
    explicit LiveBrowserView(BrowserController& browser);

private:
    void update();
    void removeHostedView();

    BrowserController& browser_;
};

} // namespace quiverleaf
