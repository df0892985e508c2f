#include "Quiverleaf/Model/Localization/InterfaceFormat.h"

#include <gtest/gtest.h>

#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Support/MemorySettingsStore.h"
#include "Quiverleaf/Support/MessageCatalogFiles.h"

namespace quiverleaf {
namespace InterfaceFormatTests {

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

INSTANTIATE_TEST_SUITE_P(
    Cases, Placeholders,
    ::testing::Values(FormatCase{"InOrder", "%lld · %@ → %@", {"301", "a", "b"}, "301 · a → b"},
                      FormatCase{"ByPosition", "%2$@ ← %1$@ (%3$lld)", {"a", "b", "7"}, "b ← a (7)"},
                      FormatCase{"InsertedTextIsNotReadAgain", "%@: %@", {"%@", "100%"}, "%@: 100%"},
                      FormatCase{"PercentSign", "%lld%% of %@", {"5", "x"}, "5% of x"},
                      FormatCase{"MissingArgumentIsLeftOut", "%@ and %@", {"one"}, "one and "},
                      FormatCase{"OtherConversionsStay", "%d %s %", {"x"}, "%d %s %"}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// Integers are written in plain decimal and the first picks the language's plural form; without one in the
// language's table, the key's own text is filled.
TEST(LocalizedFormat, FillsThePluralFormTheFirstIntegerPicks) {
    using namespace std::string_literals;
    testing::TemporaryLocaleFolder locales;
    locales.addLocalization("de", {{"", "Plural-Forms: nplurals=2; plural=(n != 1);\n"},
                                   {"%lld redirects\0%lld redirects"s, "%lld Weiterleitung\0%lld Weiterleitungen"s},
                                   {"%@ has %lld rows\0%@ has %lld rows"s, "%@ hat %lld Zeile\0%@ hat %lld Zeilen"s}});
    testing::MemorySettingsStore defaults;
    defaults.setString(kInterfaceLanguageKey, "de");
    L10n::setEnvironment(L10n::Environment{&defaults, locales.bundle(), [] { return std::vector<std::string>{}; }});
    const struct {
        std::string key;
        std::vector<FormatArgument> arguments;
        std::string expected;
    } cases[] = {
        {"%lld redirects", {1}, "1 Weiterleitung"},
        {"%lld redirects", {std::size_t{12345}}, "12345 Weiterleitungen"},
        {"%lld redirects", {-1}, "-1 Weiterleitung"},
        {"%@ has %lld rows", {"Liste", 1}, "Liste hat 1 Zeile"},
        {"%@ has %lld rows", {"Liste", 2}, "Liste hat 2 Zeilen"},
        {"%lld pt", {17}, "17 pt"},
        {"Row %lld of %lld", {2, 10}, "Row 2 of 10"},
    };
    for (const auto& c : cases) EXPECT_EQ(localizedFormat(c.key, c.arguments), c.expected) << c.key;
    L10n::setEnvironment(std::nullopt);
}

}  // namespace InterfaceFormatTests
}  // namespace quiverleaf
