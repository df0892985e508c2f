// The web engine on WebKitGTK: every page is a WebKitWebView with an ephemeral network session of its own.
// The adapter translates WebKit's signals for the browser controller and answers the requests no page may
// have answered by the user (authentication, permissions, dialogs, file choosers, downloads) by refusing them.
#pragma once

#include <memory>

#include <gtkmm/widget.h>

#include "Quiverleaf/Model/Browser/WebEngine.h"

namespace quiverleaf {

// A page that a WebKit widget shows.
class WebKitHostedPage {
public:
    virtual ~WebKitHostedPage() = default;
    virtual Gtk::Widget* widget() const = 0;
};

class WebKitEngine final : public WebEngine {
public:
    std::shared_ptr<WebPage> createPage(bool javaScript, const std::string& defaultEncoding,
                                        WebPageVisibility visibility, WebPageDelegate& delegate) override;

    // The widget that shows the page, for the view that hosts it; null for a page no WebKit widget shows.
    static Gtk::Widget* widgetOf(const WebPage& page);

    // Makes and drops one web view that loads nothing: WebKit sets itself up for the process (its display
    // connection, its threads) on the first view, which would otherwise stall the main loop during the first load.
    static void warmUp();
};

} // namespace quiverleaf
