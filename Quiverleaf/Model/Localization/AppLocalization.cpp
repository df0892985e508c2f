/*
 * Finds the text for a key by matching the chosen or preferred languages to the bundle's folders,
 * then asking each matching catalog in turn and English last. Installing an environment reads the
 * catalogs into memory, and later lookups take a shared pointer to that snapshot, so replacing it
 * does not disturb a lookup under way. The language choice itself is not part of the snapshot: it
 * is read from the settings store at each lookup, which is how a change made through
 * AppLanguageSettings takes effect without a new installation.
 */
#include "Quiverleaf/Model/Localization/AppLocalization.h"

#include "Quiverleaf/Model/Localization/MessageCatalog.h"
#include "QuiverbedCore/Text/Unicode.h"

#include <unicode/localematcher.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <mutex>

namespace quiverleaf {

namespace {

constexpr std::string_view kAutomaticTitle = "Automatic (system)";
constexpr std::string_view kEnglish = "en";
constexpr std::string_view kBaseLocalization = "Base";
constexpr std::string_view kCatalogName = "quiverleaf.mo";

using quiverbed::equalsASCIICaseInsensitive;

std::string toUTF8(const icu::UnicodeString& text) {
    std::string bytes;
    text.toUTF8String(bytes);
    return bytes;
}

// The system's own name for the language in its current locale, every word capitalised; the identifier itself
// when the system knows no name for it (it then echoes the code back).
std::string displayTitle(const std::string& identifier) {
    const icu::Locale locale(identifier.c_str());
    icu::UnicodeString name;
    locale.getDisplayName(icu::Locale::getDefault(), name);
    const std::string plain = toUTF8(name);
    // getName() is ICU's normalised spelling, so an echo that differs from the identifier only in
    // letter case, "xx" for "XX", is recognised too.
    if (plain.empty() || plain == identifier || plain == locale.getName()) return identifier;
    // Title case is applied after the comparison; before it, an echoed "xx" would have become "Xx"
    // and passed for a real name.
    name.toTitle(nullptr, icu::Locale::getDefault());
    return toUTF8(name);
}

// The platform's preferred-localization choice for a single preference: the best supported localization by the
// locale matcher, or none when nothing is close enough (no fallback to a default).
std::optional<std::size_t> preferredLocalization(const std::string& candidate,
                                                 const std::vector<std::string>& available) {
    if (available.empty()) return std::nullopt;
    std::vector<icu::Locale> supported;
    supported.reserve(available.size());
    // Kept in the order of available, because the matcher answers with an index that the caller
    // uses on that list.
    for (const auto& localization : available) supported.emplace_back(localization.c_str());
    UErrorCode status = U_ZERO_ERROR;
    // Without setNoDefaultLocale() the matcher would offer a default for a language that resembles
    // nothing in the list; with it the index is -1, which is turned into no result below.
    const icu::LocaleMatcher matcher = icu::LocaleMatcher::Builder()
                                           .setSupportedLocales(supported.begin(), supported.end())
                                           .setNoDefaultLocale()
                                           .build(status);
    if (U_FAILURE(status)) return std::nullopt;
    const auto result = matcher.getBestMatchResult(icu::Locale(candidate.c_str()), status);
    if (U_FAILURE(status) || result.getSupportedIndex() < 0) return std::nullopt;
    return static_cast<std::size_t>(result.getSupportedIndex());
}

// The installed environment with its bundle's tables.
struct InstalledEnvironment {
    explicit InstalledEnvironment(L10n::Environment installed)
        : environment(std::move(installed)), tables(environment.bundle) {}

    // Must stay declared before tables: members are initialised in declaration order, and tables
    // is built from environment.bundle.
    L10n::Environment environment;
    LocalizationTables tables;
};

// Guards only the pointer below, not the object it points to, which is const and may be used
// without this lock.
std::mutex environmentMutex;
std::shared_ptr<const InstalledEnvironment> installedEnvironment;

// Returns a copy of the pointer, so the caller's environment stays alive even if setEnvironment()
// replaces it in the middle of a lookup.
std::shared_ptr<const InstalledEnvironment> currentEnvironment() {
    std::lock_guard lock(environmentMutex);
    return installedEnvironment;
}

std::vector<std::string> withoutBase(std::vector<std::string> localizations) {
    std::erase_if(localizations, [](const std::string& name) { return equalsASCIICaseInsensitive(name, kBaseLocalization); });
    return localizations;
}

} // namespace

std::vector<std::string> LocalizationBundle::localizations() const {
    // The directory iterator gives names in no particular order, hence the sort.
    auto names = LocalizationTables::fileSystemReader().folderNames(localeFolder);
    std::sort(names.begin(), names.end());
    return names;
}

std::filesystem::path LocalizationBundle::catalogFile(std::string_view localization) const {
    return localeFolder / localization / "LC_MESSAGES" / kCatalogName;
}

AppLanguageSettings::AppLanguageSettings(SettingsStore& defaults, LocalizationBundle bundle)
    : defaults_(defaults), bundle_(std::move(bundle)) {
    const std::string stored = defaults_.string(kInterfaceLanguageKey).value_or(std::string(kAutomaticLanguage));
    const auto available = availableLocalizations(bundle_);
    // The comparison is exact, so a stored "DE" is unknown when the folder is called "de", and the
    // selection falls back to "automatic".
    const bool known = stored == kAutomaticLanguage || std::find(available.begin(), available.end(), stored) != available.end();
    selection_ = known ? stored : std::string(kAutomaticLanguage);
    // A missing entry stays missing; an unknown one is replaced.
    if (selection_ != stored) defaults_.setString(kInterfaceLanguageKey, selection_);
}

void AppLanguageSettings::setSelection(std::string selection) {
    selection_ = std::move(selection);
    // Written before the signal, so a handler that reads the store finds the new choice. The value
    // is not checked against the bundle here; only the constructor does that.
    defaults_.setString(kInterfaceLanguageKey, selection_);
    selectionChanged_.emit(selection_);
}

std::string AppLanguageSettings::locale() const {
    if (selection_ == kAutomaticLanguage) return icu::Locale::getDefault().getName();
    return selection_;
}

std::vector<AppLanguageOption> AppLanguageSettings::options() const {
    std::vector<std::string> others;
    for (auto& localization : availableLocalizations(bundle_)) {
        // Both identifiers get a fixed place at the head of the list, so a folder of either name
        // must not add a second entry. English is offered even without a folder.
        if (localization != kEnglish && localization != kAutomaticLanguage) others.push_back(std::move(localization));
    }
    std::sort(others.begin(), others.end());
    std::vector<AppLanguageOption> options{{std::string(kAutomaticLanguage), std::string(kAutomaticTitle)},
                                           {std::string(kEnglish), displayTitle(std::string(kEnglish))}};
    for (auto& id : others) {
        // The title is made first, because the next line moves id away.
        auto title = displayTitle(id);
        options.push_back({std::move(id), std::move(title)});
    }
    return options;
}

std::vector<std::string> AppLanguageSettings::availableLocalizations(const LocalizationBundle& bundle) {
    return withoutBase(bundle.localizations());
}

LocalizationTables::Reader LocalizationTables::fileSystemReader() {
    return {[](const std::filesystem::path& folder) {
                std::vector<std::string> names;
                std::error_code error;
                // Given an error_code, the iterator of a folder that cannot be opened equals the
                // end, so the loop is skipped and the list stays empty.
                for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
                    if (entry.is_directory(error)) names.push_back(entry.path().filename().string());
                }
                return names;
            },
            [](const std::filesystem::path& file) -> std::optional<std::string> {
                std::error_code error;
                const auto size = std::filesystem::file_size(file, error);
                // The limit is checked before the buffer is allocated, so an oversized file costs
                // no memory.
                if (error || size > MessageCatalog::kMaximumBytes) return std::nullopt;
                std::ifstream stream(file, std::ios::binary);
                if (!stream) return std::nullopt;
                std::string bytes(static_cast<std::size_t>(size), '\0');
                stream.read(bytes.data(), static_cast<std::streamsize>(size));
                // A file that shrank while being read is taken as it was read.
                bytes.resize(static_cast<std::size_t>(stream.gcount()));
                return bytes;
            }};
}

LocalizationTables::LocalizationTables(const LocalizationBundle& bundle, const Reader& reader) {
    available_ = withoutBase(reader.folderNames(bundle.localeFolder));
    std::sort(available_.begin(), available_.end());
    for (const auto& localization : available_) {
        // A localization whose catalog cannot be read stays in available_ without an entry here.
        // It can still match a language, and the lookup then passes on to the next one.
        if (auto bytes = reader.fileBytes(bundle.catalogFile(localization))) catalogs_.emplace(localization, std::move(*bytes));
    }
}

std::vector<std::string> LocalizationTables::matched(const std::vector<std::string>& candidates) const {
    // Held through the matching and the copy made by the return, since matched_ is the one member
    // that changes after construction. Remembered results stay valid because available_ does not
    // change, and each distinct list of candidates, order included, adds one entry.
    std::lock_guard lock(matchedMutex_);
    auto found = matched_.find(candidates);
    if (found == matched_.end()) {
        found = matched_.emplace(candidates, L10n::matchingLocalizations(candidates, available_)).first;
    }
    return found->second;
}

std::optional<std::string> LocalizationTables::translation(const std::string& key, std::string_view selection,
                                                           const std::vector<std::string>& preferredLanguages,
                                                           std::optional<std::uint64_t> count) const {
    // The catalog's translation of key for one localization; nothing when the localization has no catalog.
    const auto translationIn = [&](std::string_view localization) -> std::optional<std::string> {
        const auto catalog = catalogs_.find(localization);
        if (catalog == catalogs_.end()) return std::nullopt;
        auto text = MessageCatalog::translation(catalog->second, key, count);
        // A text equal to its key counts as no translation, so the search goes on to the next
        // localization and at last to English.
        if (text && *text != key) return text;
        return std::nullopt;
    };
    const auto candidates = selection == kAutomaticLanguage ? preferredLanguages : std::vector{std::string(selection)};
    const auto matchedLocalizations = matched(candidates);
    // For the languages de_AT and fr with folders de, en and fr, the matches are de and fr; both
    // catalogs are asked in that order, then en below.
    for (const auto& localization : matchedLocalizations) {
        if (auto text = translationIn(localization)) return text;
    }
    // English was tried already when it matched.
    if (std::find(matchedLocalizations.begin(), matchedLocalizations.end(), kEnglish) != matchedLocalizations.end()) {
        return std::nullopt;
    }
    return translationIn(kEnglish);
}

namespace L10n {

void setEnvironment(std::optional<Environment> environment) {
    // Read before the lock: a lookup meanwhile goes on with the environment before.
    std::shared_ptr<const InstalledEnvironment> installed;
    if (environment) {
        // Building the tables reads every catalog from disk, which is why it happens outside the
        // lock.
        installed = std::make_shared<const InstalledEnvironment>(std::move(*environment));
    }
    std::lock_guard lock(environmentMutex);
    installedEnvironment = std::move(installed);
}

std::string string(const std::string& key) { return translation(key).value_or(key); }

std::string string(const std::string& key, std::string_view selection, const LocalizationBundle& bundle,
                   const std::vector<std::string>& preferredLanguages) {
    return translation(key, selection, bundle, preferredLanguages).value_or(key);
}

std::optional<std::string> translation(const std::string& key, std::optional<std::uint64_t> count) {
    const auto installed = currentEnvironment();
    if (!installed) return std::nullopt;
    const auto& environment = installed->environment;
    const std::string selection = environment.defaults
                                      ? environment.defaults->string(kInterfaceLanguageKey).value_or(std::string(kAutomaticLanguage))
                                      : std::string(kAutomaticLanguage);
    // Without this function the list is empty, so an "automatic" selection matches nothing and
    // only the English catalog is asked.
    const auto preferred = environment.preferredLanguages ? environment.preferredLanguages() : std::vector<std::string>{};
    return installed->tables.translation(key, selection, preferred, count);
}

std::optional<std::string> translation(const std::string& key, std::string_view selection,
                                       const LocalizationBundle& bundle,
                                       const std::vector<std::string>& preferredLanguages,
                                       std::optional<std::uint64_t> count) {
    // Builds temporary tables, reading all the bundle's catalogs for a single text, so this
    // overload is costly for repeated lookups.
    return LocalizationTables(bundle).translation(key, selection, preferredLanguages, count);
}

std::vector<std::string> matchingLocalizations(const std::vector<std::string>& candidates,
                                               const std::vector<std::string>& available) {
    std::vector<std::string> result;
    const auto add = [&](std::string_view value) {
        const auto equalsValue = [&](const std::string& entry) { return equalsASCIICaseInsensitive(entry, value); };
        const auto spelling = std::find_if(available.begin(), available.end(), equalsValue);
        // Skips a name the bundle lacks and one already found, so the three attempts below may
        // overlap without adding duplicates.
        if (spelling == available.end() || std::any_of(result.begin(), result.end(), equalsValue)) return;
        result.push_back(*spelling);
    };
    for (const auto& candidate : candidates) {
        // The canonical form joins its parts with underscores: "de-at" becomes "de_AT". It
        // therefore does not equal a folder named "de-AT", which the locale matcher below can
        // still find.
        const std::string canonical = icu::Locale::createCanonical(candidate.c_str()).getName();
        add(canonical);
        // The language part: de_AT adds de.
        const auto start = canonical.find_first_not_of("-_");
        if (start != std::string::npos) {
            const auto end = canonical.find_first_of("-_", start);
            add(std::string_view(canonical).substr(start, end == std::string::npos ? std::string::npos : end - start));
        }
        // Comes last, so matches by name take precedence. It reaches localizations whose names
        // differ: for zh_TW with only zh_Hant available, both names above fail and the matcher
        // supplies zh_Hant.
        if (const auto preferred = preferredLocalization(candidate, available)) add(available[*preferred]);
    }
    return result;
}

} // namespace L10n

} // namespace quiverleaf
