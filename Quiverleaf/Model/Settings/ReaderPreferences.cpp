/*
 * Reads and writes two reader settings in a shared store and turns a text size into a slider
 * position and a label. The class caches neither value: getters read the store each time and
 * setters only write to it. Its change signal is driven by the store's own signal, so writes made
 * elsewhere are announced the same way.
 */
#include "Quiverleaf/Model/Settings/ReaderPreferences.h"

#include <algorithm>
#include <cmath>

#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Model/Localization/InterfaceFormat.h"

namespace quiverleaf {
namespace {

// 2^63: every double below it in magnitude truncates to a 64-bit integer.
constexpr double kWholeNumberLimit = 9223372036854775808.0;

} // namespace

double readerTextSize(const SettingsStore& store) {
    const auto stored = store.number(kReaderTextSizeKey);
    if (!stored || !std::isfinite(*stored) || std::fabs(*stored) >= kWholeNumberLimit) {
        return ReaderTextSizeRange::standard;
    }
    return *stored;
}

bool showsMarkupLabels(const SettingsStore& store) { return store.boolean(kShowMarkupLabelsKey).value_or(true); }

double textSizeSliderPosition(double size) {
    if (!std::isfinite(size)) return ReaderTextSizeRange::standard;
    return std::clamp(size, ReaderTextSizeRange::minimum, ReaderTextSizeRange::maximum);
}

std::string textSizeLabel(double size) {
    // The range test must come before the cast, since converting a double outside the integer's
    // range is undefined. 14.9 reads as 14.
    const auto whole = std::isfinite(size) && std::fabs(size) < kWholeNumberLimit
                           ? static_cast<long long>(std::trunc(size))
                           : static_cast<long long>(ReaderTextSizeRange::standard);
    return localizedFormat("%lld pt", {whole});
}

ReaderPreferences::ReaderPreferences(SettingsStore& store) : store_(store) {
    storeChanged_ = store_.signalChanged().connect([this](const std::string& key) {
        if (key == kReaderTextSizeKey || key == kShowMarkupLabelsKey) changed_.emit();
    });
}

// The slot captures this and the store outlives this object, so a connection left in place would
// call into a destroyed object.
ReaderPreferences::~ReaderPreferences() { storeChanged_.disconnect(); }

void ReaderPreferences::setTextSize(double size) {
    // Clamps, then rounds to whole steps from the minimum: 14.6 is 2.6 steps above 12, rounds to 3
    // and is stored as 15. 25 is stored as 20, and a size that is not finite as the standard 17.
    const double steps = std::round((textSizeSliderPosition(size) - ReaderTextSizeRange::minimum) /
                                    ReaderTextSizeRange::step);
    store_.setNumber(kReaderTextSizeKey, ReaderTextSizeRange::minimum + steps * ReaderTextSizeRange::step);
}

void ReaderPreferences::setShowMarkupLabels(bool shown) { store_.setBoolean(kShowMarkupLabelsKey, shown); }

} // namespace quiverleaf
