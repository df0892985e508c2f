/*
 * Checks how interface texts get their numbers and words: first the filling of placeholders in a
 * format, then the lookup that finds a format in a language's table before it is filled. The
 * filling cases are a plain table run through one parameterized test. The lookup tests write small
 * catalogs into a temporary folder, point the L10n environment at that folder and a settings
 * store, and read texts through localizedCount and localizedFormat. The environment outlives a
 * single test, so each of them has to clear it before its folder and store are destroyed.
 */
#include "Quiverleaf/Model/Localization/InterfaceFormat.h"

#include <gtest/gtest.h>

#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Support/MemorySettingsStore.h"
#include "Quiverleaf/Support/MessageCatalogFiles.h"

namespace quiverleaf {
namespace InterfaceFormatTests {

// One row of the filling table. The name becomes the suffix of the test's name, so it must be
// unique and hold only letters, digits or underscores.
struct FormatCase {
    const char* name;
    std::string format;
    std::vector<std::string> arguments;
    std::string expected;
};

class Placeholders : public ::testing::TestWithParam<FormatCase> {};

TEST_P(Placeholders, AreFilled) {
    EXPECT_EQ(fillPlaceholders(GetParam().format, GetParam().arguments), GetParam().expected);
}

// Filling is a single pass: with the arguments "%@" and "100%", the inserted "%@" is output and
// does not take the second argument. A number before the dollar sign counts arguments from one, so
// "%2$@" takes "b" from {"a", "b", "7"}.
INSTANTIATE_TEST_SUITE_P(
    Cases, Placeholders,
    ::testing::Values(FormatCase{"InOrder", "%lld · %@ → %@", {"301", "a", "b"}, "301 · a → b"},
                      FormatCase{"ByPosition", "%2$@ ← %1$@ (%3$lld)", {"a", "b", "7"}, "b ← a (7)"},
                      FormatCase{"InsertedTextIsNotReadAgain", "%@: %@", {"%@", "100%"}, "%@: 100%"},
                      FormatCase{"PercentSign", "%lld%% of %@", {"5", "x"}, "5% of x"},
                      FormatCase{"MissingArgumentIsLeftOut", "%@ and %@", {"one"}, "one and "},
                      FormatCase{"OtherConversionsStay", "%d %s %", {"x"}, "%d %s %"}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// A counted text takes English's form for its count where no table translates it, and the form the language's table
// picks where one does, or English's where that table lacks the text. Every counted text reads through this one
// lookup, English included: the interface's own texts for one and for any other count.
TEST(LocalizedCount, TakesTheFormTheLanguageGivesTheCountEnglishIncluded) {
    using namespace std::string_literals;
    // The first text is for a count of one and the second for any other count, zero included.
    const CountedText redirects{"%lld redirect", "%lld redirects"};
    const CountedText rows{"TABLE · %lld row", "TABLE · %lld rows"};
    const CountedText untranslated{"%lld term checked", "%lld terms checked"};
    const struct {
        const char* language;  // none: no translations installed at all
        const CountedText* text;
        std::int64_t count;
        std::string expected;
    } cases[] = {
        {nullptr, &redirects, 0, "0 redirects"},
        {nullptr, &redirects, 1, "1 redirect"},
        {nullptr, &redirects, 2, "2 redirects"},
        {nullptr, &redirects, -1, "-1 redirect"},
        {nullptr, &rows, 1, "TABLE · 1 row"},
        {nullptr, &rows, 12345, "TABLE · 12345 rows"},
        {"en", &redirects, 1, "1 redirect"},
        {"en", &redirects, 21, "21 redirects"},
        {"de", &redirects, 1, "1 Weiterleitung"},
        {"de", &redirects, 12345, "12345 Weiterleitungen"},
        {"de", &redirects, -1, "-1 Weiterleitung"},
        {"de", &untranslated, 1, "1 term checked"},
        {"de", &untranslated, 3, "3 terms checked"},
        // Three forms: the rule of the language's table picks among them, not English's.
        {"pl", &redirects, 1, "1 przekierowanie"},
        {"pl", &redirects, 3, "3 przekierowania"},
        {"pl", &redirects, 5, "5 przekierowań"},
    };
    testing::TemporaryLocaleFolder locales;
    // The table is keyed by the plural English text, which stands on both sides of the NUL. The s
    // suffix keeps that NUL; as a plain C string the key would end at it.
    locales.addLocalization("de", {{"", "Plural-Forms: nplurals=2; plural=(n != 1);\n"},
                                   {"%lld redirects\0%lld redirects"s, "%lld Weiterleitung\0%lld Weiterleitungen"s}});
    // The Polish rule gives 3 form 1, as 3%10 lies in 2 to 4 and 3%100 is below 10, while 5 fails
    // that test and gets form 2.
    locales.addLocalization(
        "pl", {{"", "Plural-Forms: nplurals=3; plural=(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) "
                    "? 1 : 2);\n"},
               {"%lld redirects\0%lld redirects"s, "%lld przekierowanie\0%lld przekierowania\0%lld przekierowań"s}});
    testing::MemorySettingsStore defaults;
    for (const auto& c : cases) {
        if (c.language) {
            defaults.setString(kInterfaceLanguageKey, c.language);
            // With no preferred languages to offer, the stored setting alone names the language of
            // this environment.
            const auto noPreferences = [] { return std::vector<std::string>{}; };
            L10n::setEnvironment(L10n::Environment{&defaults, locales.bundle(), noPreferences});
        } else {
            L10n::setEnvironment(std::nullopt);
        }
        EXPECT_EQ(localizedCount(*c.text, c.count), c.expected) << (c.language ? c.language : "-") << " " << c.count;
    }
    L10n::setEnvironment(std::nullopt);
}

// A text that counts nothing is filled as it is found; its first number picks no form.
TEST(LocalizedFormat, FillsTheTextFoundForTheKey) {
    using namespace std::string_literals;
    testing::TemporaryLocaleFolder locales;
    locales.addLocalization("de", {{"", "Plural-Forms: nplurals=2; plural=(n != 1);\n"},
                                   {"Row %lld of %lld", "Zeile %lld von %lld"},
                                   {"%lld pt\0%lld pt"s, "%lld Pt.\0%lld Punkte"s}});
    testing::MemorySettingsStore defaults;
    defaults.setString(kInterfaceLanguageKey, "de");
    // The environment holds a pointer to the local store, so it must be cleared before this test
    // returns.
    L10n::setEnvironment(L10n::Environment{&defaults, locales.bundle(), [] { return std::vector<std::string>{}; }});
    EXPECT_EQ(localizedFormat("Row %lld of %lld", {2, std::size_t{10}}), "Zeile 2 von 10");
    // No count goes into the lookup, so the entry's first form is used; the rule n != 1 would have
    // picked "Punkte" for 17.
    EXPECT_EQ(localizedFormat("%lld pt", {17}), "17 Pt.");
    // The German table lacks this key, so the key itself serves as the format.
    EXPECT_EQ(localizedFormat("Parser diagnostics (%lld)", {1}), "Parser diagnostics (1)");
    L10n::setEnvironment(std::nullopt);
}

}  // namespace InterfaceFormatTests
}  // namespace quiverleaf
