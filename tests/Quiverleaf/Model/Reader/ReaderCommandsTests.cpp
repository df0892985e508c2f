/*
 * Checks the reader's command table and what its items do: their menus, titles, shortcuts, enabled
 * rules, switch states and effects. The tests find an item by its action string or walk the whole
 * table, then hand it to title, isEnabled, state or perform together with a model pointer, which
 * is null when no main window is focused. A ReaderModelHarness supplies the model, and settle() is
 * called before a test checks what started work has brought. Effects outside the model go through
 * callbacks to a Recorder, which keeps them for comparison.
 */
#include "Quiverleaf/Model/Reader/ReaderCommands.h"

#include <fstream>
#include <functional>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "Quiverleaf/Support/MemorySettingsStore.h"
#include "Quiverleaf/Support/ReaderModelHarness.h"
#include "Quiverleaf/Support/TemporaryDirectory.h"

namespace quiverleaf {
namespace ReaderCommandsTests {

using namespace quiverbed;
using testing::ReaderModelHarness;

constexpr const char* kFirst = "https://example.com/first";
// Differs from kFirst, so visiting both gives the history two pages to go back and forward
// between.
constexpr const char* kSecond = "https://example.com/second";

// Throws on an unknown action, so a misspelt or renamed one fails the test with its name instead
// of dereferencing null.
const ReaderCommandItem& item(std::string_view action) {
    const auto* found = findReaderCommandItem(action);
    if (!found) throw std::invalid_argument("no item " + std::string(action));
    return *found;
}

// The bar as a reader sees it: one line per menu, sections parted by " / ".
std::string describeBar(const ReaderModel* model) {
    std::string text;
    for (const auto& menu : readerMenus()) {
        text += std::string(menu.titleKey) + ":";
        // -1 means that no item of this menu has been written yet, so it must not be a section
        // number used in the table.
        int section = -1;
        for (const auto& entry : readerCommandItems()) {
            if (entry.menu != menu.menu) continue;
            // The item is compared with the one before it in the same menu. In File, New Window
            // follows the colon with a space, Open HTML File… shares its section and gets " | ",
            // and Export Markdown… starts another and gets " / ". A section's items must stand
            // together in the table, or it would be parted more than once.
            text += section == -1 ? " " : section != entry.section ? " / " : " | ";
            section = entry.section;
            text += title(entry, model);
        }
        text += "\n";
    }
    return text;
}

TEST(ReaderCommands, MenusSectionsAndTitlesInTheirOrder) {
    // Items such as view-mode and lighthouse are in the table but in none of these lines, because
    // describeBar writes only items whose menu is in readerMenus().
    EXPECT_EQ(describeBar(nullptr),
              "File: New Window | Open HTML File… / Export Markdown… | Export JSON… / Close Window | Quit\n"
              "Edit: Copy Markdown | Copy JSON | Copy Fix Prompt / Find… / Settings…\n"
              "Navigate: Open Location… | Back | Forward | Reload | Stop Loading / Toggle Bookmark\n"
              "Inspect: Overview | Website Content | Outline | Links | Images | Schema | Access | What to improve"
              " / Toggle Source Inspector\n"
              "Help: Quiverleaf Help / Privacy & Credits… / About Quiverleaf\n");
}

// The main window's menu of copies and exports is made of the table's items, with their actions and titles.
TEST(ReaderCommands, ExportMenuHoldsTheTablesCopyAndExportItems) {
    const auto describe = [](const ReaderModel* model) {
        std::string text;
        // Uses the separators of describeBar, and adds each item's detailed action name in
        // brackets after its title.
        for (const auto& section : readerExportMenu()) {
            if (!text.empty()) text += " / ";
            for (std::size_t index = 0; index < section.size(); ++index) {
                text += (index ? " | " : "") + title(*section[index], model) + " (" +
                        detailedActionName(*section[index]) + ")";
            }
        }
        return text;
    };
    EXPECT_EQ(describe(nullptr), "Copy Fix Prompt (win.copy-prompt) / Copy Markdown (win.copy-markdown) | Copy JSON "
                                 "(win.copy-json) / Export Markdown… (win.export-markdown) | Export JSON… "
                                 "(win.export-json)");
    ReaderModelHarness harness(JavaScript::off);
    ASSERT_TRUE(harness.model->reviewIssues().empty());
    // The first item of the first section is copy-prompt, as the text above shows. Its title
    // changes once there is a model without issues, so the menu's titles have to be asked for per
    // model.
    EXPECT_EQ(title(*readerExportMenu().front().front(), harness.model.get()), "Copy Review Prompt");
    // Quit belongs to the application and has the prefix app, where the copies and exports above
    // have win.
    EXPECT_EQ(detailedActionName(item("quit")), "app.quit");
}

TEST(ReaderCommands, ShortcutsUseCtrlForCommandAndAltForOption) {
    // Whole maps are compared below, so an item that gains a shortcut fails the test just as one
    // that loses it does.
    const std::map<std::string_view, std::string_view> expected = {
        {"new-window", "<Control>n"},
        {"close-window", "<Control>w"},
        {"quit", "<Control>q"},
        {"settings", "<Control>comma"},
        {"open-file", "<Control>o"},
        {"find", "<Control>f"},
        {"open-location", "<Control>l"},
        {"back", "<Control>bracketleft"},
        {"forward", "<Control>bracketright"},
        {"reload", "<Control>r"},
        {"stop-loading", "<Control>period"},
        {"toggle-bookmark", "<Control>d"},
        {"toggle-source-inspector", "<Control><Alt>i"},
    };
    // The desktop's own keys besides.
    const std::map<std::string_view, std::string_view> alternatives = {
        {"back", "<Alt>Left"},
        {"forward", "<Alt>Right"},
    };
    std::map<std::string_view, std::string_view> actual, actualAlternatives;
    std::set<std::string_view> actions;
    for (const auto& entry : readerCommandItems()) {
        // insert gives false in second for an action already seen. Actions must be unique because
        // item() looks up by action alone, and because the maps here would keep only the last
        // shortcut of two items sharing one.
        EXPECT_TRUE(actions.insert(entry.action).second) << "two items share " << entry.action;
        if (!entry.accelerator.empty()) actual[entry.action] = entry.accelerator;
        if (!entry.alternativeAccelerator.empty()) actualAlternatives[entry.action] = entry.alternativeAccelerator;
    }
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(actualAlternatives, alternatives);
}

// The states of the focused window the enabled rules tell apart.
struct FocusedState {
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    std::function<void(ReaderModelHarness&)> prepare;  // none: no main window is focused
    // The complete set: an item not named here is expected to be enabled.
    std::set<std::string_view> disabled;
};

// What is disabled both without a main window and in a window that has loaded nothing. Items not
// listed, such as find and open-location, count as enabled even with a null model.
const std::set<std::string_view> kPageBound = {
    "export-markdown", "export-json", "copy-markdown",   "copy-json",          "copy-prompt",
    "back",            "forward",     "reload",          "stop-loading",       "toggle-bookmark",
    "toggle-source-inspector", "view-mode", "javascript", "lighthouse"};

void openLocalFile(ReaderModelHarness& harness) {
    // Static, so one directory serves every call and is still there after the function returns.
    static const testing::TemporaryDirectory directory("reader-commands");
    const auto file = directory.path() / "page.html";
    // The stream is a temporary that ends with this statement, so the file is written out and
    // closed before the model is told to read it.
    std::ofstream(file) << "<title>Local</title><main><h1>Local</h1></main>";
    harness.model->inspectLocalHTMLFile(file);
    harness.settle();
}

class ReaderCommandsEnabled : public ::testing::TestWithParam<FocusedState> {};

TEST_P(ReaderCommandsEnabled, FollowTheFocusedModel) {
    const auto& state = GetParam();
    ReaderModelHarness harness(JavaScript::off);
    const ReaderModel* model = nullptr;
    // A null prepare leaves the model pointer null, although the harness has a model. The empty
    // lambda of NewWindow is not null, so that state passes a real model with nothing loaded.
    if (state.prepare) {
        state.prepare(harness);
        model = harness.model.get();
    }
    std::set<std::string_view> disabled;
    for (const auto& entry : readerCommandItems()) {
        if (!isEnabled(entry, model)) disabled.insert(entry.action);
    }
    EXPECT_EQ(disabled, state.disabled);
}

INSTANTIATE_TEST_SUITE_P(
    States, ReaderCommandsEnabled,
    ::testing::Values(
        FocusedState{"NoMainWindow", nullptr, kPageBound},
        FocusedState{"NewWindow", [](auto&) {}, kPageBound},
        FocusedState{"FirstPageLoading", [](auto& h) { h.model->load(AbsoluteURL(kFirst)); }, [] {
                         // A first load under way differs from an empty window in one item: there
                         // is something to stop. The lambda is called on the spot and yields
                         // kPageBound without stop-loading.
                         auto set = kPageBound;
                         set.erase("stop-loading");
                         return set;
                     }()},
        FocusedState{"HTTPPage", [](auto& h) { h.visit(AbsoluteURL(kFirst)); },
                     {"back", "forward", "stop-loading"}},
        FocusedState{"SecondPageLoading",
                     [](auto& h) {
                         h.visit(AbsoluteURL(kFirst));
                         // No settle() follows, so the items are read while this load is under
                         // way: stop-loading is enabled and reload is not. Compare SecondPage,
                         // where the second visit has finished and back is enabled.
                         h.model->load(AbsoluteURL(kSecond));
                     },
                     {"back", "forward", "reload"}},
        FocusedState{"SecondPage",
                     [](auto& h) {
                         h.visit(AbsoluteURL(kFirst));
                         h.visit(AbsoluteURL(kSecond));
                     },
                     {"forward", "stop-loading"}},
        FocusedState{"BackAtTheFirstPage",
                     [](auto& h) {
                         h.visit(AbsoluteURL(kFirst));
                         h.visit(AbsoluteURL(kSecond));
                         // One step back from the second page to the first, so back and forward
                         // change places against SecondPage. settle() then lets the step finish,
                         // since a load under way would change reload and stop-loading.
                         h.model->navigateHistory(-1);
                         h.settle();
                     },
                     {"back", "stop-loading"}},
        FocusedState{"LocalFile", openLocalFile,
                     {"back", "forward", "reload", "stop-loading", "toggle-bookmark", "view-mode", "javascript",
                      "lighthouse"}},
        FocusedState{"LiveMode",
                     [](auto& h) {
                         h.visit(AbsoluteURL(kFirst));
                         // Live mode disables the copies, exports, bookmark, source inspector and
                         // lighthouse, but view-mode stays enabled so that the user can return to
                         // reading.
                         h.model->setBrowserMode(BrowserMode::live);
                         // Has to be cleared by hand: LiveModeLoading below leaves it alone after
                         // the same switch and finds the page loading.
                         h.browser->loading = false;
                         h.browser->back = true;  // the live page's own history
                     },
                     {"export-markdown", "export-json", "copy-markdown", "copy-json", "copy-prompt", "forward",
                      "stop-loading", "toggle-bookmark", "toggle-source-inspector", "lighthouse"}},
        FocusedState{"LiveModeLoading",
                     [](auto& h) {
                         h.visit(AbsoluteURL(kFirst));
                         h.model->setBrowserMode(BrowserMode::live);
                     },
                     {"export-markdown", "export-json", "copy-markdown", "copy-json", "copy-prompt", "back",
                      "forward", "reload", "toggle-bookmark", "toggle-source-inspector", "lighthouse"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Two things decide the title, whether there is a model and whether its issue list is empty. The
// list is asserted before each title that depends on it, so a change in the harness's pages fails
// at its cause.
TEST(ReaderCommands, PromptTitleReadsReviewOnlyForAFocusedPageWithoutIssues) {
    EXPECT_EQ(title(item("copy-prompt"), nullptr), "Copy Fix Prompt");
    ReaderModelHarness harness(JavaScript::off);
    ASSERT_TRUE(harness.model->reviewIssues().empty());
    EXPECT_EQ(title(item("copy-prompt"), harness.model.get()), "Copy Review Prompt");
    harness.visit(AbsoluteURL(kFirst));  // a bare page: no description, no canonical, ...
    ASSERT_FALSE(harness.model->reviewIssues().empty());
    EXPECT_EQ(title(item("copy-prompt"), harness.model.get()), "Copy Fix Prompt");
}

// Keeps what perform asks of the application and the window. The callbacks made by context() hold
// this, so a Recorder must outlive the contexts made from it.
struct Recorder {
    // The ids given to the open callback, in the order of the calls.
    std::vector<std::string> opened;
    int newWindows = 0;
    int quits = 0;
    int closes = 0;
    // The addresses the lighthouse item hands over, in order.
    std::vector<std::string> audited;

    ReaderCommandContext context(ReaderModel* model, BookmarkStore* bookmarks) {
        // Fills ReaderCommandContext by position, so the order must match its declaration. The
        // callbacks for new window, quit and close look alike, and swapping them would still
        // compile.
        return {model, bookmarks, [this](const std::string& id) { opened.push_back(id); },
                [this] { ++newWindows; }, [this] { ++quits; }, [this] { ++closes; },
                [this](const std::string& url) { audited.push_back(url); }};
    }
};

TEST(ReaderCommands, WithoutAMainWindowOnlyTheApplicationsItemsAct) {
    Recorder recorder;
    // Performs the whole table with neither model nor bookmarks, so each item must cope with both
    // being null. The ids expected next stand in table order.
    for (const auto& entry : readerCommandItems()) perform(entry, recorder.context(nullptr, nullptr));
    EXPECT_EQ(recorder.opened, (std::vector<std::string>{"settings", "help", "privacy-credits", "about"}));
    EXPECT_EQ(recorder.newWindows, 1);
    EXPECT_EQ(recorder.quits, 1);
    EXPECT_EQ(recorder.closes, 1);
}

TEST(ReaderCommands, ItemsActOnTheFocusedModel) {
    testing::MemorySettingsStore settings;
    BookmarkStore bookmarks(settings);
    ReaderModelHarness harness(JavaScript::off);
    auto& model = *harness.model;
    Recorder recorder;
    // Each call gets a fresh context but the same recorder, so the records add up over the whole
    // test.
    const auto run = [&](std::string_view action) { perform(item(action), recorder.context(&model, &bookmarks)); };

    run("back");  // disabled: nothing to go back to
    // perform itself must respect the enabled rule: a disabled item leaves no inspection behind.
    EXPECT_TRUE(harness.inspected.empty());
    harness.visit(AbsoluteURL(kFirst));
    harness.visit(AbsoluteURL(kSecond));
    run("back");
    harness.settle();
    // The window is now back on kFirst, the page that the bookmark and the audit further down are
    // checked against.
    EXPECT_EQ(model.history().index(), 0);

    // Only a change of the token counts, not its value.
    const auto focus = model.addressFocusToken();
    run("open-location");
    EXPECT_NE(model.addressFocusToken(), focus);
    run("find");
    EXPECT_TRUE(model.finding());
    run("toggle-source-inspector");
    EXPECT_TRUE(model.inspector());
    run("copy-markdown");
    harness.settle();
    ASSERT_TRUE(harness.clipboard->text.has_value());
    EXPECT_NE(harness.clipboard->text->find("#"), std::string::npos);

    // A pane item brings a live window back to reading.
    model.setBrowserMode(BrowserMode::live);
    // The return to reading also matters to the steps below, since toggle-bookmark and lighthouse
    // are disabled in live mode.
    run("pane-links");
    EXPECT_EQ(model.browserMode(), BrowserMode::reader);
    EXPECT_EQ(model.viewportSelection().pane(), ReaderPane::links);

    run("toggle-bookmark");
    ASSERT_EQ(bookmarks.bookmarks().size(), 1u);
    EXPECT_EQ(bookmarks.bookmarks()[0].url, AbsoluteURL(kFirst));
    // The same item removes the bookmark it added, as the page is already in the store.
    run("toggle-bookmark");
    EXPECT_TRUE(bookmarks.bookmarks().empty());
    EXPECT_TRUE(recorder.opened.empty());

    run("lighthouse");
    EXPECT_EQ(recorder.audited, std::vector<std::string>{kFirst});
}

// The window's switches hold the model's state, and act on it through the same commands.
TEST(ReaderCommands, StatefulItemsHoldAndSetTheModelsState) {
    ReaderModelHarness harness(JavaScript::off);
    auto& model = *harness.model;
    Recorder recorder;
    const auto run = [&](std::string_view action, const std::string& option = {}) {
        perform(item(action), recorder.context(&model, nullptr), option);
    };
    // Reads view mode, JavaScript and source inspector in this order. A choice holds the name of
    // its option in force, a toggle a bool.
    const auto states = [&] {
        return std::vector<ReaderCommandState>{state(item("view-mode"), &model), state(item("javascript"), &model),
                                               state(item("toggle-source-inspector"), &model)};
    };
    EXPECT_EQ(item("view-mode").kind, ReaderCommandKind::choice);
    EXPECT_EQ(item("javascript").kind, ReaderCommandKind::toggle);
    EXPECT_EQ(item("toggle-source-inspector").kind, ReaderCommandKind::toggle);
    // An ordinary item has no state, which is what a default ReaderCommandState stands for.
    EXPECT_EQ(state(item("back"), &model), ReaderCommandState());
    // Without a main window the switches stand as in a new one.
    EXPECT_EQ(state(item("view-mode"), nullptr), ReaderCommandState(std::string("reader")));
    EXPECT_EQ(state(item("javascript"), nullptr), ReaderCommandState(false));
    EXPECT_EQ(states(), (std::vector<ReaderCommandState>{std::string("reader"), false, false}));

    // These switches are disabled until a page is shown, so the visit has to come before the
    // commands.
    harness.visit(AbsoluteURL(kFirst));
    run("toggle-source-inspector");
    run("javascript");
    EXPECT_EQ(states(), (std::vector<ReaderCommandState>{std::string("reader"), true, true}));
    run("view-mode", "live");
    EXPECT_EQ(model.browserMode(), BrowserMode::live);
    run("view-mode", "sideways");  // no such option
    EXPECT_EQ(model.browserMode(), BrowserMode::live);
    run("view-mode", "reader");
    EXPECT_EQ(model.browserMode(), BrowserMode::reader);

    // Choosing the option in force announces nothing.
    int announced = 0;
    // Connected only after the mode changes above, so the count covers the next command alone. The
    // lambda refers to a local variable, and the connection is ended before the last command.
    auto counting = model.signal(ReaderModel::Group::mode).connect([&] { ++announced; });
    run("view-mode", "reader");
    EXPECT_EQ(announced, 0);
    counting.disconnect();

    run("original-html");
    // The javascript item had turned this on above, so the check shows that original-html turns it
    // off, without leaving reader mode.
    EXPECT_FALSE(model.javaScriptEnabled());
    EXPECT_EQ(model.browserMode(), BrowserMode::reader);
}

TEST(ReaderCommands, BookmarkIsThePageAsFetchedWhileItsCaptureIsShown) {
    testing::MemorySettingsStore settings;
    BookmarkStore bookmarks(settings);
    ReaderModelHarness harness(JavaScript::on);
    harness.visit(AbsoluteURL(kFirst));
    harness.deliverCapture(AbsoluteURL(kFirst), "<title>Rendered</title><main><h1>Rendered</h1></main>");
    harness.settle();
    // Makes sure that the capture is on screen; with the fetched page there, the title below would
    // prove nothing.
    ASSERT_EQ(harness.model->snapshot()->provenance.origin, ResponseProvenance::Origin::webKitDOM);

    Recorder recorder;
    perform(item("toggle-bookmark"), recorder.context(harness.model.get(), &bookmarks));
    ASSERT_EQ(bookmarks.bookmarks().size(), 1u);
    // The capture is titled Rendered, so that title here would mean the bookmark was made from the
    // capture.
    EXPECT_EQ(bookmarks.bookmarks()[0].title, "https://example.com/first");
}

}  // namespace ReaderCommandsTests
} // namespace quiverleaf
