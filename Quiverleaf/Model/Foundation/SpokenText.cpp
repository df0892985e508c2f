#include "Quiverleaf/Model/Foundation/SpokenText.h"

namespace quiverleaf {

std::string spokenText(std::string_view text) {
    // U+2066 to U+2069 are E2 81 A6 to E2 81 A9 in UTF-8; no other character's encoding contains that run.
    std::string spoken;
    spoken.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (at + 2 < text.size() && text[at] == '\xE2' && text[at + 1] == '\x81' &&
            static_cast<unsigned char>(text[at + 2]) >= 0xA6 && static_cast<unsigned char>(text[at + 2]) <= 0xA9) {
            at += 2;
            continue;
        }
        spoken += text[at];
    }
    return spoken;
}

}  // namespace quiverleaf
