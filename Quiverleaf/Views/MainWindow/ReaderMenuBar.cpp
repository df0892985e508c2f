/*
 * Builds the menus, actions and accelerators from one command table, then keeps the application's
 * window commands matched to the main window in front. A change of active window runs
 * followActiveWindow(), which picks a visible main window or none, and focus(), which swaps the
 * commands and the signals listened to. Both end in refresh(), which keeps the prompt item's title
 * current.
 */
#include "Quiverleaf/Views/MainWindow/ReaderMenuBar.h"

#include <giomm/menuitem.h>

#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Model/Reader/ReaderModel.h"
#include "Quiverleaf/Views/MainWindow/MainWindow.h"

namespace quiverleaf {
namespace {

Glib::RefPtr<Gio::MenuItem> menuItem(const std::string& title, const ReaderCommandItem& item) {
    return Gio::MenuItem::create(title, detailedActionName(item));
}

} // namespace

ReaderMenuBar::ReaderMenuBar(Gtk::Application& application, Hooks hooks)
    : application_(application), hooks_(std::move(hooks)), bar_(Gio::Menu::create()) {
    addActions();
    buildMenus();
    activeWindow_ = application_.property_active_window().signal_changed().connect([this] { followActiveWindow(); });
    // The signal reports only later changes, so a window that is already active is picked up here.
    followActiveWindow();
}

ReaderMenuBar::~ReaderMenuBar() {
    // Covers the window commands too, since addTo() put them on the application; removing a name
    // that is not there does nothing.
    for (const auto& item : readerCommandItems()) application_.remove_action(std::string(item.action));
    // The handlers capture this object, so none may stay connected once it is gone.
    activeWindow_.disconnect();
    activeShown_.disconnect();
    focusedHidden_.disconnect();
    focusedRefreshed_.disconnect();
}

void ReaderMenuBar::addActions() {
    // Needed at the start: focused_ is already null, so a first focus(nullptr) sees no change and
    // would not add these itself.
    withoutWindow_.addTo(application_);
    for (const auto& item : readerCommandItems()) {
        if (!isWindowCommand(item)) {
            auto action = Gio::SimpleAction::create(std::string(item.action));
            // The handler keeps a pointer to the table entry, so the entries must stay in place as
            // long as the action lives.
            action->signal_activate().connect([this, entry = &item](const Glib::VariantBase&) {
                ReaderCommandContext context;
                context.openWindow = hooks_.openWindow;
                context.newWindow = hooks_.newWindow;
                context.quit = hooks_.quit;
                context.closeWindow = hooks_.closeWindow;
                perform(*entry, context);
            });
            application_.add_action(action);
        }
        if (!item.accelerator.empty()) {
            std::vector<Glib::ustring> accelerators = {std::string(item.accelerator)};
            if (!item.alternativeAccelerator.empty()) accelerators.push_back(std::string(item.alternativeAccelerator));
            // Each call replaces the action's whole list, so both accelerators have to go in
            // together.
            application_.set_accels_for_action(detailedActionName(item), accelerators);
        }
    }
}

void ReaderMenuBar::buildMenus() {
    for (const auto& menu : readerMenus()) {
        auto submenu = Gio::Menu::create();
        Glib::RefPtr<Gio::Menu> section;
        int sectionNumber = -1;
        for (const auto& item : readerCommandItems()) {
            if (item.menu != menu.menu) continue;
            // A new section starts whenever the number differs from the previous item of this
            // menu. Numbers 0, 0, 1 give two sections but 0, 1, 0 give three, so items of one
            // section must be adjacent in the table.
            if (!section || item.section != sectionNumber) {
                section = Gio::Menu::create();
                submenu->append_section(section);
                sectionNumber = item.section;
            }
            if (item.command == ReaderCommand::copyPrompt) {
                promptSection_ = section;
                // Read before the item is appended, so the count is the index it is about to take:
                // with two items already there, it lands at 2.
                promptPosition_ = section->get_n_items();
                promptTitle_ = title(item, nullptr);
            }
            section->append_item(menuItem(title(item, nullptr), item));
        }
        bar_->append_submenu(L10n::string(std::string(menu.titleKey)), submenu);
    }
    application_.set_menubar(bar_);
}

void ReaderMenuBar::followActiveWindow() {
    // At most one hidden window is waited for; a wait on an earlier one ends here.
    activeShown_.disconnect();
    auto* window = dynamic_cast<MainWindow*>(application_.get_active_window());
    // A new window is the active one before it shows, and a closed one may stay so until it is gone: neither takes
    // the commands until it shows.
    if (window && !window->get_visible()) {
        activeShown_ = window->signal_show().connect([this] { followActiveWindow(); });
        window = nullptr;
    }
    focus(window);
}

// The signals of the window left behind are dropped before the new ones are connected. When the
// window is unchanged only the title is checked again.
void ReaderMenuBar::focus(MainWindow* window) {
    if (window != focused_) {
        focusedRefreshed_.disconnect();
        focusedHidden_.disconnect();
        focused_ = window;
        auto& commands = window ? window->commands() : withoutWindow_;
        // GIO replaces an action when another of the same name is added, so the previous commands
        // need no removal first.
        commands.addTo(application_);
        focusedRefreshed_ = commands.signalRefreshed().connect([this] { refresh(); });
        // The application may already have a window of its own in front of a closed one.
        if (window) focusedHidden_ = window->signal_hide().connect([this] { followActiveWindow(); });
    }
    refresh();
}

// The prompt item reads as the window in front asks.
void ReaderMenuBar::refresh() {
    const auto* prompt = findReaderCommandItem("copy-prompt");
    const auto promptTitle = title(*prompt, focused_ ? focused_->commands().model() : nullptr);
    // An unchanged title leaves the menu alone. Otherwise the old item goes before the new one is
    // inserted at the same index, so the items around it keep their places and the stored position
    // stays valid.
    if (promptSection_ && promptTitle != promptTitle_) {
        promptTitle_ = promptTitle;
        promptSection_->remove(promptPosition_);
        promptSection_->insert_item(promptPosition_, menuItem(promptTitle, *prompt));
    }
}

} // namespace quiverleaf
