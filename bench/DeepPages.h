// A deep page the parser still accepts: sections of elements nested hundreds deep around one word each. With the
// defaults, 190 sections of 504 nested div elements, 95,760 elements in about 1 MB, inside the parser's limits of
// 100,000 nodes and depth 512. Every element's evidence carries its child path from the root, so whatever is
// written per element grows with elements times depth. Deterministic.
#pragma once

#include <cstddef>
#include <string>

namespace quiverbed::bench::deep {

inline constexpr std::size_t kSections = 190;
inline constexpr std::size_t kDepth = 504;

inline std::string deepPage(std::size_t sections = kSections, std::size_t depth = kDepth) {
    std::string html = "<!doctype html><html lang=en><head><title>Deep sections</title></head><body>";
    html.reserve(html.size() + sections * (depth * 11 + 16) + 16);
    for (std::size_t section = 0; section < sections; ++section) {
        for (std::size_t level = 0; level < depth; ++level) html += "<div>";
        html += "word" + std::to_string(section);
        for (std::size_t level = 0; level < depth; ++level) html += "</div>";
        html += '\n';
    }
    return html + "</body></html>\n";
}

}  // namespace quiverbed::bench::deep
