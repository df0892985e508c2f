// Pages that stress memory rather than time: one whose nodes sit deep (many nodes times a long path from the
// document node) and one with as many images as the parser's node limit allows.
#pragma once

#include <cstddef>
#include <string>

namespace quiverbed::bench {

// 190 sections, each 503 divs deep around a short text: about 483 KB and 96,000 nodes, most of them more than
// 250 steps from the document node, all of them inside the parser's limits. The section's end tag closes every div
// inside it; with writeEndTags each div has its own, which makes the same tree in about 1 MB, as pages are written.
inline std::string deepSectionsPage(std::size_t sections = 190, std::size_t depth = 504, bool writeEndTags = false) {
    std::string html;
    html.reserve(sections * (depth * (writeEndTags ? 11 : 5) + 40));
    for (std::size_t s = 0; s < sections; ++s) {
        html += "<section>";
        for (std::size_t d = 1; d < depth; ++d) html += "<div>";
        html += "x";
        if (writeEndTags) {
            for (std::size_t d = 1; d < depth; ++d) html += "</div>";
        }
        html += "</section>";
    }
    return html;
}

// Images side by side in the body, up to the node limit with the document, html, head and body nodes.
inline std::string manyImagesPage(std::size_t images = 99990) {
    std::string html = "<title>Images</title>";
    html.reserve(images * 24);
    for (std::size_t i = 0; i < images; ++i) html += "<img src=/i/" + std::to_string(i) + ".png>";
    return html;
}

}  // namespace quiverbed::bench
