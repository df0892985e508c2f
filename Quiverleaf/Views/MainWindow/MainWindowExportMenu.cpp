// The export menu: the command table's copy and export items, titled for the shown report, and a note on what an
// export holds.
#include "Quiverleaf/Views/MainWindow/MainWindow.h"
#include "Quiverleaf/Views/MainWindow/MainWindowSupport.h"

#include <giomm/menu.h>
#include <gtkmm/label.h>
#include <gtkmm/popovermenu.h>

#include "Quiverleaf/Model/Reader/ReaderCommands.h"
#include "Quiverleaf/Model/Reader/ReaderModelTexts.h"
#include "Quiverleaf/Views/Foundation/Accessibility.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"

namespace quiverleaf {
namespace {

using MainWindowSupport::tr;

// The export menu's note on what an export holds.
constexpr const char* kExportNoteID = "export-note";
constexpr int kExportNoteWidth = 34;

} // namespace

void MainWindow::rebuildExportMenu() {
    auto menu = Gio::Menu::create();
    for (const auto& items : readerExportMenu()) {
        auto section = Gio::Menu::create();
        for (const auto* item : items) section->append(title(*item, model_.get()), detailedActionName(*item));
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
        Accessibility::nameMenu(*popover, tr("Copy and export"));
        auto* text = Gtk::make_managed<Gtk::Label>(tr(std::string(kExportMessage)));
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
