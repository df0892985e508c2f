#include "Quiverleaf/Platform/KeyFileSettingsStore.h"

#include <glib.h>

#include <cstdlib>

namespace quiverleaf {

namespace {

constexpr const char* kGroup = "Settings";

} // namespace

KeyFileSettingsStore::KeyFileSettingsStore(std::filesystem::path file)
    : file_(std::move(file)), keyFile_(g_key_file_new()) {
    // Comments and blank lines survive a rewrite, so a note written by hand stays.
    g_key_file_load_from_file(keyFile_, file_.c_str(), G_KEY_FILE_KEEP_COMMENTS, nullptr);
}

KeyFileSettingsStore::~KeyFileSettingsStore() { g_key_file_free(keyFile_); }

std::filesystem::path KeyFileSettingsStore::defaultFile() {
    // Read each time rather than through GLib's cached value, so the location follows the environment.
    const char* configured = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path folder;
    if (configured && std::filesystem::path(configured).is_absolute()) folder = configured;
    else folder = std::filesystem::path(g_get_home_dir()) / ".config";
    return folder / "quiverleaf" / "settings.ini";
}

std::optional<std::string> KeyFileSettingsStore::string(std::string_view key) const {
    const std::string name(key);
    std::lock_guard lock(mutex_);
    // Fails on a missing key and on a value that is not valid UTF-8.
    gchar* value = g_key_file_get_string(keyFile_, kGroup, name.c_str(), nullptr);
    if (!value) return std::nullopt;
    std::string text(value);
    g_free(value);
    return text;
}

void KeyFileSettingsStore::setString(std::string_view key, std::string_view value) {
    const std::string name(key);
    const std::string text(value);
    gchar* contents = nullptr;
    gsize length = 0;
    {
        std::lock_guard lock(mutex_);
        g_key_file_set_string(keyFile_, kGroup, name.c_str(), text.c_str());
        contents = g_key_file_to_data(keyFile_, &length, nullptr);
    }
    // Written outside the lock, so readers on other threads never wait for the disk; writes come from the main
    // thread only, so they reach the file in order. g_file_set_contents writes a temporary file and renames it
    // over the old one. A failed write keeps the value for this session; the next change writes the whole file.
    g_mkdir_with_parents(file_.parent_path().c_str(), 0700);
    g_file_set_contents(file_.c_str(), contents, static_cast<gssize>(length), nullptr);
    g_free(contents);
    announce(key);
}

} // namespace quiverleaf
