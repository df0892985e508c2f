/*
 * Keeps one table of the application's commands and answers what surrounding code asks about an
 * entry: its action name, title, state, whether it is enabled, and what running it does. The table
 * is built on first use and then stays unchanged, so the lookup and the export menu can hand out
 * pointers into it. The other functions switch on the entry's command and read the current model,
 * which may be null when no window is there. Running a command repeats the enabled check before it
 * touches the model or the context's callbacks.
 */
#include "Quiverleaf/Model/Reader/ReaderCommands.h"

#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Model/Reader/ReaderModel.h"

namespace quiverleaf {
namespace {

using Origin = quiverbed::ResponseProvenance::Origin;
using C = ReaderCommand;
using M = ReaderMenu;
using K = ReaderCommandKind;

// A null snapshot has no origin and gives false. A negated call is therefore true for a missing
// page, so callers that need a page test for it separately.
bool hasOrigin(const ReaderModel::Snapshot& snapshot, Origin origin) {
    return snapshot && snapshot->provenance.origin == origin;
}

// The items that open a window or act on the application work without a main window.
bool needsModel(ReaderCommand command) {
    switch (command) {
        case C::newWindow:
        case C::closeWindow:
        case C::quit:
        case C::settings:
        case C::help:
        case C::privacyCredits:
        case C::about: return false;
        // A command added to the enum without a case above counts as a window command: it gets the
        // "win." prefix and does nothing without a model.
        default: return true;
    }
}

std::vector<ReaderCommandItem> makeItems() {
    std::vector<ReaderCommandItem> items = {
        {C::newWindow, "new-window", "New Window", "<Control>n", M::file, 0, {}},
        {C::openHTMLFile, "open-file", "Open HTML File…", "<Control>o", M::file, 0, {}},
        {C::exportMarkdown, "export-markdown", "Export Markdown…", "", M::file, 1, {}},
        {C::exportJSON, "export-json", "Export JSON…", "", M::file, 1, {}},
        {C::closeWindow, "close-window", "Close Window", "<Control>w", M::file, 2, {}},
        {C::quit, "quit", "Quit", "<Control>q", M::file, 2, {}},

        {C::copyMarkdown, "copy-markdown", "Copy Markdown", "", M::edit, 0, {}},
        {C::copyJSON, "copy-json", "Copy JSON", "", M::edit, 0, {}},
        {C::copyPrompt, "copy-prompt", "Copy Fix Prompt", "", M::edit, 0, {}},
        {C::find, "find", "Find…", "<Control>f", M::edit, 1, {}},
        {C::settings, "settings", "Settings…", "<Control>comma", M::edit, 2, {}},

        {C::openLocation, "open-location", "Open Location…", "<Control>l", M::navigate, 0, {}},
        {C::back, "back", "Back", "<Control>bracketleft", M::navigate, 0, {}, "<Alt>Left"},
        {C::forward, "forward", "Forward", "<Control>bracketright", M::navigate, 0, {}, "<Alt>Right"},
        {C::reload, "reload", "Reload", "<Control>r", M::navigate, 0, {}},
        {C::stopLoading, "stop-loading", "Stop Loading", "<Control>period", M::navigate, 0, {}},
        {C::toggleBookmark, "toggle-bookmark", "Toggle Bookmark", "<Control>d", M::navigate, 1, {}},
    };
    // Indexed by the numeric value of ReaderPane, so the order must follow the enum: value 0 takes
    // "pane-overview", value 7 "pane-improvements". The index is not checked, so a new pane needs
    // its entry here as well.
    static constexpr std::array<std::string_view, 8> kPaneActions = {
        "pane-overview", "pane-content", "pane-outline", "pane-links",
        "pane-images",   "pane-schema",  "pane-access",  "pane-improvements"};
    for (ReaderPane pane : kAllReaderPanes) {
        // The pane entries share one command and differ in their pane. Setting it here is what
        // lets perform dereference item.pane for selectPane.
        items.push_back({C::selectPane, kPaneActions[static_cast<std::size_t>(pane)], titleKey(pane), "", M::inspect, 0,
                         pane});
    }
    // The last four of these entries belong to no menu. They are in the table all the same, so
    // that lookup by name, enabling and running work for them as for menu entries.
    items.insert(items.end(), {
        {C::toggleSourceInspector, "toggle-source-inspector", "Toggle Source Inspector", "<Control><Alt>i",
         M::inspect, 1, {}, {}, K::toggle},
        {C::help, "help", "Quiverleaf Help", "", M::help, 0, {}},
        {C::privacyCredits, "privacy-credits", "Privacy & Credits…", "", M::help, 1, {}},
        {C::about, "about", "About Quiverleaf", "", M::help, 2, {}},
        {C::viewMode, "view-mode", "View", "", std::nullopt, 0, {}, {}, K::choice},
        {C::javaScript, "javascript", "JavaScript", "", std::nullopt, 0, {}, {}, K::toggle},
        {C::originalHTML, "original-html", "Original HTML", "", std::nullopt, 0, {}},
        {C::lighthouse, "lighthouse", "Lighthouse", "", std::nullopt, 0, {}},
    });
    return items;
}

} // namespace

const std::vector<ReaderCommandItem>& readerCommandItems() {
    // Built once, on the first call. Pointers to the entries are kept elsewhere, so the vector
    // must not grow or be rebuilt afterwards.
    static const std::vector<ReaderCommandItem> items = makeItems();
    return items;
}

// The first match wins, so action names have to be unique in the table. An unknown name gives
// null.
const ReaderCommandItem* findReaderCommandItem(std::string_view action) {
    for (const auto& item : readerCommandItems()) {
        if (item.action == action) return &item;
    }
    return nullptr;
}

const std::vector<ReaderMenuDescription>& readerMenus() {
    static const std::vector<ReaderMenuDescription> menus = {
        {M::file, "File"}, {M::edit, "Edit"}, {M::navigate, "Navigate"}, {M::inspect, "Inspect"}, {M::help, "Help"}};
    return menus;
}

bool isWindowCommand(const ReaderCommandItem& item) { return needsModel(item.command); }

// "quit" becomes "app.quit" and "reload" becomes "win.reload".
std::string detailedActionName(const ReaderCommandItem& item) {
    return (isWindowCommand(item) ? "win." : "app.") + std::string(item.action);
}

const std::vector<std::vector<const ReaderCommandItem*>>& readerExportMenu() {
    static const std::vector<std::vector<const ReaderCommandItem*>> menu = [] {
        const auto items = [](std::initializer_list<std::string_view> actions) {
            std::vector<const ReaderCommandItem*> section;
            // The lookup result is stored unchecked, so the names below must match actions in
            // makeItems exactly; a misspelt one would put a null pointer into the menu.
            for (const auto action : actions) section.push_back(findReaderCommandItem(action));
            return section;
        };
        return std::vector{items({"copy-prompt"}), items({"copy-markdown", "copy-json"}),
                           items({"export-markdown", "export-json"})};
    }();
    return menu;
}

// Commands without a case count as enabled even when the model is null, among them find and
// selectPane. The null check for those is left to perform.
bool isEnabled(const ReaderCommandItem& item, const ReaderModel* model) {
    switch (item.command) {
        case C::exportMarkdown:
        case C::exportJSON:
        case C::copyMarkdown:
        case C::copyJSON:
        case C::copyPrompt:
        case C::toggleSourceInspector: return model && model->hasReaderSnapshot();
        case C::back: return model && model->canGoBack();
        case C::forward: return model && model->canGoForward();
        case C::reload:
            // Reloading needs a shown page that did not come from a local file. With no original
            // snapshot the origin test passes, and snapshot() decides. While a load is running
            // this is off and stopLoading is on.
            return model && !hasOrigin(model->originalSnapshot(), Origin::localFixture) && model->snapshot() &&
                   !model->isBusy();
        case C::stopLoading: return model && model->isBusy();
        case C::toggleBookmark:
            // The origin is taken from the original page, so the command stays available while a
            // rendered capture of a fetched page is shown.
            return model && model->browserMode() == BrowserMode::reader &&
                   hasOrigin(model->originalSnapshot(), Origin::http);
        // Both views need a page fetched from the web; a local file has no styling to show nor scripts to run.
        case C::viewMode:
        case C::javaScript:
            return model && model->originalSnapshot() && !hasOrigin(model->originalSnapshot(), Origin::localFixture);
        case C::lighthouse:
            return model && model->hasReaderSnapshot() &&
                   !hasOrigin(model->originalSnapshot(), Origin::localFixture);
        default: return true;
    }
}

std::string title(const ReaderCommandItem& item, const ReaderModel* model) {
    if (item.command == C::copyPrompt) {
        // The review wording appears only when a model is there and has no issues; without a model
        // the title stays "Copy Fix Prompt".
        return L10n::string(model && model->reviewIssues().empty() ? "Copy Review Prompt" : "Copy Fix Prompt");
    }
    // Pane entries take their title from the pane itself, not from the key stored in the table.
    if (item.pane) return localizedTitle(*item.pane);
    return L10n::string(std::string(item.titleKey));
}

void toggleBookmark(ReaderModel& model, BookmarkStore& bookmarks) {
    if (!model.snapshot()) return;
    // The original is preferred because the store ignores rendered captures: passing the shown
    // capture would change nothing. The shown page serves when there is no original.
    bookmarks.toggle(model.originalSnapshot() ? *model.originalSnapshot() : *model.snapshot());
}

// The kind of value follows the command: text for the view mode, a bool for the two toggles, and
// an empty state for the rest. Without a model the view mode reads as reader and both toggles as
// off.
ReaderCommandState state(const ReaderCommandItem& item, const ReaderModel* model) {
    switch (item.command) {
        case C::viewMode: return std::string(rawValue(model ? model->browserMode() : BrowserMode::reader));
        case C::javaScript: return model && model->javaScriptEnabled();
        case C::toggleSourceInspector: return model && model->inspector();
        default: return std::monostate();
    }
}

void perform(const ReaderCommandItem& item, const ReaderCommandContext& context, const std::string& option) {
    ReaderModel* model = context.model;
    // Both tests are needed, since isEnabled accepts some window commands without a model. Past
    // this line the window commands may use the model freely, while the application commands may
    // still run with a null one and use just the context.
    if ((needsModel(item.command) && !model) || !isEnabled(item, model)) return;
    const auto open = [&](const char* identifier) {
        // The context's callbacks are optional; a command whose callback is not set does nothing.
        if (context.openWindow) context.openWindow(identifier);
    };
    // There is no default case, so a compiler that checks enum switches can point out a command
    // that was left out.
    switch (item.command) {
        case C::newWindow:
            if (context.newWindow) context.newWindow();
            break;
        case C::closeWindow:
            if (context.closeWindow) context.closeWindow();
            break;
        case C::quit:
            if (context.quit) context.quit();
            break;
        case C::settings: open(kSettingsWindowID); break;
        case C::help: open(kHelpWindowID); break;
        case C::privacyCredits: open(kPrivacyCreditsWindowID); break;
        case C::about: open(kAboutWindowID); break;
        case C::openHTMLFile: model->openLocalHTMLFile(); break;
        // The flag picks the format, here and for copying: true for Markdown, false for JSON.
        case C::exportMarkdown: model->exportReport(true); break;
        case C::exportJSON: model->exportReport(false); break;
        case C::copyMarkdown: model->copyExport(true); break;
        case C::copyJSON: model->copyExport(false); break;
        case C::copyPrompt: model->copyFixPrompt(); break;
        case C::find: model->showFind(); break;
        case C::openLocation: model->focusAddressField(); break;
        // The argument is a step through the history, negative for back. isEnabled has already
        // confirmed that there is a page in that direction.
        case C::back: model->navigateHistory(-1); break;
        case C::forward: model->navigateHistory(1); break;
        case C::reload: model->reload(); break;
        case C::stopLoading: model->stopLoading(); break;
        case C::toggleBookmark:
            if (context.bookmarks) toggleBookmark(*model, *context.bookmarks);
            break;
        case C::selectPane: model->selectPane(*item.pane); break;
        case C::toggleSourceInspector: model->toggleInspector(); break;
        case C::viewMode:
            // The option matters to this command alone. Text that names no mode is ignored, and
            // choosing the current mode again does not set it a second time.
            if (const auto mode = browserModeFromRawValue(option); mode && *mode != model->browserMode()) {
                model->setBrowserMode(*mode);
            }
            break;
        // Flips the model's current value, so running it twice restores the setting.
        case C::javaScript: model->setJavaScriptEnabled(!model->javaScriptEnabled()); break;
        case C::originalHTML: model->showOriginalHTML(); break;
        // isEnabled does not itself test the original snapshot for null, so that is done here
        // before its URL is read.
        case C::lighthouse:
            // The audit is always of the original page, also while its rendered capture is on display.
            if (model->originalSnapshot() && context.openLighthouse) {
                context.openLighthouse(model->originalSnapshot()->provenance.finalURL);
            }
            break;
    }
}

} // namespace quiverleaf
