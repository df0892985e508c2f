// Many reference texts made of the pieces URL handling trips over, for comparing two ways of reading them.
#pragma once

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace quiverbed::testing {

// Deterministic: the same count gives the same texts.
inline std::vector<std::string> generatedURLReferences(std::size_t count) {
    static constexpr std::string_view kPieces[] = {
        "http:", "HTTPS:", "x:", "mailto:", "javascript:", "a+b.c-d:", "1a:", "//", "/", "./", "../", ".", "..",
        "a", "B", "0", "1.2.3.4", "[::1]", "[v7.x]", "[zz]", "example.com", "Sub.Example.COM", ":80", ":08", ":",
        "::", "@", "u:p@", "?", "#", "%41", "%4", "%", "%zz", "%C3%A9", "\xC3\xA9", "\xC2\xA0", " ", "\t", "-",
        "_~", "!$&'()*+,;=", "[", "]", "<", "|", "\\", "\"", "{}", "^`", "\x7F", "/./", "/../", ";x=1", "q=1&r",
    };
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    std::vector<std::string> references;
    references.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::string reference;
        const std::size_t pieces = 1 + next() % 7;
        for (std::size_t piece = 0; piece < pieces; ++piece) reference += kPieces[next() % std::size(kPieces)];
        references.push_back(std::move(reference));
    }
    return references;
}

}  // namespace quiverbed::testing
