#pragma once

#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Model/Foundation/SettingsStore.h"

#include <string>
#include <vector>

namespace quiverleaf {

// The user's preferred languages, most preferred first: the LANGUAGE list when it names any, else the names
// the locale settings give. C and POSIX are dropped, and so are the codeset and modifier of a name
// ("de_AT.UTF-8@euro" is "de_AT"), leaving each name once.
std::vector<std::string> preferredLanguages(const char* languageVariable, const std::vector<std::string>& localeNames);

// The same, from this process's environment and GLib's language names.
std::vector<std::string> systemPreferredLanguages();

// Makes the lookup of texts built in code read this store, the given translations and the system's languages.
void installTextLookup(const SettingsStore& defaults, LocalizationBundle bundle);

} // namespace quiverleaf
