#pragma once

#include "Quiverleaf/Model/Foundation/SettingsStore.h"

#include <map>
#include <string>

namespace quiverleaf::testing {

// Settings held in memory; counts the writes so tests can tell an unchanged value that was written again.
class MemorySettingsStore final : public SettingsStore {
public:
    std::optional<std::string> string(std::string_view key) const override {
        const auto found = values.find(std::string(key));
        if (found == values.end()) return std::nullopt;
        return found->second;
    }
    void setString(std::string_view key, std::string_view value) override {
        values[std::string(key)] = std::string(value);
        ++writes;
        announce(key);
    }

    std::map<std::string, std::string> values;
    int writes = 0;
};

} // namespace quiverleaf::testing
