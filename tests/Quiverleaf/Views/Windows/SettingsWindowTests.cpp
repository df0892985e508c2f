/*
 * Opens a real Settings window over a settings store, finds its controls by type or label, and
 * compares what they show, what they tell a screen reader and what reaches the store. The
 * fixture's key callbacks only queue their requests, so a test decides when and how the keyring
 * answers: open, act on a control, call the queued answer, look again. Preferences need no such
 * answer: a change to a control or to the store is checked on the other side in the next
 * statements. A test calls open before touching the window, and teardown closes the window before
 * dropping its language settings.
 */
#include "Quiverleaf/Views/Windows/SettingsWindow.h"

#include <gtest/gtest.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/listview.h>
#include <gtkmm/passwordentry.h>
#include <gtkmm/scale.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Quiverleaf/Platform/KeyFileSettingsStore.h"
#include "Quiverleaf/Support/KeyPresses.h"
#include "Quiverleaf/Support/MemorySettingsStore.h"
#include "Quiverleaf/Support/TemporaryDirectory.h"
#include "Quiverleaf/Support/WidgetQueries.h"
#include "Quiverleaf/Support/WidgetScreenshot.h"
#include "Quiverleaf/Views/Foundation/AccessibleDescriptions.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"

namespace quiverleaf {
namespace SettingsWindowTests {

using namespace std::chrono_literals;
using testing::forEachWidget;
using testing::showsText;

// Demanding exactly one match makes a second widget of the same kind fail loudly, where taking the
// first could quietly test the wrong control. The throw ends the test as a failure, so callers use
// the reference without a null check. The cast also matches subclasses of Widget.
template <class Widget>
Widget& only(Gtk::Widget& root) {
    std::vector<Widget*> found;
    forEachWidget(root, [&](Gtk::Widget& widget) {
        if (auto* match = dynamic_cast<Widget*>(&widget)) found.push_back(match);
    });
    if (found.size() != 1) throw std::runtime_error("expected exactly one widget of the kind");
    return *found.front();
}

// The whole label must match, including the ellipsis character in "Privacy & Credits…". If two
// buttons shared a label, the one visited last would be returned.
Gtk::Button& button(Gtk::Widget& root, const std::string& label) {
    Gtk::Button* found = nullptr;
    forEachWidget(root, [&](Gtk::Widget& widget) {
        auto* candidate = dynamic_cast<Gtk::Button*>(&widget);
        if (candidate && std::string(candidate->get_label()) == label) found = candidate;
    });
    if (!found) throw std::runtime_error("no button " + label);
    return *found;
}

// One Settings window over a settings store, its key reads and writes waiting until the test answers them.
class SettingsWindowTest : public ::testing::Test {
protected:
    // The window is given references to the language settings and the store, so the language
    // settings are made first and the store must outlive the window. The function returns void
    // because the fatal ASSERT macros need that.
    void open(SettingsStore& store) {
        language = std::make_unique<AppLanguageSettings>(store, LocalizationBundle{"/nonexistent/quiverleaf-locale"});
        // Neither key callback answers by itself: each moves its completion into a queue and
        // returns, which holds the window in its loading or saving state for as long as a test
        // wants to look at it.
        window = std::make_unique<SettingsWindow>(
            *language, store,
            std::make_unique<PageSpeedKeyField>(
                [this](auto done) { loads.push_back(std::move(done)); },
                [this](std::string key, auto done) { saves.emplace_back(std::move(key), std::move(done)); }),
            [this] { ++privacyWindowsOpened; });
        window->present();
        ASSERT_TRUE(testing::waitUntilDrawn(*window));
        // The first control takes the focus after the first frame.
        ASSERT_TRUE(testing::runMainLoopUntil([this] { return window->get_focus() != nullptr; }))
            << "the window focused nothing as it opened";
    }
    // Closes the window while the language settings it was given still exist. The null check
    // covers a test skipped before open, since this runs then too. It can also be called by hand
    // in the middle of a test, because open builds both objects anew.
    void TearDown() override {
        if (window) window->close();
        window.reset();
        language.reset();
    }
    // More than one distinct colour shows that something was painted: a blank picture would have
    // just one. Settling first keeps a half-finished layout out of the image.
    void screenshot(const std::string& name) {
        ASSERT_TRUE(testing::waitUntilSettled(*window));
        EXPECT_GT(testing::distinctColourCount(testing::saveScreenshot(*window, name)), 1u);
    }
    Gtk::PasswordEntry& keyEntry() { return only<Gtk::PasswordEntry>(*window); }
    Gtk::Button& saveButton() { return button(*window, "Save API Key"); }

    testing::MemorySettingsStore memory;
    std::unique_ptr<AppLanguageSettings> language;
    std::unique_ptr<SettingsWindow> window;
    // One entry for each read of the saved key, in order and never removed, so loads[0] belongs to
    // the first showing and loads[1] to the next. An answer is either an optional key or an
    // exception.
    std::vector<std::function<void(PageSpeedKeyOutcome)>> loads;
    // The text handed over for saving, paired with its completion. A null exception pointer
    // reports success, any other a failure.
    std::vector<std::pair<std::string, std::function<void(std::exception_ptr)>>> saves;
    int privacyWindowsOpened = 0;
};

TEST_F(SettingsWindowTest, AFirstStartShowsTheDefaultsWhileTheKeyLoads) {
    open(memory);
    EXPECT_EQ(only<Gtk::Scale>(*window).get_value(), 17);
    EXPECT_TRUE(showsText(*window, "17 pt"));
    EXPECT_TRUE(only<Gtk::CheckButton>(*window).get_active());
    // The queued load has not been answered yet, so the field has no key to show.
    EXPECT_EQ(keyEntry().get_text(), "");
    ASSERT_EQ(loads.size(), 1u) << "showing the window reads the saved key";
    for (const auto* title : {"Language & Reading", "PageSpeed", "Privacy", "Interface language", "Reader text size",
                              "English is available now. Automatic follows the system as translations are added."}) {
        EXPECT_TRUE(showsText(*window, title)) << title;
    }
    screenshot("settings-window-loading");
}

TEST_F(SettingsWindowTest, TheLanguagePickerOffersTheOptionsAndStoresTheChoice) {
    open(memory);
    auto& picker = only<Gtk::DropDown>(*window);
    auto model = picker.get_model();
    std::vector<std::string> titles;
    for (guint index = 0; index < model->get_n_items(); ++index) {
        // The object returned by get_object lives only until the end of this statement;
        // emplace_back copies its text into a std::string before then.
        titles.emplace_back(gtk_string_object_get_string(GTK_STRING_OBJECT(model->get_object(index)->gobj())));
    }
    std::vector<std::string> expected;
    for (const auto& option : language->options()) expected.push_back(option.title);
    EXPECT_EQ(titles, expected);
    EXPECT_EQ(titles.front(), "Automatic (system)");
    EXPECT_EQ(picker.get_selected(), 0u);

    // Index 1 is the option stored as "en". The choice has to reach both the language settings and
    // the store under them.
    picker.set_selected(1);
    EXPECT_EQ(language->selection(), "en");
    EXPECT_EQ(memory.values["Quiverleaf.interfaceLanguage"], "en");
    language->setSelection("automatic");
    EXPECT_EQ(picker.get_selected(), 0u) << "the picker follows a choice made elsewhere";

    // Its button, where the focus lands, reads the language chosen, as it shows it; the drop-down around it, said
    // as the focus comes in, says what it is for, once.
    EXPECT_EQ(Accessibility::nameOf(picker), "Interface language");
    // The picker stands at 0 here, so going to 1 and then back to 0 makes both steps real changes,
    // and the label is checked after each.
    for (guint choice : {1u, 0u}) {
        picker.set_selected(choice);
        for (auto* part = picker.get_first_child(); part; part = part->get_next_sibling()) {
            if (!part->get_focusable()) continue;
            // The check returns null when the label matches, otherwise a newly allocated text
            // describing the difference. The caller frees it, and g_free accepts null.
            char* mismatch = gtk_test_accessible_check_property(GTK_ACCESSIBLE(part->gobj()),
                                                                GTK_ACCESSIBLE_PROPERTY_LABEL,
                                                                titles[choice].c_str());
            EXPECT_EQ(mismatch, nullptr) << mismatch;
            g_free(mismatch);
        }
    }
}

TEST_F(SettingsWindowTest, ReadingPreferencesAreWrittenAtOnceAndFollowOtherWriters) {
    open(memory);
    auto& slider = only<Gtk::Scale>(*window);
    auto& markup = only<Gtk::CheckButton>(*window);
    // A scale clamps what it is given to its range, so 12 and 20 coming back unchanged show that
    // the range reaches at least that far both ways.
    for (const double end : {12.0, 20.0}) {
        slider.set_value(end);
        EXPECT_EQ(memory.number("readerTextSize"), end);
        const auto shown = std::to_string(static_cast<int>(end)) + " pt";
        EXPECT_TRUE(showsText(*window, shown));
        // A screen reader reads the size with its unit as the slider's value, and not again as its description.
        char* mismatch = gtk_test_accessible_check_property(GTK_ACCESSIBLE(slider.gobj()),
                                                            GTK_ACCESSIBLE_PROPERTY_VALUE_TEXT, shown.c_str());
        EXPECT_EQ(mismatch, nullptr) << mismatch;
        g_free(mismatch);
        EXPECT_EQ(Accessibility::descriptionOf(slider), "");
    }
    // Its value is read as a bare number: the unit is in its name.
    EXPECT_EQ(Accessibility::nameOf(slider), "Reader text size in points");
    // Moved by the arrows, the slider says its new size once.
    ASSERT_TRUE(slider.grab_focus());
    // The loop above set values without asking for the focus and found the description empty. With
    // the focus on the slider, the same call has to leave "16 pt" there.
    slider.set_value(16);
    EXPECT_EQ(Accessibility::descriptionOf(slider), "16 pt");
    markup.set_active(false);
    EXPECT_EQ(memory.boolean("showMarkupLabels"), false);

    // Written straight to the store, as another writer would. The main loop is not run before the
    // checks, so the window has to follow within the call itself.
    memory.setNumber("readerTextSize", 14);
    memory.setBoolean("showMarkupLabels", true);
    EXPECT_EQ(slider.get_value(), 14);
    EXPECT_TRUE(showsText(*window, "14 pt"));
    EXPECT_TRUE(markup.get_active());
}

TEST_F(SettingsWindowTest, PreferencesPersistAcrossTwoStoresOverOneKeyFile) {
    testing::TemporaryDirectory home("quiverleaf-settings");
    const auto file = home.path() / "settings.ini";
    {
        KeyFileSettingsStore first(file);
        open(first);
        // Both values differ from the defaults of 17 and checked, so a second window that merely
        // fell back on its defaults would fail below.
        only<Gtk::Scale>(*window).set_value(19);
        only<Gtk::CheckButton>(*window).set_active(false);
        // The window and language settings refer to the first store, which is destroyed at the
        // closing brace, so they have to go before it does.
        TearDown();
    }
    KeyFileSettingsStore second(file);
    open(second);
    EXPECT_EQ(only<Gtk::Scale>(*window).get_value(), 19);
    EXPECT_TRUE(showsText(*window, "19 pt"));
    EXPECT_FALSE(only<Gtk::CheckButton>(*window).get_active());
}

TEST_F(SettingsWindowTest, TheSavedKeyFillsTheMaskedField) {
    open(memory);
    ASSERT_EQ(loads.size(), 1u);
    loads[0](std::optional<std::string>("AIza-stored-key"));
    EXPECT_EQ(keyEntry().get_text(), "AIza-stored-key");
    EXPECT_TRUE(showsText(*window, "API key saved in keyring."));
    screenshot("settings-window-saved");
}

// The key the window put in its field is no draft of the user's: shown again, the window takes the key saved now.
TEST_F(SettingsWindowTest, AKeyTheWindowFilledInIsNoDraft) {
    open(memory);
    // Without this, closing would destroy the window. Hidden instead, it is shown again with the
    // same field and its earlier contents, which is the case under test.
    window->set_hide_on_close(true);
    loads[0](std::optional<std::string>("AIza-stored-key"));
    EXPECT_EQ(keyEntry().get_text(), "AIza-stored-key");
    window->close();
    window->present();
    ASSERT_EQ(loads.size(), 2u);
    loads[1](std::optional<std::string>("AIza-saved-elsewhere"));
    EXPECT_EQ(keyEntry().get_text(), "AIza-saved-elsewhere");
    // Nor is a preference the window shows: it writes nothing back.
    memory.setNumber("readerTextSize", 17.4);
    // Had the window rounded the size for display and written it back, the store would now hold 17
    // instead of 17.4.
    EXPECT_EQ(memory.number("readerTextSize"), 17.4);
}

TEST_F(SettingsWindowTest, TypingBeforeTheLoadKeepsTheDraft) {
    open(memory);
    keyEntry().set_text("typed by hand");
    // The answer arrives after the field was edited, so both the stored key and its status message
    // have to be dropped.
    loads[0](std::optional<std::string>("AIza-stored-key"));
    EXPECT_EQ(keyEntry().get_text(), "typed by hand");
    EXPECT_FALSE(showsText(*window, "API key saved in keyring."));
}

TEST_F(SettingsWindowTest, SavingDisablesTheControlsUntilTheKeyringAnswers) {
    open(memory);
    keyEntry().set_text("  AIza-new-key ");
    g_signal_emit_by_name(saveButton().gobj(), "clicked");
    ASSERT_EQ(saves.size(), 1u);
    // The text is passed on exactly as entered, spaces included; any trimming is left to whoever
    // receives it.
    EXPECT_EQ(saves[0].first, "  AIza-new-key ");
    EXPECT_FALSE(keyEntry().get_sensitive());
    EXPECT_FALSE(saveButton().get_sensitive());

    // A failed save must give the controls back and keep the draft, so that the user can try again
    // without retyping the key.
    saves[0].second(std::make_exception_ptr(PageSpeedKeyStore::KeyError()));
    EXPECT_TRUE(keyEntry().get_sensitive());
    EXPECT_TRUE(saveButton().get_sensitive());
    EXPECT_EQ(keyEntry().get_text(), "  AIza-new-key ");
    EXPECT_TRUE(showsText(*window, "The PageSpeed API key could not be accessed in this computer’s keyring."));
    screenshot("settings-window-error");
}

// A screen reader hears each note with the control it explains, and what a save did where the reader is.
TEST_F(SettingsWindowTest, NotesAreReadWithTheirControlsAndTheSavesOutcomeIsSaid) {
    open(memory);
    EXPECT_TRUE(Accessibility::descriptionOf(keyEntry()).starts_with("Lighthouse sends the selected website URL"))
        << Accessibility::descriptionOf(keyEntry());
    EXPECT_TRUE(Accessibility::descriptionOf(button(*window, "Privacy & Credits…")).starts_with("Navigation history"));
    const auto lists = testing::descendants<Gtk::ListView>(*window);
    // Without this check an empty result would let the loop below pass having compared nothing.
    ASSERT_FALSE(lists.empty());
    for (auto* list : lists) EXPECT_EQ(Accessibility::nameOf(*list), "Interface language") << "the drop-down's list";

    ASSERT_TRUE(keyEntry().grab_focus());
    keyEntry().set_text("");
    g_signal_emit_by_name(saveButton().gobj(), "clicked");
    ASSERT_EQ(saves.size(), 1u);
    // An empty key saved with success counts as a removal, hence the message expected below.
    saves[0].second(nullptr);
    // GTK takes the focus from a control that becomes insensitive, as these do during a save. The
    // window therefore has to put it back somewhere, and the outcome is read from that widget.
    auto* focus = window->get_focus();
    ASSERT_NE(focus, nullptr) << "the focus went with the disabled controls";
    EXPECT_TRUE(Accessibility::descriptionOf(*focus).starts_with("API key removed."))
        << Accessibility::descriptionOf(*focus);
}

// A screen reader says a group's title as the focus enters the group: each control lies in a group named so.
TEST_F(SettingsWindowTest, EachControlLiesInAGroupNamedByItsTitle) {
    open(memory);
    // Climbs from the control's parent to the nearest group that has a name, passing over unnamed
    // ones. With no such group the result is empty, which matches none of the expected titles.
    const auto groupOf = [](Gtk::Widget& control) {
        for (auto* at = control.get_parent(); at; at = at->get_parent()) {
            const bool group =
                gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(at->gobj())) == GTK_ACCESSIBLE_ROLE_GROUP;
            if (group && !Accessibility::nameOf(*at).empty()) return Accessibility::nameOf(*at);
        }
        return std::string();
    };
    EXPECT_EQ(groupOf(only<Gtk::DropDown>(*window)), "Language & Reading");
    EXPECT_EQ(groupOf(only<Gtk::Scale>(*window)), "Language & Reading");
    EXPECT_EQ(groupOf(keyEntry()), "PageSpeed");
    EXPECT_EQ(groupOf(saveButton()), "PageSpeed");
    EXPECT_EQ(groupOf(button(*window, "Privacy & Credits…")), "Privacy");
}

TEST_F(SettingsWindowTest, ThePrivacyButtonOpensPrivacyAndCredits) {
    open(memory);
    g_signal_emit_by_name(button(*window, "Privacy & Credits…").gobj(), "clicked");
    EXPECT_EQ(privacyWindowsOpened, 1);
}

// A screen reader hears a window by the focus it gives: shown again, Settings focuses its first control anew,
// wherever the focus was when it was closed.
TEST_F(SettingsWindowTest, OpenedAgainItFocusesItsFirstControl) {
    open(memory);
    window->set_hide_on_close(true);
    auto* first = window->get_focus();
    ASSERT_NE(first, nullptr) << "the first showing focused nothing";
    ASSERT_TRUE(keyEntry().grab_focus());
    window->close();
    ASSERT_FALSE(window->get_visible());
    Gtk::Widget* focused = nullptr;
    // Records the focus as it changes. The final get_focus alone could be satisfied by a focus
    // kept from before, while this variable stays null unless a change is announced during the new
    // showing.
    auto focusChanges = window->property_focus_widget().signal_changed().connect([&] { focused = window->get_focus(); });
    window->present();
    ASSERT_TRUE(testing::runMainLoopUntil([&] { return window->get_focus() != nullptr; }))
        << "no focus was given as the window showed";
    // The handler writes to a local variable, while the window lives on until teardown and will
    // change its focus again.
    focusChanges.disconnect();
    EXPECT_EQ(window->get_focus(), first);
    EXPECT_EQ(focused, first) << "no focus was given as the window showed";
}

TEST_F(SettingsWindowTest, HidingTheWindowDropsALoadStillRunning) {
    open(memory);
    window->set_visible(false);
    // A failure is the telling answer here, since an accepted one would leave an error message in
    // the key field.
    loads[0](std::exception_ptr(std::make_exception_ptr(PageSpeedKeyStore::KeyError())));
    EXPECT_EQ(window->keyField().keyMessage(), std::nullopt);
}

}  // namespace SettingsWindowTests
} // namespace quiverleaf

namespace quiverleaf {
namespace SettingsWindowTests {

// Escape and Ctrl+W close Settings, also while a text field in it has the focus.
TEST_F(SettingsWindowTest, EscapeAndCtrlWCloseTheWindow) {
    std::string why;
    if (!testing::canPressKeys(&why)) GTEST_SKIP() << "key presses cannot be sent: " << why;
    open(memory);
    window->set_hide_on_close(true);
    // Four rounds on one window: each key combination with the focus where the showing put it,
    // then in the key field. Every round has to end hidden, and the next presents the window
    // again.
    for (const std::vector<unsigned>& keys : {std::vector<unsigned>{GDK_KEY_Escape},
                                              std::vector<unsigned>{GDK_KEY_Control_L, GDK_KEY_w}}) {
        for (bool inKeyField : {false, true}) {
            SCOPED_TRACE(std::to_string(keys.size()) + " keys, focus in the key field: " + std::to_string(inKeyField));
            window->present();
            testing::focusWindowSurface(window->gobj());
            // Key presses go to the active window, so sending them before this one is active could
            // miss it.
            ASSERT_TRUE(testing::runMainLoopUntil([&] { return window->is_active(); }));
            if (inKeyField) keyEntry().grab_focus();
            ASSERT_TRUE(testing::waitUntilSettled(*window));
            testing::pressKeys(keys);
            EXPECT_TRUE(testing::runMainLoopUntil([&] { return !window->get_visible(); }));
        }
    }
}

}  // namespace SettingsWindowTests
}  // namespace quiverleaf
