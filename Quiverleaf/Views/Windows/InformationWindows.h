// The Help, About and Privacy & Credits windows, each hosting its page at the size the page asks for. The
// application keeps one of each and raises it when it is asked for again.
#pragma once

#include "Quiverleaf/Views/Windows/QuiverleafAboutView.h"

#include <gtkmm/window.h>

#include <filesystem>
#include <memory>

namespace quiverleaf {

std::unique_ptr<Gtk::Window> makeHelpWindow();
std::unique_ptr<Gtk::Window> makeAboutWindow(const ApplicationInfo& info = ApplicationInfo::running());
std::unique_ptr<Gtk::Window> makePrivacyAndCreditsWindow();

// Lets the display's icon theme find the application icon in a folder laid out as an icon theme (hicolor/...),
// for an installation under a prefix the desktop does not search and for the build tree, and makes it every
// window's icon. An empty folder adds nothing to the theme.
void installApplicationIcon(const std::filesystem::path& iconThemeFolder);

// The icon folder (share/icons) of the running program's installation or build tree; empty when there is none.
std::filesystem::path bundledIconFolder();

} // namespace quiverleaf
