// The commands of the application and its main windows: the menu bar's menus, sections and items with their
// shortcuts, the main window's own controls that are commands too (the view mode, the JavaScript switch, ...), when
// each is enabled, what state it holds and what it does. A window command acts on the reader model of its window;
// with no main window, the commands that need a page are disabled and the others do nothing, except those that open
// the application's windows.
//
// Toolkit-free: the application's and the windows' actions, and the menu bar, are built from this table.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Quiverleaf/Model/Reader/Bookmarks.h"
#include "Quiverleaf/Model/Report/ReaderPane.h"

namespace quiverleaf {

class ReaderModel;

// The application's single windows, opened by identifier; each is raised when already open.
inline constexpr const char* kPrivacyCreditsWindowID = "privacy-credits";
inline constexpr const char* kHelpWindowID = "help";
inline constexpr const char* kAboutWindowID = "about";
inline constexpr const char* kSettingsWindowID = "settings";

enum class ReaderMenu { file, edit, navigate, inspect, help };

enum class ReaderCommand {
    // The application's own items.
    newWindow,
    closeWindow,
    quit,
    settings,
    // File
    openHTMLFile,
    exportMarkdown,
    exportJSON,
    // Edit
    copyMarkdown,
    copyJSON,
    copyPrompt,
    find,
    // Navigate
    openLocation,
    back,
    forward,
    reload,
    stopLoading,
    toggleBookmark,
    // Inspect
    selectPane,
    toggleSourceInspector,
    // Help
    help,
    privacyCredits,
    about,
    // The main window's mode bar, in no menu.
    viewMode,
    javaScript,
    originalHTML,
    lighthouse,
};

// What a command holds besides acting: nothing, a switch that is on or off, or one of several named options.
enum class ReaderCommandKind { plain, toggle, choice };

struct ReaderCommandItem {
    ReaderCommand command;
    // The action's name, without its "app." or "win." prefix.
    std::string_view action;
    // The English key of the title; the prompt item's title depends on the focused model (see title()).
    std::string_view titleKey;
    // A GTK accelerator; empty for none. Ctrl stands for Command, Alt for Option.
    std::string_view accelerator;
    // None for a control of the main window that no menu shows.
    std::optional<ReaderMenu> menu;
    // Items of one menu with the same section are grouped between dividers.
    int section;
    // The pane of a selectPane item.
    std::optional<ReaderPane> pane;
    // A second accelerator that does the same, as the desktop's own convention for the command; empty for none.
    std::string_view alternativeAccelerator = {};
    ReaderCommandKind kind = ReaderCommandKind::plain;
};

// Every item, menu by menu in the order shown, then the main window's controls that no menu shows.
const std::vector<ReaderCommandItem>& readerCommandItems();
const ReaderCommandItem* findReaderCommandItem(std::string_view action);

// The menus in the order of the bar, with their title keys.
struct ReaderMenuDescription {
    ReaderMenu menu;
    std::string_view titleKey;
};
const std::vector<ReaderMenuDescription>& readerMenus();

// A window command acts on its main window's model and is one action of that window; the others act on the
// application and are the application's.
bool isWindowCommand(const ReaderCommandItem& item);
// The name a menu item or a control gives the item's action: "win.back" for a window command, "app.quit" otherwise.
std::string detailedActionName(const ReaderCommandItem& item);

// The main window's menu of copies and exports, section by section: the prompt, the copies, the exports. Its items
// are the table's, with their titles and actions.
const std::vector<std::vector<const ReaderCommandItem*>>& readerExportMenu();

// What the items act on. `model` is the focused main window's model, or none.
struct ReaderCommandContext {
    ReaderModel* model = nullptr;
    BookmarkStore* bookmarks = nullptr;
    std::function<void(const std::string& identifier)> openWindow;
    std::function<void()> newWindow;
    std::function<void()> quit;
    // Closes the window in front, whichever kind it is.
    std::function<void()> closeWindow;
    // Opens the Lighthouse sheet for the page at this address over the model's window.
    std::function<void(const std::string& url)> openLighthouse;
};

// Whether the item can be chosen now; `model` is the focused main window's, or none.
bool isEnabled(const ReaderCommandItem& item, const ReaderModel* model);
// The title in the interface language: "Copy Review Prompt" exactly when a model is focused and its page has no
// review issue, otherwise "Copy Fix Prompt"; every other item's title is its key looked up.
std::string title(const ReaderCommandItem& item, const ReaderModel* model);
// A toggle's state is whether it is on, a choice's the raw value of the option in force; a plain item has none.
// Without a model a toggle is off and the view is the reading one, as in a new window.
using ReaderCommandState = std::variant<std::monostate, bool, std::string>;
ReaderCommandState state(const ReaderCommandItem& item, const ReaderModel* model);
// Runs the item; a disabled one, or one that needs a model while none is focused, does nothing. A toggle turns over,
// a choice takes the option named by `option` (choosing the option in force does nothing).
void perform(const ReaderCommandItem& item, const ReaderCommandContext& context, const std::string& option = {});

// The bookmark item's action: the page as fetched, also while its rendered capture is on display.
void toggleBookmark(ReaderModel& model, BookmarkStore& bookmarks);

} // namespace quiverleaf
