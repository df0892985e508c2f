#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Model/Report/ReaderPane.h"
#include "Quiverleaf/Support/MemorySettingsStore.h"
#include "Quiverleaf/Support/MessageCatalogFiles.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <map>
#include <memory>
#include <thread>

namespace quiverleaf::testing {
namespace AppLocalizationTests {

using Strings = std::vector<std::string>;

// Display names follow ICU's default locale; pin it for each test and put the previous one back afterwards.
class DisplayLocale {
public:
    explicit DisplayLocale(const char* name) : previous_(icu::Locale::getDefault()) { setDefault(name); }
    ~DisplayLocale() { setDefault(previous_.getName()); }

private:
    static void setDefault(const char* name) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(name), status);
    }
    icu::Locale previous_;
};

TEST(L10nMatching, FindsLocalizationsForCandidatesInDiscoveryOrder) {
    struct Case {
        const char* name;
        Strings candidates;
        Strings available;
        Strings expected;
    };
    const Case cases[] = {
        {"language part of a regional preference", {"de-AT", "en-GB"}, {"de", "en"}, {"de", "en"}},
        {"exact region before its language", {"de_AT"}, {"de", "de_AT"}, {"de_AT", "de"}},
        {"bundle spelling kept, added once", {"en", "en-US"}, {"EN"}, {"EN"}},
        {"the matcher finds a close region", {"pt"}, {"pt_BR", "en"}, {"pt_BR"}},
        {"the matcher finds a script", {"zh-Hans-CN"}, {"en", "zh_Hans"}, {"zh_Hans"}},
        {"codeset of a locale name ignored", {"de_DE.UTF-8"}, {"de", "en"}, {"de"}},
        {"no close localization, no default", {"fr"}, {"de", "en"}, {}},
        {"nothing available", {"de"}, {}, {}},
        {"no candidates", {}, {"de", "en"}, {}},
        {"empty candidate", {""}, {"de", "en"}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(L10n::matchingLocalizations(c.candidates, c.available), c.expected) << c.name;
}

class L10nLookup : public ::testing::Test {
protected:
    L10nLookup() {
        locales.addEmptyLocalization("Base");
        locales.addLocalization("en", {{"Only in English", "English text"}});
        locales.addLocalization("de", {{"Links", "Verweise"}, {"Outline", "Gliederung"}});
        locales.addLocalization("fr", {{"Links", "Liens"}, {"Only in French", "Texte français"}});
        locales.addEmptyLocalization("it");
    }
    TemporaryLocaleFolder locales;
};

TEST_F(L10nLookup, TranslatesInTheChosenLanguageThenEnglishThenTheKey) {
    struct Case {
        const char* name;
        std::string key;
        std::string selection;
        Strings preferred;
        std::string expected;
    };
    const Case cases[] = {
        {"untranslated key, automatic", "Nowhere", "automatic", {"de"}, "Nowhere"},
        {"untranslated key, English", "Nowhere", "en", {"de"}, "Nowhere"},
        {"untranslated key, German", "Nowhere", "de", {}, "Nowhere"},
        {"chosen language", "Links", "de", {"fr"}, "Verweise"},
        {"chosen language ignores the system's", "Links", "fr", {"de"}, "Liens"},
        {"chosen language falls back to English", "Only in English", "de", {}, "English text"},
        {"English chosen", "Links", "en", {"de"}, "Links"},
        {"English table", "Only in English", "en", {}, "English text"},
        {"automatic uses the language part", "Links", "automatic", {"de-AT", "en-GB"}, "Verweise"},
        {"automatic falls through to later matches", "Only in French", "automatic", {"de-AT", "fr-CA"}, "Texte français"},
        {"automatic falls back to English", "Only in English", "automatic", {"de-AT"}, "English text"},
        {"automatic without preferences", "Only in English", "automatic", {}, "English text"},
        {"automatic with no match", "Links", "automatic", {"ja"}, "Links"},
        {"localization without a catalog is skipped", "Links", "it", {}, "Links"},
        {"localization without a catalog, then English", "Only in English", "it", {}, "English text"},
        {"unknown selection", "Only in English", "xx", {"de"}, "English text"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(L10n::string(c.key, c.selection, locales.bundle(), c.preferred), c.expected) << c.name;
        // What a table gives, and nothing where the key stands for itself.
        const auto translation = L10n::translation(c.key, c.selection, locales.bundle(), c.preferred);
        EXPECT_EQ(translation, c.expected == c.key ? std::nullopt : std::optional(c.expected)) << c.name;
    }
}

TEST_F(L10nLookup, MissingLocaleFolderGivesTheKey) {
    const LocalizationBundle missing{locales.bundle().localeFolder / "absent"};
    EXPECT_EQ(L10n::string("Links", "de", missing, {"de"}), "Links");
}

TEST_F(L10nLookup, UpperCaseEnglishFolderServesEnglish) {
    TemporaryLocaleFolder upper;
    upper.addLocalization("EN", {{"Only in English", "English text"}});
    EXPECT_EQ(L10n::string("Only in English", "automatic", upper.bundle(), {"en-GB"}), "English text");
    EXPECT_EQ(L10n::matchingLocalizations({"en"}, AppLanguageSettings::availableLocalizations(upper.bundle())),
              Strings{"EN"});
}

TEST_F(L10nLookup, LookupWithoutArgumentsReadsTheStoreOnEveryCall) {
    MemorySettingsStore defaults;
    L10n::setEnvironment(L10n::Environment{&defaults, locales.bundle(), [] { return Strings{"fr"}; }});
    EXPECT_EQ(L10n::string("Links"), "Liens") << "no stored value means automatic";
    defaults.setString(kInterfaceLanguageKey, "de");
    EXPECT_EQ(L10n::string("Links"), "Verweise");
    EXPECT_EQ(localizedTitle(ReaderPane::outline), "Gliederung");
    std::string fromAnotherThread;
    std::jthread([&] { fromAnotherThread = L10n::string("Links"); }).join();
    EXPECT_EQ(fromAnotherThread, "Verweise");
    L10n::setEnvironment(std::nullopt);
    EXPECT_EQ(L10n::string("Links"), "Links") << "without an environment the key comes back";
}

// Every read the tables make goes through the reader; after loading, no lookup reads anything, however many
// languages and keys it asks for.
TEST(LocalizationTables, LookupsAfterLoadingReadNothing) {
    const LocalizationBundle bundle{"/locale"};
    const std::map<std::filesystem::path, std::string> files = {
        {bundle.catalogFile("de"), compiledCatalog({{"Links", "Verweise"}})},
        {bundle.catalogFile("en"), compiledCatalog({{"Only in English", "English text"}})},
        {bundle.catalogFile("fr"), compiledCatalog({{"Links", "Liens"}})},
    };
    int reads = 0;
    const LocalizationTables::Reader reader{
        [&](const std::filesystem::path& folder) {
            ++reads;
            return folder == bundle.localeFolder ? Strings{"fr", "Base", "de", "it", "en"} : Strings{};
        },
        [&](const std::filesystem::path& file) -> std::optional<std::string> {
            ++reads;
            auto found = files.find(file);
            return found == files.end() ? std::nullopt : std::optional(found->second);
        }};
    const LocalizationTables tables(bundle, reader);
    EXPECT_EQ(tables.available(), (Strings{"de", "en", "fr", "it"}));
    const int readsWhileLoading = reads;
    EXPECT_EQ(readsWhileLoading, 5) << "the folder, then each localization's catalog once";

    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(tables.translation("Links", "de", {}), "Verweise");
        EXPECT_EQ(tables.translation("Links", "automatic", {"fr-CA"}), "Liens");
        EXPECT_EQ(tables.translation("Only in English", "it", {}), "English text");
        EXPECT_EQ(tables.translation("Nowhere", "automatic", {"ja", "de-AT"}), std::nullopt);
    }
    EXPECT_EQ(reads, readsWhileLoading);
}

// The installed environment reads its bundle as it is installed: a lookup afterwards finds its texts even when the
// files have gone.
TEST_F(L10nLookup, InstalledLookupReadsTheBundleOnce) {
    MemorySettingsStore defaults;
    defaults.setString(kInterfaceLanguageKey, "de");
    auto removable = std::make_unique<TemporaryLocaleFolder>();
    removable->addLocalization("de", {{"Links", "Verweise"}});
    L10n::setEnvironment(L10n::Environment{&defaults, removable->bundle(), [] { return Strings{}; }});
    removable.reset();
    EXPECT_EQ(L10n::string("Links"), "Verweise");
    L10n::setEnvironment(std::nullopt);
}

class LanguageSettings : public ::testing::Test {
protected:
    LocalizationBundle bundleWith(const Strings& localizations) {
        for (const auto& id : localizations) locales.addEmptyLocalization(id);
        return locales.bundle();
    }
    TemporaryLocaleFolder locales;
    MemorySettingsStore defaults;
};

TEST_F(LanguageSettings, StoredChoiceIsValidatedAgainstTheBundle) {
    struct Case {
        const char* name;
        std::optional<std::string> stored;
        std::string expectedSelection;
        std::optional<std::string> expectedStored;
        int expectedWrites;
    };
    const Case cases[] = {
        {"nothing stored", std::nullopt, "automatic", std::nullopt, 0},
        {"automatic", "automatic", "automatic", "automatic", 0},
        {"a localization", "en", "en", "en", 0},
        {"an unknown language is reset", "fr", "automatic", "automatic", 1},
        {"the comparison is case-sensitive", "EN", "automatic", "automatic", 1},
        {"Base is no choice", "Base", "automatic", "automatic", 1},
    };
    const auto bundle = bundleWith({"Base", "en"});
    for (const auto& c : cases) {
        MemorySettingsStore store;
        if (c.stored) store.values[std::string(kInterfaceLanguageKey)] = *c.stored;
        const AppLanguageSettings settings(store, bundle);
        EXPECT_EQ(settings.selection(), c.expectedSelection) << c.name;
        EXPECT_EQ(store.string(kInterfaceLanguageKey), c.expectedStored) << c.name;
        EXPECT_EQ(store.writes, c.expectedWrites) << c.name;
    }
}

TEST_F(LanguageSettings, EveryAssignmentIsWrittenAndAnnounced) {
    AppLanguageSettings settings(defaults, bundleWith({"Base", "en"}));
    Strings announced;
    settings.signalSelectionChanged().connect([&](const std::string& value) { announced.push_back(value); });
    settings.setSelection("en");
    settings.setSelection("en");
    EXPECT_EQ(defaults.writes, 2);
    EXPECT_EQ(defaults.string(kInterfaceLanguageKey), "en");
    EXPECT_EQ(announced, (Strings{"en", "en"}));
}

TEST_F(LanguageSettings, OptionsListAutomaticThenEnglishThenTheOthersSorted) {
    const DisplayLocale english("en_US");
    using Options = std::vector<AppLanguageOption>;
    const AppLanguageOption automatic{"automatic", "Automatic (system)"};
    const AppLanguageOption englishOption{"en", "English"};
    EXPECT_EQ(AppLanguageSettings(defaults, bundleWith({"Base", "en"})).options(), (Options{automatic, englishOption}));

    TemporaryLocaleFolder more;
    for (const char* id : {"Base", "fr", "de", "en", "pt_BR", "xx"}) more.addEmptyLocalization(id);
    EXPECT_EQ(AppLanguageSettings(defaults, more.bundle()).options(),
              (Options{automatic, englishOption, {"de", "German"}, {"fr", "French"}, {"pt_BR", "Portuguese (Brazil)"},
                       {"xx", "xx"}}));

    TemporaryLocaleFolder withoutEnglish;
    withoutEnglish.addEmptyLocalization("de");
    EXPECT_EQ(AppLanguageSettings(defaults, withoutEnglish.bundle()).options(),
              (Options{automatic, englishOption, {"de", "German"}}));
}

TEST_F(LanguageSettings, OptionTitlesAreCapitalisedInTheSystemLanguage) {
    const DisplayLocale french("fr_FR");
    const auto options = AppLanguageSettings(defaults, bundleWith({"de", "en"})).options();
    ASSERT_EQ(options.size(), 3u);
    EXPECT_EQ(options[0].title, "Automatic (system)");
    EXPECT_EQ(options[1].title, "Anglais");
    EXPECT_EQ(options[2].title, "Allemand");
}

TEST_F(LanguageSettings, LocaleIsTheSystemsForAutomaticElseTheSelectionUnvalidated) {
    const DisplayLocale german("de_AT");
    AppLanguageSettings settings(defaults, bundleWith({"en"}));
    EXPECT_EQ(settings.locale(), "de_AT");
    settings.setSelection("en");
    EXPECT_EQ(settings.locale(), "en");
    settings.setSelection("not a locale");
    EXPECT_EQ(settings.locale(), "not a locale");
}

TEST_F(LanguageSettings, AvailableLocalizationsAreFolderNamesWithoutBase) {
    bundleWith({"Base", "BASE", "base", "pt_BR", "de"});
    std::ofstream(locales.bundle().localeFolder / "README") << "not a localization";
    EXPECT_EQ(AppLanguageSettings::availableLocalizations(locales.bundle()), (Strings{"de", "pt_BR"}));
    EXPECT_EQ(AppLanguageSettings::availableLocalizations({locales.bundle().localeFolder / "absent"}), Strings{});
}

}  // namespace AppLocalizationTests
} // namespace quiverleaf::testing
