/*
 * Checks how the reader's text size and markup label switch travel between a settings store that
 * holds strings and the values the views use. Each test starts from a fresh in-memory store, puts
 * raw strings into it or writes through the preferences object, then looks at the other side.
 * Reading is more lenient than writing: a stored size outside 12 to 20 is still read as it stands,
 * while the slider position and written sizes are held to that range.
 */
#include "Quiverleaf/Model/Settings/ReaderPreferences.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Quiverleaf/Support/MemorySettingsStore.h"

namespace quiverleaf {
namespace ReaderPreferencesTests {

using testing::MemorySettingsStore;

TEST(ReaderPreferencesTest, AFirstStartReadsSeventeenPointsWithMarkupLabels) {
    MemorySettingsStore store;
    ReaderPreferences preferences(store);
    EXPECT_EQ(preferences.textSize(), 17.0);
    EXPECT_EQ(textSizeLabel(preferences.textSize()), "17 pt");
    EXPECT_TRUE(preferences.showMarkupLabels());
    EXPECT_TRUE(store.values.empty()) << "reading writes nothing";
}

TEST(ReaderPreferencesTest, StoredTextSizesAsTheSliderAndLabelShowThem) {
    struct Case {
        std::optional<std::string> stored;
        double size;
        double slider;
        std::string label;
    };
    // The size, the slider and the label can each differ for one string. 18.9 keeps its fraction
    // as a size, but its label drops it toward zero, as -3.5 giving "-3 pt" also shows. 30 and
    // -3.5 are read unchanged and clamped for the slider alone, to 20 and 12. Words, nan, inf and
    // the finite but huge 1e300 fall back to 17, the same as an absent value.
    const std::vector<Case> cases = {
        {"12", 12, 12, "12 pt"},
        {"20", 20, 20, "20 pt"},
        {"18.9", 18.9, 18.9, "18 pt"},
        {"30", 30, 20, "30 pt"},
        {"-3.5", -3.5, 12, "-3 pt"},
        {"not a number", 17, 17, "17 pt"},
        {"nan", 17, 17, "17 pt"},
        {"inf", 17, 17, "17 pt"},
        {"1e300", 17, 17, "17 pt"},
        {std::nullopt, 17, 17, "17 pt"},
    };
    for (const auto& example : cases) {
        MemorySettingsStore store;
        if (example.stored) store.values[std::string(kReaderTextSizeKey)] = *example.stored;
        SCOPED_TRACE(example.stored.value_or("(none)"));
        const double size = readerTextSize(store);
        EXPECT_EQ(size, example.size);
        EXPECT_EQ(textSizeSliderPosition(size), example.slider);
        EXPECT_EQ(textSizeLabel(size), example.label);
    }
}

TEST(ReaderPreferencesTest, TheSliderWritesWholePointsFromTwelveToTwenty) {
    // A move is both rounded and clamped before it is stored: 16.4 becomes "16", 16.6 becomes
    // "17", 4 becomes "12" and 99 becomes "20". NaN cannot be placed in the range, so the default
    // of 17 is written.
    const std::vector<std::pair<double, std::string>> cases = {
        {12, "12"}, {20, "20"}, {16.4, "16"}, {16.6, "17"}, {4, "12"}, {99, "20"},
        {std::numeric_limits<double>::quiet_NaN(), "17"},
    };
    for (const auto& [moved, written] : cases) {
        MemorySettingsStore store;
        ReaderPreferences preferences(store);
        preferences.setTextSize(moved);
        EXPECT_EQ(store.values[std::string(kReaderTextSizeKey)], written) << moved;
    }
}

TEST(ReaderPreferencesTest, MarkupLabelsFollowTheStoredSwitch) {
    // An unreadable value counts as absent and gives the default, which is on.
    const std::vector<std::pair<std::optional<std::string>, bool>> cases = {
        {std::nullopt, true}, {"true", true}, {"false", false}, {"garbled", true}};
    for (const auto& [stored, shown] : cases) {
        MemorySettingsStore store;
        if (stored) store.values[std::string(kShowMarkupLabelsKey)] = *stored;
        EXPECT_EQ(showsMarkupLabels(store), shown) << stored.value_or("(none)");
    }
    MemorySettingsStore store;
    ReaderPreferences preferences(store);
    preferences.setShowMarkupLabels(false);
    EXPECT_FALSE(preferences.showMarkupLabels());
    preferences.setShowMarkupLabels(true);
    EXPECT_TRUE(preferences.showMarkupLabels());
}

TEST(ReaderPreferencesTest, AWriteFromAnyViewIsAnnouncedToEveryOther) {
    MemorySettingsStore store;
    // Both objects share nothing but the store, so whatever the second one hears or reads must
    // have passed through it.
    ReaderPreferences first(store);
    ReaderPreferences second(store);
    int announced = 0;
    second.signalChanged().connect([&] { ++announced; });
    first.setTextSize(13);
    first.setShowMarkupLabels(false);
    // A third write, under an unrelated key, must leave the count at two: one for the size and one
    // for the switch.
    store.setString("Quiverleaf.interfaceLanguage", "en");
    EXPECT_EQ(announced, 2) << "only the two preference keys count";
    EXPECT_EQ(second.textSize(), 13);
    EXPECT_FALSE(second.showMarkupLabels());
}

}  // namespace ReaderPreferencesTests
} // namespace quiverleaf
