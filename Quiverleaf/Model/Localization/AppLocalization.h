#pragma once

#include "Quiverleaf/Model/Foundation/SettingsStore.h"

#include <sigc++/signal.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quiverleaf {

// The application's translations: one folder per localization under the locale folder, named by its identifier
// and holding LC_MESSAGES/quiverleaf.mo.
struct LocalizationBundle {
    std::filesystem::path localeFolder;

    // The localization folders' names, sorted; empty when the locale folder is missing.
    std::vector<std::string> localizations() const;
    std::filesystem::path catalogFile(std::string_view localization) const;

    bool operator==(const LocalizationBundle&) const = default;
};

// What a bundle's lookups read, read once: its localizations and each one's catalog. Looking texts up in it
// touches no file, so a lookup made while a report is built never waits on the disk. Any thread.
class LocalizationTables {
public:
    // How the tables read a bundle: the names of the folders in a folder (none for a missing one), and a file's
    // bytes (nothing for a missing, unreadable or oversized one).
    struct Reader {
        std::function<std::vector<std::string>(const std::filesystem::path&)> folderNames;
        std::function<std::optional<std::string>(const std::filesystem::path&)> fileBytes;
    };
    static Reader fileSystemReader();

    explicit LocalizationTables(const LocalizationBundle& bundle, const Reader& reader = fileSystemReader());
    LocalizationTables(const LocalizationTables&) = delete;
    LocalizationTables& operator=(const LocalizationTables&) = delete;

    // The bundle's localizations without "Base" (in any case), sorted.
    const std::vector<std::string>& available() const { return available_; }
    // What L10n::translation gives for these inputs.
    std::optional<std::string> translation(const std::string& key, std::string_view selection,
                                           const std::vector<std::string>& preferredLanguages,
                                           std::optional<std::uint64_t> count = std::nullopt) const;

private:
    // The localizations serving the candidates, remembered: matching them asks the locale data each time.
    std::vector<std::string> matched(const std::vector<std::string>& candidates) const;

    std::vector<std::string> available_;
    std::map<std::string, std::string, std::less<>> catalogs_;  // a localization's catalog bytes, when it has any
    mutable std::mutex matchedMutex_;
    mutable std::map<std::vector<std::string>, std::vector<std::string>> matched_;
};

inline constexpr std::string_view kInterfaceLanguageKey = "Quiverleaf.interfaceLanguage";
inline constexpr std::string_view kAutomaticLanguage = "automatic";

// One entry of the interface-language picker.
struct AppLanguageOption {
    std::string id;
    std::string title;

    bool operator==(const AppLanguageOption&) const = default;
};

// The interface-language choice, kept in the settings store. Main thread only; one per process.
class AppLanguageSettings {
public:
    using SelectionChanged = sigc::signal<void(const std::string&)>;

    // Reads the stored choice; one that names no localization of the bundle becomes "automatic", also in the store.
    AppLanguageSettings(SettingsStore& defaults, LocalizationBundle bundle);

    const std::string& selection() const { return selection_; }
    // Every assignment, also of the current value, is written to the store and announced.
    void setSelection(std::string selection);
    SelectionChanged& signalSelectionChanged() { return selectionChanged_; }

    // The locale identifier for every window: the system's locale for "automatic", else the selection as it is.
    std::string locale() const;
    // "automatic", then "en", then the other localizations in plain string order.
    std::vector<AppLanguageOption> options() const;

    // The bundle's localizations without "Base" (in any case).
    static std::vector<std::string> availableLocalizations(const LocalizationBundle& bundle);

private:
    SettingsStore& defaults_;
    LocalizationBundle bundle_;
    std::string selection_;
    SelectionChanged selectionChanged_;
};

// Lookup of interface texts built in code; English texts are their own keys. Any thread.
namespace L10n {

// What the lookup without arguments reads. The application installs it once at start-up, before any lookup; the
// bundle's tables are read as it is installed, and never again.
struct Environment {
    const SettingsStore* defaults = nullptr;
    LocalizationBundle bundle;
    std::function<std::vector<std::string>()> preferredLanguages;
};
void setEnvironment(std::optional<Environment> environment);

// The text for key in the chosen interface language, else English, else the key itself. Without an installed
// environment the key comes back as it is. Texts that count something go through localizedCount.
std::string string(const std::string& key);

// The same lookup with every input given; reads the bundle on each call.
std::string string(const std::string& key, std::string_view selection, const LocalizationBundle& bundle,
                   const std::vector<std::string>& preferredLanguages);

// What the tables give for key, the same way; nothing where none has it (the key is then the text). With a count,
// the plural form the language's table gives that number.
std::optional<std::string> translation(const std::string& key, std::optional<std::uint64_t> count = std::nullopt);
std::optional<std::string> translation(const std::string& key, std::string_view selection,
                                       const LocalizationBundle& bundle,
                                       const std::vector<std::string>& preferredLanguages,
                                       std::optional<std::uint64_t> count = std::nullopt);

// The localizations that serve the candidate languages, in the order they are found, spelled as available.
std::vector<std::string> matchingLocalizations(const std::vector<std::string>& candidates,
                                               const std::vector<std::string>& available);

} // namespace L10n

} // namespace quiverleaf
