#include "Quiverleaf/Views/MainWindow/MainToolbar.h"

#include <giomm/menu.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/popovermenu.h>

#include "Quiverleaf/Model/Reader/ReaderCommands.h"
#include "Quiverleaf/Model/Reader/ReaderModelTexts.h"
#include "Quiverleaf/Views/Foundation/AccessibleMenus.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"
#include "Quiverleaf/Views/Foundation/WidthClamp.h"
#include "Quiverleaf/Model/Localization/AppLocalization.h"

namespace quiverleaf {
namespace {


// The address bar takes the width the toolbar leaves it, between these.
constexpr int kAddressBarMinimumWidth = 240;
constexpr int kAddressBarMaximumWidth = 640;

// The export menu's note on what an export holds.
constexpr const char* kExportNoteID = "export-note";
constexpr int kExportNoteWidth = 34;

void setIcon(Gtk::Button& button, const char* icon, const std::string& tooltip) {
    button.set_icon_name(icon);
    button.set_tooltip_text(tooltip);
}

} // namespace

MainToolbar::MainToolbar(ReaderModel& model, const BookmarkStore& bookmarks)
    : model_(model), bookmarks_(bookmarks), addressBar_(Gtk::make_managed<AddressBar>(model)) {
    setIcon(back_, "go-previous-symbolic", L10n::string("Back (Ctrl+[)"));
    setIcon(forward_, "go-next-symbolic", L10n::string("Forward (Ctrl+])"));
    Accessibility::setName(back_, L10n::string("Back"));
    Accessibility::setName(forward_, L10n::string("Forward"));
    back_.set_action_name("win.back");
    forward_.set_action_name("win.forward");
    auto* history = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 0);
    history->add_css_class("linked");
    history->append(back_);
    history->append(forward_);
    pack_start(*history);

    addressBar_->set_size_request(kAddressBarMinimumWidth, -1);
    addressBar_->set_hexpand(true);
    auto* clamp = Gtk::make_managed<WidthClamp>(*addressBar_, kAddressBarMaximumWidth);
    clamp->set_hexpand(true);
    set_title_widget(*clamp);

    setIcon(bookmark_, "non-starred-symbolic", L10n::string("Toggle bookmark (Ctrl+D)"));
    Accessibility::setName(bookmark_, L10n::string("Toggle bookmark"));
    bookmark_.set_action_name("win.toggle-bookmark");
    exportMenu_.set_icon_name("document-send-symbolic");
    exportMenu_.set_tooltip_text(L10n::string("Copy or export report"));
    Accessibility::setName(exportMenu_, L10n::string("Export"));
    inspector_.set_icon_name("view-dual-symbolic");
    inspector_.set_tooltip_text(L10n::string("Source inspector (Ctrl+Alt+I)"));
    Accessibility::setName(inspector_, L10n::string("Source inspector"));
    inspector_.set_action_name("win.toggle-source-inspector");
    pack_end(inspector_);
    pack_end(exportMenu_);
    pack_end(bookmark_);
    exportMenu_.set_create_popup_func([this] { rebuildExportMenu(); });
}

void MainToolbar::update() {
    addressBar_->updateBusy();
    // The state follows the shown page, while the toggle acts on the original it came from.
    const auto& shown = model_.snapshot();
    const bool marked = shown && bookmarks_.contains(shown->provenance.finalURL);
    bookmark_.set_icon_name(marked ? "starred-symbolic" : "non-starred-symbolic");
    // A new symbol labels the button again.
    Accessibility::setName(bookmark_, L10n::string("Toggle bookmark"));
    exportMenu_.set_sensitive(model_.hasReaderSnapshot());
}

// The command table's copy and export items, titled for the shown report, and a note on what an export holds.
void MainToolbar::rebuildExportMenu() {
    auto menu = Gio::Menu::create();
    for (const auto& items : readerExportMenu()) {
        auto section = Gio::Menu::create();
        for (const auto* item : items) section->append(title(*item, &model_), detailedActionName(*item));
        menu->append_section(section);
    }
    // Where the user chooses an export, the note on what it holds: the desktop's file chooser has no room for it.
    auto note = Gio::Menu::create();
    auto noteItem = Gio::MenuItem::create("", "");
    noteItem->set_attribute_value("custom", Glib::Variant<Glib::ustring>::create(kExportNoteID));
    note->append_item(noteItem);
    menu->append_section(note);
    exportMenu_.set_menu_model(menu);
    if (auto* popover = dynamic_cast<Gtk::PopoverMenu*>(exportMenu_.get_popover())) {
        Accessibility::nameMenu(*popover, L10n::string("Copy and export"));
        auto* text = Gtk::make_managed<Gtk::Label>(L10n::string(std::string(kExportMessage)));
        text->set_wrap(true);
        text->set_max_width_chars(kExportNoteWidth);
        text->set_width_chars(kExportNoteWidth);
        text->set_xalign(0);
        text->add_css_class(ViewStyle::kSecondaryClass);
        text->add_css_class("caption");
        text->set_margin(6);
        popover->add_child(*text, kExportNoteID);
    }
}

} // namespace quiverleaf
