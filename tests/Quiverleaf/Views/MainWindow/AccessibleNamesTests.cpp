// What a screen reader hears of a main window with a report: the window's accessibility tree as the desktop's
// accessibility bus serves it, read back from this very process. Every control must have a name of its own; GTK
// falls back to the widget's type name ("gtkmm__GtkEntry"), which counts as none.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <atspi/atspi.h>
#include <gtkmm/expander.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "Quiverleaf/Model/Foundation/WorkerPool.h"
#include "Quiverleaf/Model/Report/ReaderPane.h"
#include "Quiverleaf/Support/AccessibleEventsHeard.h"
#include "Quiverleaf/Support/FakeFileDialogs.h"
#include "Quiverleaf/Support/KeyPresses.h"
#include "Quiverleaf/Support/MemorySettingsStore.h"
#include "Quiverleaf/Support/ReaderModelHarness.h"
#include "Quiverleaf/Support/TypeNames.h"
#include "Quiverleaf/Support/WidgetQueries.h"
#include "Quiverleaf/Support/WidgetScreenshot.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Images/ImageViewer.h"
#include "Quiverleaf/Views/MainWindow/MainWindow.h"
#include "Quiverleaf/Views/Windows/InformationWindows.h"
#include "Quiverleaf/Views/Windows/SettingsWindow.h"

namespace quiverleaf::testing {
namespace AccessibleNamesTests {

using namespace std::chrono_literals;

// Only the run that brings up its own session and accessibility bus asks for the walk.
constexpr const char* kEnabledVariable = "QUIVERLEAF_ACCESSIBILITY_TREE_TESTS";

constexpr const char* kPageURL = "https://example.com/garden";
constexpr const char* kPage = R"(<!doctype html><html lang=en><head><title>Garden</title>
<meta name=description content="A small garden.">
<script type="application/ld+json">{"@context":"https://schema.org","@type":"Article","headline":"Garden"}</script>
</head><body><nav><ul><li><a href="/game">Game</a><ul><li><a href="/support">Support</a></li></ul></li></ul></nav>
<main><h1>Garden</h1><p>Tomatoes want <a href="/sun">sun</a>, and <a href="/sun">more sun</a>.</p>
<img src="/bed.png" alt="A raised bed"><table><tr><th>Plant</th><th>Water</th></tr><tr><td>Basil</td><td>Daily</td></tr></table>
<h2>Watering</h2><ol><li>Water deeply.</li><li>Mulch.</li></ol></main></body></html>)";

struct AccessibleNode {
    std::string path;  // roles from the application down, for the failure message
    std::string role;
    std::string name;
    bool focusable = false;
    bool container = false;
    AtspiRole atspiRole = ATSPI_ROLE_INVALID;
    std::string positionInSet;  // the "posinset" and "setsize" attributes, where given
    std::string setSize;
    std::string description;
    std::string parentName;
    std::vector<std::string> labelledBy;  // the names of the objects that label it
};

// The objects named by a type name: such a name is no name.
struct TypeNamed {
    std::string path;
    std::string name;
};
std::vector<TypeNamed> typeNamed;

bool isInteractiveRole(AtspiRole role) {
    switch (role) {
        case ATSPI_ROLE_PUSH_BUTTON:
        case ATSPI_ROLE_TOGGLE_BUTTON:
        case ATSPI_ROLE_CHECK_BOX:
        case ATSPI_ROLE_RADIO_BUTTON:
        case ATSPI_ROLE_ENTRY:
        case ATSPI_ROLE_PASSWORD_TEXT:
        case ATSPI_ROLE_COMBO_BOX:
        case ATSPI_ROLE_SLIDER:
        case ATSPI_ROLE_SPIN_BUTTON:
        case ATSPI_ROLE_LINK:
        case ATSPI_ROLE_PAGE_TAB:
        case ATSPI_ROLE_LIST_BOX:
        case ATSPI_ROLE_MENU_ITEM: return true;
        default: return false;
    }
}

std::string takeString(gchar* text) {
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

void walk(AtspiAccessible* node, const std::string& parentPath, std::vector<AccessibleNode>& found,
          const std::string& parentName = {}) {
    GError* error = nullptr;
    const AtspiRole role = atspi_accessible_get_role(node, &error);
    g_clear_error(&error);
    AccessibleNode entry;
    entry.role = takeString(atspi_accessible_get_role_name(node, &error));
    g_clear_error(&error);
    entry.path = parentPath + "/" + entry.role;
    entry.name = takeString(atspi_accessible_get_name(node, &error));
    g_clear_error(&error);
    entry.description = takeString(atspi_accessible_get_description(node, &error));
    g_clear_error(&error);
    // Whatever a screen reader passes on the way to what the screen shows: windows, menus, pages, groups.
    if (isTypeName(entry.name) && takesRoomOnScreen(node)) typeNamed.push_back({entry.path, entry.name});
    if (GArray* relations = atspi_accessible_get_relation_set(node, &error)) {
        for (guint index = 0; index < relations->len; ++index) {
            auto* relation = g_array_index(relations, AtspiRelation*, index);
            if (atspi_relation_get_relation_type(relation) == ATSPI_RELATION_LABELLED_BY) {
                for (gint target = 0; target < atspi_relation_get_n_targets(relation); ++target) {
                    AtspiAccessible* label = atspi_relation_get_target(relation, target);
                    entry.labelledBy.push_back(takeString(atspi_accessible_get_name(label, &error)));
                    g_clear_error(&error);
                    g_object_unref(label);
                }
            }
            g_object_unref(relation);
        }
        g_array_free(relations, TRUE);
    }
    g_clear_error(&error);
    AtspiStateSet* states = atspi_accessible_get_state_set(node);
    entry.focusable = states && atspi_state_set_contains(states, ATSPI_STATE_FOCUSABLE);
    if (states) g_object_unref(states);
    // Scroll bars and panes are containers, and a report row reads its content: a screen reader asks none of
    // them for a name of their own.
    entry.container = role == ATSPI_ROLE_SCROLL_BAR || role == ATSPI_ROLE_SCROLL_PANE || role == ATSPI_ROLE_LIST_ITEM;
    entry.atspiRole = role;
    entry.parentName = parentName;
    if (role == ATSPI_ROLE_LIST_ITEM) {
        if (GHashTable* attributes = atspi_accessible_get_attributes(node, &error)) {
            if (auto* value = static_cast<const char*>(g_hash_table_lookup(attributes, "posinset"))) entry.positionInSet = value;
            if (auto* value = static_cast<const char*>(g_hash_table_lookup(attributes, "setsize"))) entry.setSize = value;
            g_hash_table_unref(attributes);
        }
        g_clear_error(&error);
    }
    // Labels and images too: what a screen reader reads of them must be the page's words, or nothing.
    if (entry.focusable || isInteractiveRole(role) || role == ATSPI_ROLE_LIST_ITEM || role == ATSPI_ROLE_IMAGE ||
        role == ATSPI_ROLE_LABEL || role == ATSPI_ROLE_HEADING || role == ATSPI_ROLE_MENU)
        found.push_back(entry);

    const int count = atspi_accessible_get_child_count(node, &error);
    g_clear_error(&error);
    for (int index = 0; index < count; ++index) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(node, index, &error);
        g_clear_error(&error);
        if (!child) continue;
        walk(child, entry.path, found, entry.name);
        g_object_unref(child);
    }
}

// The interactive nodes of this process's application. The calls travel over D-Bus to this process, whose main
// loop must go on answering them: the walk runs on a thread of its own while this one turns the loop.
std::vector<AccessibleNode> interactiveNodes(std::string* problem) {
    static const bool initialised = [] {
        // A bus that took the connection but never answered leaves no connection, which every later call asserts on.
        if (atspi_init() < 0 || !atspi_get_a11y_bus()) return false;
        // Our main loop must never read the walker's connection.
        atspi_set_main_context(g_main_context_new());
        return true;
    }();
    std::vector<AccessibleNode> found;
    if (!initialised) {
        *problem = "the accessibility bus cannot be reached";
        return found;
    }
    std::atomic<bool> done = false;
    bool applicationFound = false;
    std::jthread walker([&] {
        AtspiAccessible* desktop = atspi_get_desktop(0);
        GError* error = nullptr;
        const int count = desktop ? atspi_accessible_get_child_count(desktop, &error) : 0;
        g_clear_error(&error);
        for (int index = 0; index < count && !applicationFound; ++index) {
            AtspiAccessible* application = atspi_accessible_get_child_at_index(desktop, index, &error);
            g_clear_error(&error);
            if (!application) continue;
            const auto process = atspi_accessible_get_process_id(application, &error);
            g_clear_error(&error);
            if (process == static_cast<guint>(getpid())) {
                applicationFound = true;
                // What the window answers now: this thread turns no loop, so the client's cache hears of no change.
                atspi_accessible_set_cache_mask(application, ATSPI_CACHE_NONE);
                walk(application, "", found);
            }
            g_object_unref(application);
        }
        if (desktop) g_object_unref(desktop);
        done = true;
    });
    runMainLoopUntil([&] { return done.load(); }, 120s);
    walker.join();
    if (!applicationFound) *problem = "this process is not on the accessibility bus";
    return found;
}

// GTK names a control without a name by its type: such a name is no name.
bool hasOwnName(const AccessibleNode& node) {
    return !node.name.empty() && g_type_from_name(node.name.c_str()) == 0;
}

class AccessibleNamesTest : public ::testing::Test {
protected:
    AccessibleNamesTest() : bookmarks(settings) {
        window = std::make_unique<MainWindow>(MainWindow::Shared{
            bookmarks, settings, images, pool->lane({.running = 2}), {},
            [](const quiverbed::AbsoluteURL& url, std::stop_token) { return analysedSnapshot(kPage, url); }});
        window->set_default_size(1400, 900);
        window->present();
    }
    ~AccessibleNamesTest() override {
        window->close();
        window.reset();
    }

    void SetUp() override {
        if (!std::getenv(kEnabledVariable)) GTEST_SKIP() << "runs under its own accessibility bus only";
        ASSERT_TRUE(waitUntilDrawn(*window));
        window->model().setJavaScriptEnabled(false);  // no capture: this is about the window's own controls
        window->model().load(std::string(kPageURL));
        ASSERT_TRUE(runMainLoopUntil([&] { return window->mainArea().shownContent() == "report" &&
                !window->model().isBusy(); }));
        window->model().showFind();
        window->model().inspectMarkup(ReaderSelection{ReaderSelection::Block{window->model().snapshot()->blocks[0].id}});
        ASSERT_TRUE(waitUntilSettled(*window));
    }

    // The interactive nodes with each pane brought into view in turn.
    std::vector<AccessibleNode> nodesOfEveryPane() {
        std::vector<AccessibleNode> all;
        for (ReaderPane pane : kAllReaderPanes) {
            showPane(pane);
            std::string problem;
            auto nodes = interactiveNodes(&problem);
            EXPECT_EQ(problem, "");
            all.insert(all.end(), nodes.begin(), nodes.end());
        }
        return all;
    }

    // Brings the pane into view and waits until its rows are built and drawn.
    void showPane(ReaderPane pane) {
        window->model().selectPane(pane);
        EXPECT_TRUE(runMainLoopUntil([&] { return !window->model().reportNavigation().has_value(); }));
        EXPECT_TRUE(waitUntilSettled(*window));
    }

    MemorySettingsStore settings;
    BookmarkStore bookmarks;
    std::shared_ptr<WorkerPool> pool = std::make_shared<WorkerPool>();
    ImageServices images{pool};
    std::unique_ptr<MainWindow> window;
};

void expectEveryStopNamed(const std::vector<AccessibleNode>& nodes) {
    for (const auto& node : nodes) {
        if (node.container) continue;
        if (node.focusable || isInteractiveRole(node.atspiRole)) {
            EXPECT_TRUE(hasOwnName(node)) << node.role << " named \"" << node.name << "\" at " << node.path;
        }
        for (const auto& label : node.labelledBy) {
            EXPECT_TRUE(label.empty() || g_type_from_name(label.c_str()) == 0)
                << node.role << " \"" << node.name << "\" is labelled by \"" << label << "\" at " << node.path;
        }
        // An image is named for what it shows, or left out as decoration; never called by its type.
        if (node.atspiRole == ATSPI_ROLE_IMAGE) {
            EXPECT_TRUE(node.name.empty() || hasOwnName(node)) << "image named \"" << node.name << "\" at " << node.path;
        }
    }
}

TEST_F(AccessibleNamesTest, EveryControlOfAWindowWithAReportHasAName) {
    typeNamed.clear();
    const auto nodes = nodesOfEveryPane();
    for (const auto& named : typeNamed) ADD_FAILURE() << "named by its type: \"" << named.name << "\" at " << named.path;
    ASSERT_FALSE(nodes.empty());
    expectEveryStopNamed(nodes);
    for (const auto& node : nodes) {
        // Rows read the page's words, not the markup that shows where each link goes.
        EXPECT_EQ(node.name.find("]("), std::string::npos) << node.role << " named \"" << node.name << "\"";
        if (node.atspiRole == ATSPI_ROLE_LIST_ITEM && node.parentName == "Website report") {
            // The rows not built count too: "Row 3 of 40".
            const bool placed = !node.positionInSet.empty() || node.description.starts_with("Row ");
            EXPECT_TRUE(placed) << "a report row says where it stands, at " << node.path << " " << node.name;
        }
    }
    // The row that shows a link with its destination reads the link's words as its name, and its address and kind,
    // as the screen shows them after the words, as its description.
    const auto link = std::find_if(nodes.begin(), nodes.end(), [](const AccessibleNode& node) {
        return node.name == "Tomatoes want sun, and more sun.";
    });
    ASSERT_NE(link, nodes.end()) << "the paragraph reads as its words";
    EXPECT_EQ(link->description, "(https://example.com/sun) \u00b7 Internal link. (https://example.com/sun) \u00b7 "
                                 "Internal link");
    // Sections of the report are headings, which a screen reader moves between.
    EXPECT_TRUE(std::any_of(nodes.begin(), nodes.end(), [](const AccessibleNode& node) {
        return node.atspiRole == ATSPI_ROLE_HEADING && hasOwnName(node);
    }));
    // The report's titles and the page's own headings are headings; a destination's row is a link.
    for (const char* title : {"Garden", "Search & sharing previews", "Website Content", "Watering"}) {
        EXPECT_TRUE(std::any_of(nodes.begin(), nodes.end(), [&](const AccessibleNode& node) {
            return node.atspiRole == ATSPI_ROLE_HEADING && node.name == title;
        })) << title << " is no heading";
    }
    EXPECT_TRUE(std::any_of(nodes.begin(), nodes.end(), [](const AccessibleNode& node) {
        return node.atspiRole == ATSPI_ROLE_LINK && node.name == "sun";
    })) << "the row of the link to /sun is no link";
    // Each entity card's button is named after its entity.
    EXPECT_TRUE(std::any_of(nodes.begin(), nodes.end(), [](const AccessibleNode& node) {
        return node.name.starts_with("Markup: ") && node.name.size() > std::string_view("Markup: ").size();
    }));

    // The names the window's controls are known by.
    std::vector<std::string> names;
    for (const auto& node : nodes) names.push_back(node.name);
    for (const char* expected : {"Website URL", "Back", "Forward", "Inspect URL", "Toggle bookmark", "Export",
                                 "Source inspector", "Filter report items", "JavaScript", "Close inspector",
                                 "On this page", "Overview", "Website Content", "Sidebar divider",
                                 "Table, 2 rows, 2 columns", "Inspect source evidence"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
    }
}

// What a disclosure shows is named as well: the Access pane's coverage lines, each a disclosure titled by a
// capability and its state side by side, were read by their type ("gtkmm__GtkExpander collapsed push button").
TEST_F(AccessibleNamesTest, EveryStopInsideAnOpenDisclosureHasAName) {
    std::vector<AccessibleNode> nodes;
    typeNamed.clear();
    for (ReaderPane pane : kAllReaderPanes) {
        showPane(pane);
        // Opened from the outside in, as a reader would: a disclosure's content holds further disclosures.
        for (bool opened = true; opened;) {
            std::vector<Gtk::Expander*> closed;
            forEachWidget(window->mainArea().report(), [&](Gtk::Widget& widget) {
                auto* expander = dynamic_cast<Gtk::Expander*>(&widget);
                if (expander && !expander->get_expanded() && expander->get_mapped()) closed.push_back(expander);
            });
            for (auto* expander : closed) expander->set_expanded(true);
            opened = !closed.empty();
            ASSERT_TRUE(waitUntilSettled(*window));
        }
        std::string problem;
        auto shown = interactiveNodes(&problem);
        EXPECT_EQ(problem, "");
        nodes.insert(nodes.end(), shown.begin(), shown.end());
    }
    for (const auto& named : typeNamed) ADD_FAILURE() << "named by its type: \"" << named.name << "\" at " << named.path;
    expectEveryStopNamed(nodes);
    EXPECT_TRUE(std::any_of(nodes.begin(), nodes.end(), [](const AccessibleNode& node) {
        return node.atspiRole == ATSPI_ROLE_PUSH_BUTTON && node.name.starts_with("Links. Complete");
    })) << "a coverage line does not say its capability and state";
}

// The containers a screen reader meets between an object and the window, from its path of roles.
int levelsBelowTheWindow(const std::string& path) {
    const auto window = path.find("/frame/");
    if (window == std::string::npos) return -1;
    const auto below = path.substr(window + std::string_view("/frame/").size());
    return static_cast<int>(std::ranges::count(below, '/'));
}

// On every move a screen reader asks each container between the focus and the window for its role, name and
// states, twice over (for speech and for braille): a report row sits under the report's list, the report, the main
// area and the divided window, and no more.
TEST_F(AccessibleNamesTest, AReportRowLiesAtMostFourContainersBelowTheWindow) {
    std::string problem;
    const auto nodes = interactiveNodes(&problem);
    ASSERT_EQ(problem, "");
    bool rowSeen = false;
    for (const auto& node : nodes) {
        if (node.atspiRole != ATSPI_ROLE_LIST_ITEM || node.parentName != "Website report") continue;
        rowSeen = true;
        const int levels = levelsBelowTheWindow(node.path);
        EXPECT_GE(levels, 0) << "no window above " << node.path;
        EXPECT_LE(levels, 4) << node.path;
    }
    EXPECT_TRUE(rowSeen) << "no report row on the bus";
}

// A menu reads the name of what opened it, and nothing in it reads by a type name.
TEST_F(AccessibleNamesTest, TheExportMenuReadsAsCopyAndExport) {
    typeNamed.clear();
    window->toolbar().exportMenu().popup();
    ASSERT_TRUE(waitUntilDrawn(*window->toolbar().exportMenu().get_popover()));
    std::string problem;
    const auto nodes = interactiveNodes(&problem);
    EXPECT_EQ(problem, "");
    window->toolbar().exportMenu().popdown();
    for (const auto& named : typeNamed) ADD_FAILURE() << "named by its type: \"" << named.name << "\" at " << named.path;
    EXPECT_TRUE(std::any_of(nodes.begin(), nodes.end(), [](const AccessibleNode& node) {
        return node.atspiRole == ATSPI_ROLE_MENU && node.name == "Copy and export";
    })) << "the export menu reads by its type";
    EXPECT_TRUE(std::any_of(nodes.begin(), nodes.end(), [](const AccessibleNode& node) {
        return node.atspiRole == ATSPI_ROLE_MENU_ITEM && node.name == "Copy Markdown";
    }));
}

// The find field tells how many rows the find text keeps, as the screen shows them; nothing while it is empty.
TEST_F(AccessibleNamesTest, TheFindFieldDescribesHowManyResultsItKeeps) {
    struct Case {
        const char* text;
        const char* description;
    };
    // "sun" is in the paragraph's content row and in the destination group of /sun.
    for (const auto& c : {Case{"sun", "2 results"}, Case{"Watering", "2 results"}, Case{"zzz-nowhere", "No results"},
                          Case{"", ""}}) {
        window->findBar().field().set_text(c.text);
        // The rows the text keeps are counted once the report has applied it.
        std::string mismatch;
        runMainLoopUntil([&] {
            char* found = gtk_test_accessible_check_property(GTK_ACCESSIBLE(window->findBar().field().gobj()),
                                                             GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, c.description);
            mismatch = found ? found : "";
            g_free(found);
            return mismatch.empty();
        });
        EXPECT_EQ(mismatch, "") << c.text;
    }
}

// The headings among the widget and its descendants, by their text, with the level each carries.
void collectHeadings(Gtk::Widget& root, std::vector<std::pair<std::string, int>>& found) {
    forEachWidget(root, [&](Gtk::Widget& widget) {
        auto* accessible = GTK_ACCESSIBLE(widget.gobj());
        if (gtk_accessible_get_accessible_role(accessible) != GTK_ACCESSIBLE_ROLE_HEADING) return;
        int level = 0;
        for (int candidate = 1; candidate <= 6 && level == 0; ++candidate) {
            char* mismatch = gtk_test_accessible_check_property(accessible, GTK_ACCESSIBLE_PROPERTY_LEVEL, candidate);
            if (!mismatch) level = candidate;
            g_free(mismatch);
        }
        // A heading read as a stop of its own is a box, drawn by the label it holds first.
        auto* label = findFirst<Gtk::Label>(widget);
        found.emplace_back(label ? label->get_text().raw() : std::string(), level);
    });
}

TEST_F(AccessibleNamesTest, ReportHeadingsCarryTheirLevels) {
    std::vector<std::pair<std::string, int>> headings;
    for (ReaderPane pane : kAllReaderPanes) {
        showPane(pane);
        collectHeadings(window->mainArea().report(), headings);
    }
    for (const auto& [text, level] : headings) EXPECT_NE(level, 0) << "\"" << text << "\" has no level";
    // The page's title above the report's sections, and the page's own headings at the page's levels.
    const std::pair<std::string, int> expected[] = {
        {"Garden", 1}, {"Search & sharing previews", 2}, {"Website Content", 2}, {"Watering", 2}};
    for (const auto& heading : expected) {
        EXPECT_NE(std::find(headings.begin(), headings.end(), heading), headings.end())
            << heading.first << " at level " << heading.second;
    }
}

// A move within a large row (the Access pane's developer details, open) tells a screen reader of the stop it
// comes to, not of every stop of the row: each change is an event a screen reader works through before it says
// where the focus came.
TEST_F(AccessibleNamesTest, AMoveInsideOpenDeveloperDetailsTellsOfTheStopItComesTo) {
    std::string why;
    if (!canPressKeys(&why)) GTEST_SKIP() << why;
    // In front, as a window manager puts it: what its coming to the front tells is no part of the move.
    focusWindowSurface(window->gobj());
    ASSERT_TRUE(runMainLoopUntil([&] { return window->is_active(); }));
    showPane(ReaderPane::access);
    auto* details = findFirst<Gtk::Expander>(window->mainArea().report(), [](Gtk::Expander& expander) {
        return Accessibility::nameOf(expander).starts_with("Developer details");
    });
    ASSERT_NE(details, nullptr);
    details->set_expanded(true);
    ASSERT_TRUE(waitUntilSettled(*window));
    ASSERT_TRUE(details->child_focus(Gtk::DirectionType::TAB_FORWARD));
    auto* before = window->get_focus();
    ASSERT_TRUE(waitUntilSettled(*window));

    AccessibleEventsHeard heard({"object:property-change:accessible-name",
                                 "object:property-change:accessible-description", "object:state-changed"});
    ASSERT_TRUE(heard.hearAllSentSoFarAndClear(*window));
    ASSERT_TRUE(pressKeysAndWait({GDK_KEY_Down}));
    ASSERT_NE(window->get_focus(), before) << "Down moved nowhere";
    // What the move tells comes in the turns after it, the news our own timers tell included (Announcer); nothing
    // says when the last of it has come.
    runMainLoopUntil([] { return false; }, 1500ms);
    // The changes of the row's stops, each named with the row's place; the focus itself aside. Other windows of the
    // test run may come and go to the front meanwhile.
    const auto name = Accessibility::spokenNameOf(*details);
    const auto place = name.substr(name.rfind("Row "));
    std::vector<std::string> told;
    for (const auto& event : heard.events()) {
        if (event.type.ends_with(":focused") || !event.name.ends_with(place)) continue;
        told.push_back(event.type + " " + event.name);
    }
    // The stop the focus comes to tells its own few (its name, place and states); every stop of the pane told
    // at once came to well over a hundred.
    EXPECT_LE(told.size(), 12u) << ::testing::PrintToString(told);
}

TEST_F(AccessibleNamesTest, TheSingleWindowsAndTheImageViewerNameEveryStop) {
    auto help = makeHelpWindow();
    help->present();
    ASSERT_TRUE(waitUntilDrawn(*help));
    MemorySettingsStore store;
    AppLanguageSettings language(store, LocalizationBundle{"/nonexistent/quiverleaf-locale"});
    SettingsWindow settingsWindow(language, store,
                                  std::make_unique<PageSpeedKeyField>([](auto) {}, [](std::string, auto) {}), [] {});
    settingsWindow.present();
    ASSERT_TRUE(waitUntilDrawn(settingsWindow));
    FakeFileDialogs dialogs;
    ImageViewer viewer(dialogs, images);
    const auto opened = viewer.open({std::nullopt, std::string("<svg xmlns='http://www.w3.org/2000/svg'/>"), "A leaf",
                                     std::nullopt, std::nullopt, std::nullopt});
    ASSERT_NE(viewer.window(opened), nullptr);
    ASSERT_TRUE(waitUntilSettled(*viewer.window(opened)));

    // Help and Settings open with the focus on something a screen reader can name.
    ASSERT_NE(help->get_focus(), nullptr) << "Help takes the focus, so Page Down scrolls at once";
    ASSERT_NE(settingsWindow.get_focus(), nullptr);

    typeNamed.clear();
    std::string problem;
    const auto nodes = interactiveNodes(&problem);
    EXPECT_EQ(problem, "");
    expectEveryStopNamed(nodes);
    for (const auto& named : typeNamed) ADD_FAILURE() << "named by its type: \"" << named.name << "\" at " << named.path;
    EXPECT_TRUE(std::any_of(nodes.begin(), nodes.end(), [](const AccessibleNode& node) {
        return node.atspiRole == ATSPI_ROLE_HEADING && node.name == "What we look for, and why";
    })) << "Help's titles are headings";
    // Each of the viewer's details says the caption drawn beside it in its name (an inline SVG's is "Accessible
    // label"): a screen reader reads a selectable text's focus by its name alone.
    EXPECT_TRUE(std::any_of(nodes.begin(), nodes.end(), [](const AccessibleNode& node) {
        return node.atspiRole == ATSPI_ROLE_LABEL && node.name == "Accessible label: A leaf";
    })) << "the image's label does not say its caption";
    if (auto* shown = viewer.window(opened)) shown->close();
    settingsWindow.close();
    help->close();
}

}  // namespace AccessibleNamesTests
} // namespace quiverleaf::testing
