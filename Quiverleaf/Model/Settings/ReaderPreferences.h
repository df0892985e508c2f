// The two reading preferences the Settings window writes and the report's views read: the reader text size and
// whether markup labels are shown. Both live in the settings store under their documented keys.
#pragma once

#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include <string>
#include <string_view>

#include "Quiverleaf/Model/Foundation/SettingsStore.h"

namespace quiverleaf {

inline constexpr std::string_view kReaderTextSizeKey = "readerTextSize";
inline constexpr std::string_view kShowMarkupLabelsKey = "showMarkupLabels";

// The text size slider's whole-point positions.
struct ReaderTextSizeRange {
    static constexpr double minimum = 12;
    static constexpr double maximum = 20;
    static constexpr double step = 1;
    static constexpr double standard = 17;
};

// The reader text size as stored: the standard size when none is stored, or when the stored number has no
// whole-number reading (not finite, or beyond a 64-bit integer). Any other stored number is kept as it is.
double readerTextSize(const SettingsStore& store);
bool showsMarkupLabels(const SettingsStore& store);

// Where the slider stands for a size: the size within the slider's range.
double textSizeSliderPosition(double size);
// The value label: "%lld pt" in the interface language, filled with the size without its fraction.
std::string textSizeLabel(double size);

// Both preferences of one store, announced whenever either key is written there (also from another view).
// Main thread only; the store must outlive it.
class ReaderPreferences {
public:
    using Changed = sigc::signal<void()>;

    explicit ReaderPreferences(SettingsStore& store);
    ~ReaderPreferences();
    ReaderPreferences(const ReaderPreferences&) = delete;
    ReaderPreferences& operator=(const ReaderPreferences&) = delete;

    double textSize() const { return readerTextSize(store_); }
    // Written at once; a value between the slider's positions goes to the nearest one.
    void setTextSize(double size);
    bool showMarkupLabels() const { return showsMarkupLabels(store_); }
    void setShowMarkupLabels(bool shown);

    Changed& signalChanged() { return changed_; }

private:
    SettingsStore& store_;
    sigc::connection storeChanged_;
    Changed changed_;
};

} // namespace quiverleaf
