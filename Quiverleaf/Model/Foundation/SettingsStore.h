#pragma once

#include <sigc++/signal.h>

#include <optional>
#include <string>
#include <string_view>

namespace quiverleaf {

// The persistent preferences of the process, one text value per key. Reads may come from any thread (text
// lookups read the interface language); writes and the change signal belong to the main thread.
class SettingsStore {
public:
    using Changed = sigc::signal<void(const std::string& key)>;

    virtual ~SettingsStore() = default;

    // The value under the key, or nothing when there is none or it is not valid text.
    virtual std::optional<std::string> string(std::string_view key) const = 0;
    // Keeps the value and announces the key, also when the value is unchanged.
    virtual void setString(std::string_view key, std::string_view value) = 0;

    // Numbers are written and read the same way under every user locale.
    std::optional<double> number(std::string_view key) const;
    void setNumber(std::string_view key, double value);
    std::optional<bool> boolean(std::string_view key) const;
    void setBoolean(std::string_view key, bool value);

    Changed& signalChanged() { return changed_; }

protected:
    void announce(std::string_view key) { changed_.emit(std::string(key)); }

private:
    Changed changed_;
};

} // namespace quiverleaf
