// Opens an address outside the application. The report's outside links take the desktop's browser, never the
// reader, which would load the address inside the window.
#pragma once

#include <functional>
#include <string>

#include <gtkmm/widget.h>

namespace quiverleaf {

using OpenExternally = std::function<void(Gtk::Widget& from, const std::string& url)>;
void openInBrowser(Gtk::Widget& from, const std::string& url);

}  // namespace quiverleaf
