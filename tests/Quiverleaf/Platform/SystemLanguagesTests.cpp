#include "Quiverleaf/Platform/SystemLanguages.h"

#include <gtest/gtest.h>

namespace quiverleaf {
namespace SystemLanguagesTests {

using Strings = std::vector<std::string>;

TEST(SystemLanguages, LanguageListFirstElseLocaleNamesWithoutCodesetsAndModifiers) {
    struct Case {
        const char* name;
        const char* language;
        Strings localeNames;
        Strings expected;
    };
    const Strings austrian = {"de_AT.UTF-8", "de_AT", "de.UTF-8", "de", "C"};
    const Case cases[] = {
        {"LANGUAGE wins", "fr_CA:fr:en", austrian, {"fr_CA", "fr", "en"}},
        {"empty entries skipped", "::fr::", austrian, {"fr"}},
        {"codeset and modifier dropped", "de_DE.UTF-8@euro:de", {}, {"de_DE", "de"}},
        {"LANGUAGE without languages", "C:POSIX", austrian, {"de_AT", "de"}},
        {"LANGUAGE empty", "", austrian, {"de_AT", "de"}},
        {"LANGUAGE unset", nullptr, austrian, {"de_AT", "de"}},
        {"modifier variants", nullptr, {"sr_RS.UTF-8@latin", "sr_RS@latin", "sr@latin", "sr_RS", "sr", "C"}, {"sr_RS", "sr"}},
        {"only C", nullptr, {"C"}, {}},
        {"C.UTF-8 is C", nullptr, {"C.UTF-8", "C"}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(preferredLanguages(c.language, c.localeNames), c.expected) << c.name;
}

TEST(SystemLanguages, SystemListHoldsNoCodesetOrPosixNames) {
    for (const auto& language : systemPreferredLanguages()) {
        EXPECT_EQ(language.find_first_of(".@"), std::string::npos) << language;
        EXPECT_NE(language, "C");
        EXPECT_NE(language, "POSIX");
    }
}

}  // namespace SystemLanguagesTests
} // namespace quiverleaf
