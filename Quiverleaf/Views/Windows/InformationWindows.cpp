#include "Quiverleaf/Views/Windows/InformationWindows.h"

#include "QuiverbedCore/System/InstallationLayout.h"
#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Views/Windows/ClosingShortcuts.h"
#include "Quiverleaf/Views/Windows/FirstFocus.h"
#include "Quiverleaf/Views/Windows/PrivacyAndCreditsView.h"
#include "Quiverleaf/Views/Windows/QuiverleafHelpView.h"

#include <gdkmm/display.h>
#include <glibmm/main.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/label.h>

namespace quiverleaf {
namespace {

constexpr const char* kHelpWindowTitle = "Quiverleaf Help";
constexpr int kHelpDefaultWidth = 780;
constexpr int kHelpDefaultHeight = 720;
constexpr int kHelpMinimumWidth = 520;
constexpr int kHelpMinimumHeight = 460;

void clearSelections(Gtk::Widget& root) {
    for (auto* child = root.get_first_child(); child; child = child->get_next_sibling()) {
        if (auto* label = dynamic_cast<Gtk::Label*>(child); label && label->get_selectable()) label->select_region(0, 0);
        clearSelections(*child);
    }
}

// GTK hands the first focus to the first selectable text, which selects all of it; the pages open with none. The
// page's first text or control takes the focus, so that a screen reader reads where it starts.
std::unique_ptr<Gtk::Window> makeInformationWindow() {
    auto window = std::make_unique<Gtk::Window>();
    addClosingShortcuts(*window);
    auto* shown = window.get();
    // Down and Up read on from text to text, as a screen reader's user reads a page; a text's own caret would
    // stop at its end and say nothing more.
    auto keys = Gtk::EventControllerKey::create();
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->signal_key_pressed().connect(
        [shown](guint key, guint, Gdk::ModifierType state) {
            const auto modifiers = state & (Gdk::ModifierType::SHIFT_MASK | Gdk::ModifierType::CONTROL_MASK |
                                            Gdk::ModifierType::ALT_MASK);
            if (modifiers != Gdk::ModifierType{}) return false;
            if (key != GDK_KEY_Down && key != GDK_KEY_KP_Down && key != GDK_KEY_Up && key != GDK_KEY_KP_Up)
                return false;
            const bool down = key == GDK_KEY_Down || key == GDK_KEY_KP_Down;
            // Within the page, which stays at its ends: the window itself would come round to the first text.
            if (auto* page = shown->get_child())
                page->child_focus(down ? Gtk::DirectionType::TAB_FORWARD : Gtk::DirectionType::TAB_BACKWARD);
            clearSelections(*shown);
            return true;
        },
        false);
    window->add_controller(keys);
    // A heading focused before the first frame would say its level again right after.
    focusFirstControlOnEveryShowing(*window, [shown] { clearSelections(*shown); });
    return window;
}

} // namespace

std::unique_ptr<Gtk::Window> makeHelpWindow() {
    auto window = makeInformationWindow();
    auto* view = Gtk::make_managed<QuiverleafHelpView>();
    view->set_size_request(kHelpMinimumWidth, kHelpMinimumHeight);
    window->set_title(L10n::string(kHelpWindowTitle));
    window->set_default_size(kHelpDefaultWidth, kHelpDefaultHeight);
    window->set_child(*view);
    return window;
}

std::unique_ptr<Gtk::Window> makeAboutWindow(const ApplicationInfo& info) {
    auto window = makeInformationWindow();
    window->set_title(L10n::string("About Quiverleaf"));
    // Sized by its content, which does not change.
    window->set_resizable(false);
    window->set_child(*Gtk::make_managed<QuiverleafAboutView>(info));
    return window;
}

std::unique_ptr<Gtk::Window> makePrivacyAndCreditsWindow() {
    auto window = makeInformationWindow();
    window->set_title(L10n::string("Privacy & Credits"));
    window->set_resizable(false);
    window->set_child(*Gtk::make_managed<PrivacyAndCreditsView>());
    return window;
}

void installApplicationIcon(const std::filesystem::path& iconThemeFolder) {
    auto theme = Gtk::IconTheme::get_for_display(Gdk::Display::get_default());
    if (!iconThemeFolder.empty()) theme->add_search_path(iconThemeFolder.string());
    Gtk::Window::set_default_icon_name(std::string(kApplicationID));
}

std::filesystem::path bundledIconFolder() {
    using namespace quiverbed;
    return InstallationLayout::find(InstallationLayout::dataFolder() / "icons").value_or(std::filesystem::path());
}

} // namespace quiverleaf
