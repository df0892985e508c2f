#pragma once

#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Support/TemporaryDirectory.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quiverleaf::testing {

// The bytes of a compiled message catalog, laid out as the gettext tools write it (header, two sorted string
// tables, no hash table), in either byte order.
inline std::string compiledCatalog(const std::map<std::string, std::string>& translations, bool bigEndian = false) {
    std::string bytes;
    const auto word = [&](std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            const int shift = bigEndian ? 24 - 8 * i : 8 * i;
            bytes.push_back(static_cast<char>((value >> shift) & 0xff));
        }
    };
    const auto count = static_cast<std::uint32_t>(translations.size());
    const std::uint32_t originals = 28;
    const std::uint32_t translated = originals + 8 * count;
    std::uint32_t strings = translated + 8 * count;
    word(0x950412de);
    word(0);
    word(count);
    word(originals);
    word(translated);
    word(0);
    word(strings);
    std::string pool;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> originalEntries, translatedEntries;
    // std::map orders the keys bytewise, as the format requires.
    for (const auto& [key, value] : translations) {
        originalEntries.emplace_back(static_cast<std::uint32_t>(key.size()), strings + static_cast<std::uint32_t>(pool.size()));
        pool += key;
        pool.push_back('\0');
    }
    for (const auto& [key, value] : translations) {
        translatedEntries.emplace_back(static_cast<std::uint32_t>(value.size()), strings + static_cast<std::uint32_t>(pool.size()));
        pool += value;
        pool.push_back('\0');
    }
    for (const auto& [length, offset] : originalEntries) {
        word(length);
        word(offset);
    }
    for (const auto& [length, offset] : translatedEntries) {
        word(length);
        word(offset);
    }
    return bytes + pool;
}

// A locale folder in a fresh temporary directory, removed with the fixture.
class TemporaryLocaleFolder {
public:
    LocalizationBundle bundle() const { return {folder_.path()}; }

    // A localization folder with no catalog, as a declared but untranslated language.
    void addEmptyLocalization(const std::string& id) { std::filesystem::create_directories(folder_.path() / id); }

    void addLocalization(const std::string& id, const std::map<std::string, std::string>& translations) {
        const auto file = bundle().catalogFile(id);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << compiledCatalog(translations);
    }

private:
    TemporaryDirectory folder_{"quiverleaf-locale"};
};

} // namespace quiverleaf::testing
