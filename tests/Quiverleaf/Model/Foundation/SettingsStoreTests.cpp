/*
 * Checks how settings kept as text turn into numbers and booleans and back, using an in-memory
 * store whose values map the tests fill and read directly. Unreadable or missing text must give no
 * value rather than a default, and the process locale must not change any result.
 */
#include "Quiverleaf/Support/MemorySettingsStore.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <limits>

namespace quiverleaf::testing {
namespace SettingsStoreTests {

// Under the German run the user's locale must really be in effect, or that run proves nothing.
TEST(SettingsStoreValues, UserLocaleIsInEffectWhenGermanIsExpected) {
    // Only the variable's presence counts, whatever its value.
    if (!std::getenv("QUIVERLEAF_EXPECT_DECIMAL_COMMA")) GTEST_SKIP() << "not the German run";
    // A null result means the environment's locale could not be set, for instance because it is
    // not installed.
    ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr);
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
}

// The same results are expected whatever the process locale is; CTest also runs these under a German locale.
TEST(SettingsStoreValues, NumbersReadTheSameUnderEveryLocale) {
    // A program starts in the "C" locale until this call adopts the environment's.
    std::setlocale(LC_ALL, "");
    // The whole text must be a number: surrounding spaces and trailing letters are refused, and so
    // is a decimal comma, even where the locale uses one.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"17", 17.0},       {"17.5", 17.5},       {"-0.25", -0.25},     {"1e3", 1000.0},
        {"1,5", std::nullopt}, {"", std::nullopt},  {" 17", std::nullopt}, {"17 ", std::nullopt},
        {"17pt", std::nullopt}, {"seventeen", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        MemorySettingsStore store;
        store.values["readerTextSize"] = text;
        EXPECT_EQ(store.number("readerTextSize"), expected) << '"' << text << '"';
    }
    EXPECT_EQ(MemorySettingsStore().number("readerTextSize"), std::nullopt) << "missing";
}

TEST(SettingsStoreValues, NumbersAreWrittenInTheirShortestPointForm) {
    std::setlocale(LC_ALL, "");
    // Shortest means the fewest digits that read back as the same double: 0.1 needs one, the
    // largest double needs 17. That is why the round trip below can compare exactly.
    const std::pair<double, const char*> cases[] = {
        {17.0, "17"}, {17.5, "17.5"}, {0.1, "0.1"}, {-2.25, "-2.25"}, {1e300, "1e+300"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
    };
    for (const auto& [value, text] : cases) {
        MemorySettingsStore store;
        store.setNumber("readerTextSize", value);
        EXPECT_EQ(store.values["readerTextSize"], text);
        EXPECT_EQ(store.number("readerTextSize"), value) << "round trip of " << text;
    }
}

TEST(SettingsStoreValues, BooleansAcceptTheKeyFileSpellings) {
    // Spellings are case-sensitive, and "1" and "0" are accepted when reading although writing
    // uses the words.
    const std::pair<const char*, std::optional<bool>> cases[] = {
        {"true", true}, {"false", false}, {"1", true}, {"0", false}, {"TRUE", std::nullopt}, {"yes", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        MemorySettingsStore store;
        store.values["showMarkupLabels"] = text;
        EXPECT_EQ(store.boolean("showMarkupLabels"), expected) << text;
    }
    MemorySettingsStore store;
    store.setBoolean("showMarkupLabels", false);
    EXPECT_EQ(store.values["showMarkupLabels"], "false");
    // A missing value would not equal false here, so this also shows that the setting was found.
    EXPECT_EQ(store.boolean("showMarkupLabels"), false);
}

}  // namespace SettingsStoreTests
} // namespace quiverleaf::testing
