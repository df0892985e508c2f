/*
 * Converts numbers and booleans to and from the text that string() and setString() handle, so an
 * implementation deals only in text; a value that does not parse reads the same as a missing one.
 */
#include "Quiverleaf/Model/Foundation/SettingsStore.h"

#include <charconv>
#include <system_error>

namespace quiverleaf {

std::optional<double> SettingsStore::number(std::string_view key) const {
    const auto text = string(key);
    if (!text) return std::nullopt;
    double value = 0;
    const char* end = text->data() + text->size();
    const auto [stop, error] = std::from_chars(text->data(), end, value);
    // The number must take up the whole text: "1.5" gives 1.5, but "1.5px" stops at the p and an
    // empty text is an error, so both give nothing.
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

void SettingsStore::setNumber(std::string_view key, double value) {
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    // 32 characters hold the shortest form of every double, so the conversion cannot run out of room.
    if (error == std::errc()) setString(key, std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

std::optional<bool> SettingsStore::boolean(std::string_view key) const {
    const auto text = string(key);
    if (text == "true" || text == "1") return true;
    if (text == "false" || text == "0") return false;
    return std::nullopt;
}

void SettingsStore::setBoolean(std::string_view key, bool value) { setString(key, value ? "true" : "false"); }

} // namespace quiverleaf
