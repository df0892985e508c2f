// What the Overview pane's heading shows of a page: its title, its address and the three counts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "QuiverbedCore/Model/PageSnapshot.h"

namespace quiverleaf {

// A count above its label; the label is shown as given.
struct CountTile {
    std::int64_t count = 0;
    std::string label;

    bool operator==(const CountTile&) const = default;
};

struct OverviewContent {
    std::string title;
    std::string url;
    std::vector<CountTile> tiles;  // headings, links, images: whole counts, never filtered

    static OverviewContent make(const quiverbed::PageSnapshot& snapshot);

    bool operator==(const OverviewContent&) const = default;
};

// The first title metadata's value as it is (even empty), else the final URL's host, else "Page report".
std::string pageTitle(const quiverbed::PageSnapshot& snapshot);

}  // namespace quiverleaf
