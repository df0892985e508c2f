#include "Quiverleaf/Views/MainWindow/ReaderMenuBar.h"

#include <giomm/menuitem.h>

#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Model/Reader/ReaderModel.h"
#include "Quiverleaf/Views/MainWindow/MainWindow.h"

namespace quiverleaf {
namespace {

using Group = ReaderModel::Group;

Glib::RefPtr<Gio::MenuItem> menuItem(const std::string& title, std::string_view action) {
    return Gio::MenuItem::create(title, "app." + std::string(action));
}

} // namespace

ReaderMenuBar::ReaderMenuBar(Gtk::Application& application, BookmarkStore& bookmarks, Hooks hooks)
    : application_(application), bookmarks_(bookmarks), hooks_(std::move(hooks)), bar_(Gio::Menu::create()) {
    for (const auto& item : readerCommandItems()) {
        auto action = Gio::SimpleAction::create(std::string(item.action));
        action->signal_activate().connect([this, entry = &item](const Glib::VariantBase&) {
            perform(*entry, {focused_ ? &focused_->model() : nullptr, &bookmarks_, hooks_.openWindow,
                             hooks_.newWindow, hooks_.quit, hooks_.closeWindow});
        });
        application_.add_action(action);
        if (!item.accelerator.empty()) {
            std::vector<Glib::ustring> accelerators = {std::string(item.accelerator)};
            if (!item.alternativeAccelerator.empty()) accelerators.push_back(std::string(item.alternativeAccelerator));
            application_.set_accels_for_action("app." + std::string(item.action), accelerators);
        }
        entries_.push_back({&item, action});
    }

    for (const auto& menu : readerMenus()) {
        auto submenu = Gio::Menu::create();
        Glib::RefPtr<Gio::Menu> section;
        int sectionNumber = -1;
        for (const auto& item : readerCommandItems()) {
            if (item.menu != menu.menu) continue;
            if (!section || item.section != sectionNumber) {
                section = Gio::Menu::create();
                submenu->append_section(section);
                sectionNumber = item.section;
            }
            if (item.command == ReaderCommand::copyPrompt) {
                promptSection_ = section;
                promptPosition_ = section->get_n_items();
                promptTitle_ = title(item, nullptr);
            }
            section->append_item(menuItem(title(item, nullptr), item.action));
        }
        bar_->append_submenu(L10n::string(std::string(menu.titleKey)), submenu);
    }
    application_.set_menubar(bar_);

    activeWindow_ = application_.property_active_window().signal_changed().connect([this] { followActiveWindow(); });
    followActiveWindow();
}

ReaderMenuBar::~ReaderMenuBar() {
    for (const auto& entry : entries_) application_.remove_action(std::string(entry.item->action));
    activeWindow_.disconnect();
    activeShown_.disconnect();
    focusedHidden_.disconnect();
    for (auto& connection : modelConnections_) connection.disconnect();
}

void ReaderMenuBar::followActiveWindow() {
    activeShown_.disconnect();
    auto* window = dynamic_cast<ReaderView*>(application_.get_active_window());
    // A new window is the active one before it shows, and a closed one may stay so until it is gone: neither takes
    // the commands until it shows.
    if (window && !window->get_visible()) {
        activeShown_ = window->signal_show().connect([this] { followActiveWindow(); });
        window = nullptr;
    }
    focus(window);
}

void ReaderMenuBar::focus(ReaderView* window) {
    if (window != focused_) {
        for (auto& connection : modelConnections_) connection.disconnect();
        modelConnections_.clear();
        focusedHidden_.disconnect();
        focused_ = window;
        if (window) {
            // The groups the enabled rules and the prompt title read.
            for (Group group : {Group::report, Group::original, Group::mode, Group::loading, Group::history,
                                Group::browser}) {
                modelConnections_.push_back(window->model().signal(group).connect([this] { refresh(); }));
            }
            // The application may already have a window of its own in front of a closed one.
            focusedHidden_ = window->signal_hide().connect([this] { followActiveWindow(); });
        }
    }
    refresh();
}

void ReaderMenuBar::refresh() {
    const ReaderModel* model = focused_ ? &focused_->model() : nullptr;
    for (auto& entry : entries_) {
        const bool enabled = isEnabled(*entry.item, model);
        if (entry.action->get_enabled() != enabled) entry.action->set_enabled(enabled);
    }
    const auto* prompt = findReaderCommandItem("copy-prompt");
    const auto promptTitle = title(*prompt, model);
    if (promptSection_ && promptTitle != promptTitle_) {
        promptTitle_ = promptTitle;
        promptSection_->remove(promptPosition_);
        promptSection_->insert_item(promptPosition_, menuItem(promptTitle, prompt->action));
    }
}

} // namespace quiverleaf
