/*
 * Runs LANGUAGE and the locale names through one filter that keeps first appearances in order, and
 * gives L10n the function rather than its result.
 */
#include "Quiverleaf/Platform/SystemLanguages.h"

#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace quiverleaf {

namespace {

void appendLanguage(std::vector<std::string>& languages, std::string_view name) {
    // The cut comes first, so that "C.UTF-8" becomes "C" and is dropped below.
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") return;
    if (std::find(languages.begin(), languages.end(), name) == languages.end()) languages.emplace_back(name);
}

} // namespace

std::vector<std::string> preferredLanguages(const char* languageVariable, const std::vector<std::string>& localeNames) {
    std::vector<std::string> languages;
    if (languageVariable) {
        std::string_view list = languageVariable;
        while (!list.empty()) {
            const auto colon = list.find(':');
            appendLanguage(languages, list.substr(0, colon));
            // "de::en" yields "de", an empty entry the helper skips, then "en"; the last entry
            // empties the list.
            list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
        }
    }
    // A LANGUAGE of just "C" or colons adds nothing, so the locale names still count.
    if (!languages.empty()) return languages;
    for (const auto& name : localeNames) appendLanguage(languages, name);
    return languages;
}

std::vector<std::string> systemPreferredLanguages() {
    std::vector<std::string> localeNames;
    for (const gchar* const* name = g_get_language_names(); name && *name; ++name) localeNames.emplace_back(*name);
    return preferredLanguages(std::getenv("LANGUAGE"), localeNames);
}

void installTextLookup(const SettingsStore& defaults, LocalizationBundle bundle) {
    // The store goes in by address, so it must outlive the lookups.
    L10n::setEnvironment(L10n::Environment{&defaults, std::move(bundle), systemPreferredLanguages});
}

} // namespace quiverleaf
