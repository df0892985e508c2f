#include "Quiverleaf/Model/Report/Content/TableColumnWidths.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quiverleaf::TableColumnWidths {

namespace {

int wholePixels(double width) { return static_cast<int>(std::ceil(width - 1e-6)); }

}  // namespace

double needed(const ColumnNeed& need) {
    return std::max({need.least, need.word, std::min(need.natural, need.least + kReadableFloor)});
}

int leastWidth(const std::vector<ColumnNeed>& needs) {
    int total = 0;
    for (const auto& need : needs) total += wholePixels(need.least);
    return total;
}

int neededWidth(const std::vector<ColumnNeed>& needs) {
    int total = 0;
    for (const auto& need : needs) total += wholePixels(needed(need));
    return total;
}

namespace {

// From each column's `from` width towards its `to`, in proportion to the way, until the columns fill `available`.
std::vector<int> between(const std::vector<int>& from, const std::vector<int>& to, int available) {
    auto widths = from;
    int spent = std::accumulate(from.begin(), from.end(), 0);
    double way = 0;
    for (std::size_t column = 0; column < from.size(); ++column) way += to[column] - from[column];
    const double room = available - spent;
    for (std::size_t column = 0; column < from.size() && way > 0; ++column) {
        const int extra = static_cast<int>(std::floor(room * (to[column] - from[column]) / way));
        widths[column] += extra;
        spent += extra;
    }
    // The pixels the rounding left go to the first columns that still want more, so the table fills the room.
    for (std::size_t column = 0; spent < available && way > 0; column = (column + 1) % from.size()) {
        if (to[column] > widths[column]) {
            ++widths[column];
            ++spent;
        }
    }
    return widths;
}

// Each column's word whole up to one level, the highest at which the columns fit in `available`: the columns of short
// words (a menu's "Home") keep them whole while the longest words (a story's column, an address) break first.
std::vector<int> upToWords(const std::vector<int>& least, const std::vector<int>& word, int available) {
    const auto atLevel = [&](int level) {
        std::vector<int> widths(least.size());
        for (std::size_t column = 0; column < least.size(); ++column)
            widths[column] = std::max(least[column], std::min(word[column], level));
        return widths;
    };
    const auto spentAt = [&](int level) {
        const auto widths = atLevel(level);
        return std::accumulate(widths.begin(), widths.end(), 0);
    };
    int low = 0, high = *std::max_element(word.begin(), word.end());
    while (low < high) {
        const int level = low + (high - low + 1) / 2;
        if (spentAt(level) <= available) low = level;
        else high = level - 1;
    }
    auto widths = atLevel(low);
    // The pixels short of the next level go to the first columns held at this one.
    int spent = std::accumulate(widths.begin(), widths.end(), 0);
    for (std::size_t column = 0; column < widths.size() && spent < available; ++column) {
        if (word[column] > widths[column]) {
            ++widths[column];
            ++spent;
        }
    }
    return widths;
}

}  // namespace

std::vector<int> allocate(const std::vector<ColumnNeed>& needs, int available) {
    const std::size_t count = needs.size();
    std::vector<int> least(count), word(count), widths(count), natural(count);
    for (std::size_t column = 0; column < count; ++column) {
        least[column] = wholePixels(needs[column].least);
        word[column] = std::max(least[column], wholePixels(needs[column].word));
        widths[column] = std::max(word[column], wholePixels(needed(needs[column])));
        natural[column] = std::max(widths[column], wholePixels(needs[column].natural));
    }
    const auto sum = [](const std::vector<int>& values) { return std::accumulate(values.begin(), values.end(), 0); };
    if (available <= sum(least)) return least;
    if (available < sum(word)) return upToWords(least, word, available);
    if (available < sum(widths)) return between(word, widths, available);
    if (available >= sum(natural)) return natural;

    // A column whose text is shorter than its share of what the others leave keeps it whole, as long as the others
    // still get what they need; each column made whole leaves the rest a larger share.
    std::vector<bool> whole(count, false);
    for (bool changed = true; changed;) {
        changed = false;
        int fixed = 0, neededByRest = 0;
        std::size_t rest = 0;
        for (std::size_t column = 0; column < count; ++column) {
            if (whole[column]) fixed += natural[column];
            else {
                neededByRest += widths[column];
                ++rest;
            }
        }
        const double share = static_cast<double>(available - fixed) / static_cast<double>(std::max<std::size_t>(rest, 1));
        for (std::size_t column = 0; column < count; ++column) {
            if (whole[column] || natural[column] > share) continue;
            if (fixed + natural[column] + neededByRest - widths[column] > available) continue;
            whole[column] = true;
            fixed += natural[column];
            neededByRest -= widths[column];
            changed = true;
        }
    }
    // The long texts share what is left beyond their needs in proportion to what each wants beyond it, as a story
    // beside a short notice takes the larger part.
    for (std::size_t column = 0; column < count; ++column) {
        if (whole[column]) widths[column] = natural[column];
    }
    return between(widths, natural, available);
}

}  // namespace quiverleaf::TableColumnWidths
