/*
 * Builds the help, about and privacy windows and sets up the application's icon. Each window
 * function returns a new window that it has not shown and that the caller owns; the view inside is
 * managed, so it goes with its window. The help window can be resized, while the other two take
 * the size of their content.
 */
#include "Quiverleaf/Views/InformationWindows.h"

#include "Quiverleaf/Model/AppLocalization.h"
#include "Quiverleaf/Views/PrivacyAndCreditsView.h"
#include "Quiverleaf/Views/QuiverleafHelpView.h"

#include <gdkmm/display.h>
#include <gtkmm/icontheme.h>

namespace quiverleaf {
namespace {

constexpr int kHelpDefaultWidth = 780;
constexpr int kHelpDefaultHeight = 720;
constexpr int kHelpMinimumWidth = 520;
constexpr int kHelpMinimumHeight = 460;

} // namespace

std::unique_ptr<Gtk::Window> makeHelpWindow() {
    auto window = std::make_unique<Gtk::Window>();
    auto* view = Gtk::make_managed<QuiverleafHelpView>();
    // The minimum is requested on the view, so the window can shrink from 780 by 720 only until
    // its content is 520 by 460.
    view->set_size_request(kHelpMinimumWidth, kHelpMinimumHeight);
    window->set_title(QuiverleafHelpView::navigationTitle());
    window->set_default_size(kHelpDefaultWidth, kHelpDefaultHeight);
    window->set_child(*view);
    return window;
}

std::unique_ptr<Gtk::Window> makeAboutWindow(const ApplicationInfo& info) {
    auto window = std::make_unique<Gtk::Window>();
    window->set_title(L10n::string("About Quiverleaf"));
    // Sized by its content, which does not change.
    window->set_resizable(false);
    window->set_child(*Gtk::make_managed<QuiverleafAboutView>(info));
    return window;
}

std::unique_ptr<Gtk::Window> makePrivacyAndCreditsWindow() {
    auto window = std::make_unique<Gtk::Window>();
    window->set_title(L10n::string("Privacy & Credits"));
    window->set_resizable(false);
    window->set_child(*Gtk::make_managed<PrivacyAndCreditsView>());
    return window;
}

void installApplicationIcon(const std::filesystem::path& iconThemeFolder) {
    // Needs an open default display, so GTK must be initialised before this is called.
    auto theme = Gtk::IconTheme::get_for_display(Gdk::Display::get_default());
    theme->add_search_path(iconThemeFolder.string());
    // Windows without an icon name of their own use this one, looked up in the icon theme extended
    // above.
    Gtk::Window::set_default_icon_name(std::string(kApplicationID));
}

std::filesystem::path bundledIconFolder() { return QUIVERLEAF_ICON_FOLDER; }

} // namespace quiverleaf
