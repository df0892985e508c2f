/*
 * Builds interface texts by looking a format up by its English key and filling its placeholders in
 * a single pass over the format. Both lookups end in fillPlaceholders, which receives arguments
 * already turned into text. A count is also turned into a magnitude, which picks the plural form,
 * while the signed value is what gets printed.
 */
#include "Quiverleaf/Model/Localization/InterfaceFormat.h"

#include <charconv>
#include <optional>

#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Model/Localization/PluralRule.h"

namespace quiverleaf {

namespace {

// The length of the conversion ("@" or "lld") at `at`, or 0.
std::size_t conversionLength(std::string_view format, std::size_t at) {
    if (format.substr(at, 1) == "@") return 1;
    if (format.substr(at, 3) == "lld") return 3;
    return 0;
}

}  // namespace

std::string fillPlaceholders(std::string_view format, const std::vector<std::string>& arguments) {
    std::string out;
    out.reserve(format.size());
    std::size_t next = 0;
    std::size_t at = 0;
    while (at < format.size()) {
        const auto percent = format.find('%', at);
        if (percent == std::string_view::npos) break;
        out.append(format.substr(at, percent - at));
        // A conversion and an escape both start with '%', so the escape is tested first and both
        // its characters are skipped: "100%%" gives "100%".
        if (format.substr(percent + 1, 1) == "%") {
            out += '%';
            at = percent + 2;
            continue;
        }
        // For "%2$@" from_chars reads 2 and stops at '$', so position becomes 1 and the conversion
        // is looked for after the '$'. Digits without a '$', or the number 0, leave position
        // unset.
        std::optional<std::size_t> position;
        std::size_t conversionAt = percent + 1;
        std::size_t number = 0;
        const auto digits = std::from_chars(format.data() + conversionAt, format.data() + format.size(), number);
        if (digits.ec == std::errc{} && digits.ptr < format.data() + format.size() && *digits.ptr == '$' &&
            number > 0) {
            position = number - 1;
            conversionAt = static_cast<std::size_t>(digits.ptr - format.data()) + 1;
        }
        const auto length = conversionLength(format, conversionAt);
        // In "50% off" no conversion follows the '%', so the sign is copied and the scan resumes
        // right behind it.
        if (length == 0) {
            out += '%';
            at = percent + 1;
            continue;
        }
        // A positional placeholder leaves next alone, so the unnumbered ones still count from the
        // first argument.
        const std::size_t index = position ? *position : next++;
        if (index < arguments.size()) out += arguments[index];
        at = conversionAt + length;
    }
    if (at < format.size()) out.append(format.substr(at));
    return out;
}

std::string localizedFormat(const std::string& key, const std::vector<FormatArgument>& arguments) {
    std::vector<std::string> texts;
    texts.reserve(arguments.size());
    for (const auto& argument : arguments) texts.push_back(argument.text);
    return fillPlaceholders(L10n::string(key), texts);
}

// Negating after the cast to unsigned keeps the lowest int64 value defined: its magnitude 2^63 has
// no signed counterpart.
std::string localizedCount(const CountedText& text, std::int64_t count) {
    // The rules are written for n >= 0.
    const auto magnitude = count < 0 ? 0 - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
    auto format = L10n::translation(text.other, magnitude);
    // The English rule gives 0 for a count of 1 and 1 for counts such as 0 or 5, so index 0 means
    // the text for one.
    if (!format) format = PluralRule::formIndex(kEnglishPluralRule, magnitude) == 0u ? text.one : text.other;
    return fillPlaceholders(*format, {integerArgument(count)});
}

std::string integerArgument(std::int64_t value) {
    // The longest int64 value takes 20 characters, a sign and 19 digits, so to_chars has room for
    // every value.
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    return std::string(digits, written.ptr);
}

}  // namespace quiverleaf
