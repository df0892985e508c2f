#pragma once

#include "Quiverleaf/Model/Foundation/SettingsStore.h"

#include <filesystem>
#include <mutex>

typedef struct _GKeyFile GKeyFile;

namespace quiverleaf {

// The settings store of the application: a key file held in memory, read once when the store is made and
// rewritten whole (a temporary file, then a rename) on every change. It is the only writer of its file.
class KeyFileSettingsStore final : public SettingsStore {
public:
    // A missing or unreadable file gives an empty store; the first change writes the file.
    explicit KeyFileSettingsStore(std::filesystem::path file);
    ~KeyFileSettingsStore() override;
    KeyFileSettingsStore(const KeyFileSettingsStore&) = delete;
    KeyFileSettingsStore& operator=(const KeyFileSettingsStore&) = delete;

    // $XDG_CONFIG_HOME/quiverleaf/settings.ini, with ~/.config when the variable is unset or not absolute.
    static std::filesystem::path defaultFile();

    std::optional<std::string> string(std::string_view key) const override;
    void setString(std::string_view key, std::string_view value) override;

    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
    mutable std::mutex mutex_;
    GKeyFile* keyFile_;
};

} // namespace quiverleaf
