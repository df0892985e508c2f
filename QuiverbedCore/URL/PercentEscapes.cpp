/*
 * Applies the header's single-byte escape helpers across a whole text, in one pass for each
 * direction.
 */
#include "QuiverbedCore/URL/PercentEscapes.h"

namespace quiverbed {

std::string percentEncode(std::string_view text, std::string_view allowed) {
    std::string encoded;
    encoded.reserve(text.size());
    for (char c : text) {
        if (allowed.find(c) != std::string_view::npos) {
            encoded.push_back(c);
        } else {
            appendPercentEscape(encoded, static_cast<unsigned char>(c));
        }
    }
    return encoded;
}

std::string percentDecode(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Zero is a real byte here, the value of "%00", so only a negative result means no escape.
        if (const int byte = percentEscapedByte(text, i); byte >= 0) {
            decoded.push_back(static_cast<char>(byte));
            // Skips the two digits; the loop's own step passes the "%".
            i += 2;
            continue;
        }
        decoded.push_back(text[i]);
    }
    return decoded;
}

}  // namespace quiverbed
