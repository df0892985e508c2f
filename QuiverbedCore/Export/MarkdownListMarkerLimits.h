// What a Markdown reader takes for the number of an ordered list item: both the list markers, which must stay
// within it, and the escape, which must keep a number opening a line of text from reading as one, go by it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quiverbed::SnapshotExporter {

// A reader takes an ordered list item's number from at most nine digits, and without a sign.
inline constexpr std::size_t kMaximumListMarkerDigits = 9;
inline constexpr std::int64_t kMaximumListMarkerNumber = 999'999'999;

}  // namespace quiverbed::SnapshotExporter
