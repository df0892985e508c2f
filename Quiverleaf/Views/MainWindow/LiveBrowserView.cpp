/*
 * Holds at most one child, the controller's current web widget: each change signal reruns
 * update(), which swaps children only when that widget has another parent or is gone.
 */
#include "Quiverleaf/Views/MainWindow/LiveBrowserView.h"

#include "Quiverleaf/Platform/WebKitEngine.h"

namespace quiverleaf {

LiveBrowserView::LiveBrowserView(BrowserController& browser) : browser_(browser) {
    browser_.signalChanged().connect(sigc::mem_fun(*this, &LiveBrowserView::update));
    update();
}

void LiveBrowserView::update() {
    Gtk::Widget* web = browser_.webView() ? WebKitEngine::widgetOf(*browser_.webView()) : nullptr;
    if (!web) {
        removeHostedView();
        return;
    }
    if (web->get_parent() == this) return;
    // The box would otherwise show the earlier page beside the new one.
    removeHostedView();
    web->set_hexpand(true);
    web->set_vexpand(true);
    append(*web);
}

void LiveBrowserView::removeHostedView() {
    while (Gtk::Widget* child = get_first_child()) remove(*child);
}

} // namespace quiverleaf
